// Frames of the serial temperature chamber (Modbus RTU, slave 0x01): the
// six-byte requests before their CRC and the one reply the driver reads, a
// 7-byte read of one register. Register values are signed 16-bit, high byte
// first. Plain C++.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace ChamberRtuProtocol {
constexpr uint8_t kSlave = 0x01;
constexpr size_t kRequestSize = 6;
constexpr size_t kReplySize = 7;

// Registers and coils.
constexpr uint16_t kCurrentTempRegister = 0x0218; // tenths of °C
constexpr uint16_t kTargetTempRegister = 0x0010;  // tenths of °C, read by the poll
constexpr uint16_t kSetpointRegister = 0x074E;    // tenths of °C, written and read back
constexpr uint16_t kSlopeRegister = 0x0752;       // hundredths of °C/min
constexpr uint16_t kPollCoil = 0x04B3;            // written off by the poll
constexpr uint16_t kRunCoil = 0x04B0;             // on runs the chamber

// Tags of the request in flight (chamberRequestTag); 0 leaves the link idle.
constexpr uint8_t kTagCurrentTemp = 'd';
constexpr uint8_t kTagTargetTemp = 'e';
constexpr uint8_t kTagSetpointReadBack = 'f';
constexpr uint8_t kTagSlope = 'g';
constexpr uint8_t kTagCoilWrite = 'h';

using Request = std::array<uint8_t, kRequestSize>;

Request readRegister(uint16_t address);
Request writeRegister(uint16_t address, int16_t value);
Request writeCoil(uint16_t address, bool on);

// The requests of the driver.
Request readCurrentTemp();
Request readTargetTemp();
Request readSlope();
Request pollCoilWrite();
Request readSetpoint();
// Set-point in whole °C: the register holds value × 10, held to the
// register's range (a value beyond ±3276 °C is sent as the range's end
// rather than wrapped round to the other sign).
Request setTargetTemp(int16_t value);
// Slope in whole °C/min: the register holds slope × 100 (255 gives 25500).
Request setSlope(uint8_t slope);
Request startStop(uint8_t cmd); // 1 runs, anything else stops

// A reply read from the chamber: 01 03 02, the value high and low, the CRC
// low and high. True, and value set, when the first 7 of count bytes are one
// with a good CRC; anything else (shorter, another header, a bad CRC, the
// echo of a write) is false.
bool parseReply(const uint8_t *bytes, size_t count, int16_t *value);

// A register value × 10, held to the signed 16-bit range.
int16_t tenthsOf(int16_t wholeDegrees);
} // namespace ChamberRtuProtocol
