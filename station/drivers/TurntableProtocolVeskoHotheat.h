// Frames of the VK turntable built with a chamber (turntable type 4): 17-byte
// commands (CMMD_STRUCT_VESKO) with signed 32-bit little-endian values and an
// 8-bit sum; 24-byte status frames with positions, rates and status words.
// Plain C++; the worker owns one receiver.
#pragma once
#include "TurntableReceiverState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The command record as it goes on the line.
struct CMMD_STRUCT_VESKO {
    uint8_t bytes[17];
};

class TurntableProtocolVeskoHotheat
{
public:
    static constexpr size_t kCommandSize = 17;
    static constexpr size_t kStatusSize = 24;
    static constexpr size_t kStatusBodySize = 21; // bytes 2 to 22
    static constexpr uint8_t kInner = 0x01, kOuter = 0x02;
    static constexpr uint8_t kStop = 0x80, kMove = 0x81, kTurn = 0x82, kDriveOff = 0x90, kDriveOn = 0x91;

    struct Status {
        uint16_t innerStatusWord = 0; // low byte: the status, bit 7 drive on
        int32_t innerPosition = 0;    // 1e-4 degree
        int32_t innerRate = 0;        // 1e-4 deg/s
        uint16_t outerStatusWord = 0;
        int32_t outerPosition = 0;
        int32_t outerRate = 0;
    };

    // Sum of bytes 2 to 15 of a command.
    static uint8_t checksum(const CMMD_STRUCT_VESKO &cmd);
    // A record with its sum; tail is bytes 13, 14 and 15.
    static CMMD_STRUCT_VESKO frame(uint8_t ring, uint8_t command, int32_t position, int32_t value,
                                   std::array<uint8_t, 3> tail);
    // The frames of one code of the worker (the moves, rates and stops of
    // turnTableCmdIds, and 163 to 167) with its value in degrees or deg/s. An
    // unknown code gives no frame; false, and no frame, when the value is not a
    // number or does not fit 32 bits.
    static bool codeFrames(uint8_t code, float value, std::vector<CMMD_STRUCT_VESKO> *out);
    static Status decodeStatus(const uint8_t *body);

    // Receiver: push() returns true when a frame with a good sum has completed.
    bool push(uint8_t byte);
    void addToSum(uint8_t byte) { m_rx.addToSum(byte); }
    void reset() { m_rx.reset(); }
    const Status &status() const { return m_status; }
    uint8_t state() const { return m_rx.state; }

private:
    TurntableReceiverState<kStatusBodySize> m_rx;
    Status m_status;
};
