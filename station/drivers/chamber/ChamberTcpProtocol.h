// Frames of the chamber built with a turntable, reached with Modbus TCP on
// port 3000. Every frame starts with the MBAP header: transaction 0, protocol
// 0, the length of what follows (high byte first) and the unit. Values are
// 16-bit, high byte first. Plain C++.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ChamberTcpProtocol {
constexpr uint16_t kPort = 3000;
constexpr uint8_t kUnit = 0x01;
constexpr size_t kHeaderSize = 6; // transaction, protocol, length
constexpr size_t kReadReplySize = 11;

constexpr uint16_t kCurrentTempRegister = 0x0000; // tenths of °C
constexpr uint16_t kTargetTempRegister = 0x0033;  // tenths of °C
constexpr uint16_t kSlopeRegister = 0x0037;       // whole °C/min
constexpr uint16_t kSetpointRegister = 0x002B;    // tenths of °C, written
constexpr uint16_t kRunRegister = 0x002F;         // 1 runs, 0 stops

// What a read asks for (expectedReplyKind).
enum ReplyKind : uint8_t { NoReply = 0, CurrentTemp = 1, Slope = 2, TargetTemp = 3 };

using Frame = std::vector<uint8_t>;

Frame readRegister(uint16_t address);
// Write of one register with function 0x10 (quantity 1, two data bytes).
Frame writeRegister(uint16_t address, uint16_t value);

ReplyKind kindOfRead(uint16_t address);
Frame setTargetTemp(int16_t value); // register := value × 10, held to its range
Frame setSlope(uint8_t slope);      // register := slope, unscaled
Frame startStop(uint8_t cmd);       // register := cmd
// The two coil frames to unit 0 sent before each set target and at connect,
// exactly as the chamber takes them.
Frame firstCoilFrame();
Frame secondCoilFrame();

// Whole length of the frame whose first count bytes are at bytes: the header
// and what its length field counts. 0 while the header has not come whole.
size_t frameLength(const uint8_t *bytes, size_t count);

// A read reply: at least 11 bytes, 00 00 00 00 00 05 01 03 02 and the value.
// True, and raw set to the signed value, when it is one.
bool parseReadReply(const uint8_t *bytes, size_t count, int16_t *raw);
// The value a reply of that kind shows: temperatures in tenths, the slope in
// the whole °C/min it is written in.
float valueOf(ReplyKind kind, int16_t raw);
} // namespace ChamberTcpProtocol
