#include "ModbusRtuFrame.h"

#include "ModbusCrc16.h"

namespace ModbusRtuFrame {

bool crcFollows(const uint8_t *frame, size_t count)
{
    const uint16_t crc = modbusCrc16(reinterpret_cast<const char *>(frame), int(count));
    return frame[count] == uint8_t(crc & 0xFFu) && frame[count + 1] == uint8_t(crc >> 8);
}

size_t replyLength(const uint8_t *request, size_t requestSize)
{
    if (requestSize < 2)
        return 0;
    switch (request[1]) {
    case 0x01: // read coils
    case 0x02: // read discrete inputs
        if (requestSize < 6)
            return 0;
        return 5 + (((size_t(request[4]) << 8) | request[5]) + 7) / 8;
    case 0x03: // read holding registers
    case 0x04: // read input registers
        if (requestSize < 6)
            return 0;
        return 5 + 2 * ((size_t(request[4]) << 8) | request[5]);
    case 0x05: // write single coil
    case 0x06: // write single register
    case 0x0F: // write multiple coils
    case 0x10: // write multiple registers
        return 8;
    default:
        return 0;
    }
}

bool isExceptionReply(const uint8_t *request, const uint8_t *bytes, size_t count)
{
    return count >= kExceptionReplySize && bytes[0] == request[0] && bytes[1] == uint8_t(request[1] | 0x80u) &&
           crcFollows(bytes, 3);
}
} // namespace ModbusRtuFrame
