// The device frame: sync (host→module 55 AA, module→host AA 55), u16 id,
// u16 payload length, payload, u32 CRC-32 from seed 1 over everything before
// it. All fields little-endian.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace FrameCodec {
constexpr size_t kOverhead = 10;
constexpr size_t kLongCommandSize = 34;
constexpr size_t kAckSize = 14;

std::array<uint8_t, kLongCommandSize> longCommand(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4,
                                                  int32_t cm5, int32_t cm6);
std::array<uint8_t, kAckSize> ackFrame(uint16_t cmd_id, uint16_t ack_id, uint16_t result);

// Writes a whole frame into out (payloadLength + kOverhead bytes). hostToModule
// picks the sync order.
void writeFrame(uint8_t *out, bool hostToModule, uint16_t id, const uint8_t *payload, uint16_t payloadLength);
} // namespace FrameCodec

// The payload bound per message id that the station's board links and the
// replay apply (0 < length < bound); the main link does not apply it.
uint16_t maxPayloadLength(uint16_t id);
