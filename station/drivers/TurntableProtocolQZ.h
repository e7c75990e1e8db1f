// Frames of the QZ turntable controller: 14-byte commands out, 22-byte status
// frames in (both with an 8-bit sum), and the receiver that cuts the status
// stream one byte at a time. Plain C++; the worker owns one receiver.
#pragma once
#include "TurntableReceiverState.h"

#include <array>
#include <cstddef>
#include <cstdint>

class TurntableProtocolQZ
{
public:
    static constexpr size_t kCommandSize = 14;
    static constexpr size_t kStatusSize = 22;
    static constexpr size_t kStatusBodySize = 18; // after the three header bytes, before the sum
    static constexpr uint8_t kGeneralParam2 = 0xA0;
    static constexpr uint8_t kDriveX = 0x1E, kDriveY = 0x2E;
    static constexpr uint8_t kDriveOn = 0x00, kDriveOff = 0x80;

    using CommandFrame = std::array<uint8_t, kCommandSize>;

    // One decoded status: positions in 1e-4 degree, rates in 1e-4 deg/s.
    struct Status {
        int32_t innerPosition = 0;
        int32_t innerRate = 0;
        uint8_t innerStatus = 0;
        int32_t outerPosition = 0;
        int32_t outerRate = 0;
        uint8_t outerStatus = 0;
    };

    static uint8_t checksum(const uint8_t *bytes, size_t count);
    static CommandFrame commandFrame(uint8_t command, int32_t param1, uint8_t param2, uint32_t param3);
    // A command of the make-neutral vocabulary: angle or rate (param1) and move
    // rate (param3) in 1e-4 units. False, and nothing built, when a value is not
    // a number or does not fit its field.
    static bool generalParams(float param1, float param3, int32_t *scaled1, uint32_t *scaled3);
    static Status decodeStatus(const uint8_t *body);
    // A whole 22-byte status frame, checksum included (for the simulator and tests).
    static std::array<uint8_t, kStatusSize> statusFrame(const Status &status);

    // Receiver. push() returns true when a frame with a good sum has completed;
    // status() then holds it.
    bool push(uint8_t byte);
    void addToSum(uint8_t byte) { m_rx.addToSum(byte); }
    void reset() { m_rx.reset(); }
    const Status &status() const { return m_status; }
    uint8_t state() const { return m_rx.state; }

private:
    TurntableReceiverState<kStatusBodySize> m_rx;
    Status m_status;
};
