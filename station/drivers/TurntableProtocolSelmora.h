// Frames of the SELMORA turntable (turntable type 1): one drive per ring, each
// on a port of its own. 8-byte commands and 12-byte status frames with signed
// 32-bit big-endian values in 1/5 120 000 of a revolution. Plain C++; the
// worker owns one receiver per port.
#pragma once
#include "TurntableReceiverState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TurntableProtocolSelmora
{
public:
    static constexpr size_t kCommandSize = 8;
    static constexpr size_t kStatusSize = 12;
    static constexpr size_t kStatusBodySize = 9; // bytes 1 to 9
    static constexpr uint8_t kStop = 0xA2, kZero = 0xA3, kTarget = 0xA4, kSettingA5 = 0xA5, kRate = 0xA6,
                             kSettingA7 = 0xA7;
    static constexpr int32_t kCountsPerTurn = 5120000;
    static constexpr int32_t k100Deg = 1422222, k20Deg = 284444, k50Deg = 711111;

    using CommandFrame = std::array<uint8_t, kCommandSize>;
    // A frame and the port it goes out on (0 first / inner, 1 second / outer).
    struct Output {
        int port;
        CommandFrame frame;
    };

    struct DriveStatus {
        uint8_t status = 0;
        int32_t position = 0; // counts
        int32_t rate = 0;     // counts per second
    };

    // Sum of bytes 1 to 5 of a command.
    static uint8_t checksum(const uint8_t *frame);
    static CommandFrame frame(uint8_t command, int32_t value);
    // Degrees (or deg/s) into counts, single precision, truncated toward zero;
    // false when the value is not a number or does not fit 32 bits.
    static bool toCounts(float deg, int32_t *counts);
    // The frames of one code of the worker (the moves, rates and stops of
    // turnTableCmdIds, and 163), in sending order. An unknown code gives no
    // frame; false, and no frame, when the value cannot be carried.
    static bool codeFrames(uint8_t code, float value, std::vector<Output> *out);
    // Counts into 1e-4 degree (position × 360 / 512), without overflow on
    // multi-turn positions, truncated toward zero.
    static int32_t toTenThousandthDeg(int32_t counts);
    static float toDegrees(int32_t counts);
    static DriveStatus decodeStatus(const uint8_t *body);

    // Receiver of one port: push() returns true when a frame with a good
    // trailer and sum has completed.
    bool push(uint8_t byte);
    void reset() { m_rx.reset(); }
    const DriveStatus &status() const { return m_status; }
    uint8_t state() const { return m_rx.state; }

private:
    TurntableReceiverState<kStatusBodySize> m_rx;
    DriveStatus m_status;
};
