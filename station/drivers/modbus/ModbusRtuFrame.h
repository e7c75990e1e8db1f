// What the exchange needs to know of a Modbus RTU frame: the CRC check of a
// received frame and the length of the reply a request asks for. Plain C++.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ModbusRtuFrame {
// Bytes of a frame's trailing CRC.
constexpr size_t kCrcSize = 2;
// Length of an exception reply: address, function | 0x80, code, CRC.
constexpr size_t kExceptionReplySize = 5;

// True when the count bytes at frame are followed by their CRC (low byte, then
// high byte) at frame[count].
bool crcFollows(const uint8_t *frame, size_t count);

// Whole length of the reply (CRC included) that a request of requestSize bytes
// (without its CRC) asks for: a read of n registers gives 5 + 2n, a write of
// one coil or register or of several gives 8. 0 when the request is too short
// or its function is none of these, so no length is known.
size_t replyLength(const uint8_t *request, size_t requestSize);

// True when bytes holds a whole exception reply from the request's address to
// its function, so a wait for the normal reply can end early.
bool isExceptionReply(const uint8_t *request, const uint8_t *bytes, size_t count);
} // namespace ModbusRtuFrame
