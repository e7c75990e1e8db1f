/*
 * Builds whole frames in memory: the command and acknowledgement builders lay out a fixed payload
 * and hand it to writeFrame, which adds header and CRC. A separate lookup gives the payload bound
 * for an id.
 */
#include "FrameCodec.h"

#include "Crc.h"

#include <cstring>

namespace FrameCodec {

void writeFrame(uint8_t *out, bool hostToModule, uint16_t id, const uint8_t *payload, uint16_t payloadLength)
{
    out[0] = hostToModule ? 0x55 : 0xAA;
    out[1] = hostToModule ? 0xAA : 0x55;
    out[2] = uint8_t(id);
    out[3] = uint8_t(id >> 8);
    out[4] = uint8_t(payloadLength);
    out[5] = uint8_t(payloadLength >> 8);
    // With length 0 the payload pointer is not touched.
    if (payloadLength)
        std::memcpy(out + 6, payload, payloadLength);
    // The sync bytes are covered too, so the CRC depends on the frame's direction.
    const uint32_t crc = crc32Update(1, out, 6u + payloadLength);
    for (int i = 0; i < 4; ++i)
        out[6 + payloadLength + i] = uint8_t(crc >> (8 * i));
}

std::array<uint8_t, kLongCommandSize> longCommand(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4,
                                                  int32_t cm5, int32_t cm6)
{
    uint8_t payload[24];
    // Copied in host byte order, which matches the wire only on a little-endian host; 24 payload
    // bytes plus 10 of overhead make the 34-byte frame.
    std::memcpy(payload + 0, &cm1, 4);
    std::memcpy(payload + 4, &cm2, 4);
    std::memcpy(payload + 8, &cm3, 4);
    std::memcpy(payload + 12, &cm4, 4);
    std::memcpy(payload + 16, &cm5, 4);
    std::memcpy(payload + 20, &cm6, 4);
    std::array<uint8_t, kLongCommandSize> frame{};
    writeFrame(frame.data(), true, cmd_id, payload, sizeof payload);
    return frame;
}

std::array<uint8_t, kAckSize> ackFrame(uint16_t cmd_id, uint16_t ack_id, uint16_t result)
{
    const uint8_t payload[4] = {uint8_t(ack_id), uint8_t(ack_id >> 8), uint8_t(result), uint8_t(result >> 8)};
    std::array<uint8_t, kAckSize> frame{};
    writeFrame(frame.data(), true, cmd_id, payload, sizeof payload);
    return frame;
}

} // namespace FrameCodec

uint16_t maxPayloadLength(uint16_t id)
{
    switch (id) {
    case 46772: return 16690;
    case 46773: return 5938;
    case 46774: return 4146;
    case 46776: return 4146;
    case 47802: return 2034;
    // FrameReceiver treats the bound as exclusive, so other ids pass with 1 to 999 bytes.
    default: return 1000;
    }
}
