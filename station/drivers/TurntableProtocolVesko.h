// Frames of the VK turntable controller (turntable type 2): 16-byte commands
// with a sign byte, 24-bit big-endian magnitudes and a 16-bit big-endian sum;
// 13-byte status frames with a frame counter and positions only. Plain C++;
// the worker owns one receiver.
#pragma once
#include "TurntableReceiverState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TurntableProtocolVesko
{
public:
    static constexpr size_t kCommandSize = 16;
    static constexpr size_t kStatusSize = 13;
    static constexpr size_t kStatusBodySize = 9; // bytes 2 to 10
    static constexpr uint8_t kInner = 0x01, kOuter = 0x02;
    static constexpr uint8_t kStop = 0x02, kZero = 0x03, kMove = 0x04, kTurn = 0x05;
    static constexpr uint32_t kMoveRate = 100000; // 100 deg/s in 1e-3 deg/s, sent with every move

    using CommandFrame = std::array<uint8_t, kCommandSize>;

    struct Status {
        uint8_t counter = 0;
        uint8_t innerStatus = 0;
        uint32_t innerPosition = 0; // 1e-4 degree
        uint8_t outerStatus = 0;
        uint32_t outerPosition = 0;
    };

    // Sum of bytes 2 to 13 of a command.
    static uint16_t checksum(const uint8_t *frame);
    static CommandFrame frame(uint8_t ring, uint8_t action, bool negative, uint32_t position, uint32_t rate);
    // The frames of one code of the worker (the moves, rates and stops of
    // turnTableCmdIds, and 163) with its value in degrees or deg/s. An unknown
    // code gives no frame; false, and no frame, when the value is not a number
    // or its magnitude does not fit the 24-bit field.
    static bool codeFrames(uint8_t code, float value, std::vector<CommandFrame> *out);
    static Status decodeStatus(const uint8_t *body);

    // Receiver: push() returns true when a frame with a good check has completed.
    bool push(uint8_t byte);
    void addToSum(uint8_t byte) { m_rx.addToSum(byte); }
    void reset() { m_rx.reset(); }
    const Status &status() const { return m_status; }
    uint8_t state() const { return m_rx.state; }

private:
    TurntableReceiverState<kStatusBodySize> m_rx;
    uint8_t m_checkHigh = 0;
    Status m_status;
};
