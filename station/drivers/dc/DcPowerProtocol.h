// Frames of the DC power supply (Modbus RTU, slave 0x11): the poll of the
// measured voltage and current, its 9-byte reply, and the output byte of the
// set-point request (built by buildDcSetpointFrame, StationSettings.h). Raw
// register values span 0 to 65535 over the model's full scale. Plain C++.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace DcPowerProtocol {
constexpr uint8_t kSlave = 0x11;
constexpr size_t kPollSize = 6;
constexpr size_t kPollReplySize = 9;
constexpr size_t kSetpointSize = 13;
constexpr size_t kOutputByte = 12; // of the set-point request: 1 on, 0 off

// 11 03 00 00 00 02: registers 0x0000 (voltage) and 0x0001 (current).
std::array<uint8_t, kPollSize> pollRequest();

struct Measured {
    uint16_t voltageRaw = 0;
    uint16_t currentRaw = 0;
};
// 11 03 04, voltage high, low, current high, low, CRC low, high. True, and
// measured set, when the first 9 of count bytes are one with a good CRC; a
// shorter reply, another address or function, or a bad CRC is false.
bool parsePollReply(const uint8_t *bytes, size_t count, Measured *measured);

// raw × full scale / 65535; a full scale that is no finite number above 0 gives 0.
float measuredValue(uint16_t raw, float fullScale);
} // namespace DcPowerProtocol
