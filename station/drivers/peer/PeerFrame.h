// The peer station frame: the chamber temperature that the station owning the
// chamber sends to its peer twice a second, in the device frame's layout
// (AA 55 both ways, CRC-32 from seed 1): id 24968, 44 payload bytes, the
// temperature as a little-endian float at payload offset 0, 40 zero bytes.
// And what a received good frame means. Plain C++, no Qt.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

class PeerFrame
{
public:
    static constexpr uint16_t kId = 24968;
    static constexpr uint16_t kPayloadLength = 44;
    static constexpr size_t kSize = 54;
    // The chamber readings a peer may hand to this station's automation.
    static constexpr float kLowestTemp = -100.0f;
    static constexpr float kHighestTemp = 200.0f;

    static std::array<uint8_t, kSize> build(float chamberTemp);

    // A good frame (any id) is the peer's heartbeat. In chamber slave mode a
    // temperature frame also gives the peer's reading, when it is a number
    // within the chamber's range: a torn sender or a garbage float must not
    // steer the chamber run.
    struct Heard {
        bool hasTemperature = false; // a temperature frame in slave mode, usable or not
        bool usable = false;         // ... and its value may be shown and used
        float temperature = 0.0f;
    };
    static Heard heard(uint16_t id, const uint8_t *payload, size_t length, bool slaveMode);
    static bool usableTemperature(float t);
};
