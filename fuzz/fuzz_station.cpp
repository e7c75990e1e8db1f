// Fuzzes the Modbus replies of the station's instruments (serial and network
// chamber, DC supply) as their workers take them, and the chambers' set-point
// builders with any whole temperature.
// The first input byte picks the piece:
//   0: the rest is what a serial chamber or DC supply sent back to a request
//      that the next 6 bytes make: a reply taken must be whole and carry its CRC;
//   1: the rest is what the network chamber sent: a reply taken must carry the
//      read header, and its value must be a finite number;
//   2: the rest is a DC poll reply, then a 4-byte full scale: a measured value
//      is finite and within 0 and the full scale;
//   3: the rest is a list of 2-byte set-points for both chambers' builders.
#include "ChamberRtuProtocol.h"
#include "ChamberTcpProtocol.h"
#include "DcPowerProtocol.h"
#include "ModbusCrc16.h"
#include "ModbusRtuFrame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void rtuReply(const uint8_t *data, size_t size)
{
    if (size < ChamberRtuProtocol::kRequestSize)
        return;
    const uint8_t *request = data;
    const uint8_t *reply = data + ChamberRtuProtocol::kRequestSize;
    const size_t count = size - ChamberRtuProtocol::kRequestSize;
    const size_t expected = ModbusRtuFrame::replyLength(request, ChamberRtuProtocol::kRequestSize);
    check(expected == 0 || expected >= ModbusRtuFrame::kExceptionReplySize);
    if (ModbusRtuFrame::isExceptionReply(request, reply, count))
        check(count >= ModbusRtuFrame::kExceptionReplySize && (reply[1] & 0x80));
    int16_t value = 0;
    if (ChamberRtuProtocol::parseReply(reply, count, &value)) {
        check(count >= 7 && reply[0] == 0x01 && reply[1] == 0x03 && reply[2] == 0x02);
        const uint16_t crc = modbusCrc16(reinterpret_cast<const char *>(reply), 5);
        check(reply[5] == (crc & 0xFF) && reply[6] == (crc >> 8));
        check(value == int16_t(uint16_t((reply[3] << 8) | reply[4])));
    }
    DcPowerProtocol::Measured m;
    if (DcPowerProtocol::parsePollReply(reply, count, &m)) {
        check(count >= 9 && reply[0] == 0x11 && reply[1] == 0x03 && reply[2] == 0x04);
        check(ModbusRtuFrame::crcFollows(reply, 7));
    }
}

void tcpReply(const uint8_t *data, size_t size)
{
    const size_t whole = ChamberTcpProtocol::frameLength(data, size);
    check(whole == 0 || (size >= ChamberTcpProtocol::kHeaderSize && whole >= ChamberTcpProtocol::kHeaderSize));
    int16_t raw = 0;
    if (!ChamberTcpProtocol::parseReadReply(data, size, &raw))
        return;
    check(size >= ChamberTcpProtocol::kReadReplySize && data[5] == 0x05 && data[7] == 0x03);
    for (int kind = 0; kind <= 3; ++kind)
        check(std::isfinite(ChamberTcpProtocol::valueOf(ChamberTcpProtocol::ReplyKind(kind), raw)));
}

void dcReply(const uint8_t *data, size_t size)
{
    if (size < 4)
        return;
    float fullScale;
    std::memcpy(&fullScale, data + size - 4, 4);
    DcPowerProtocol::Measured m;
    if (!DcPowerProtocol::parsePollReply(data, size - 4, &m))
        return;
    for (uint16_t raw : {m.voltageRaw, m.currentRaw}) {
        const float v = DcPowerProtocol::measuredValue(raw, fullScale);
        check(std::isfinite(v));
        if (std::isfinite(fullScale) && fullScale > 0)
            check(v >= 0.0f && v <= fullScale);
        else
            check(v == 0.0f);
    }
}

void builders(const uint8_t *data, size_t size)
{
    for (size_t i = 0; i + 2 <= size; i += 2) {
        const int16_t value = int16_t(uint16_t((data[i] << 8) | data[i + 1]));
        const int16_t held = int16_t(std::clamp<int32_t>(int32_t(value) * 10, INT16_MIN, INT16_MAX));
        const auto rtu = ChamberRtuProtocol::setTargetTemp(value);
        check(int16_t(uint16_t((rtu[4] << 8) | rtu[5])) == held);
        check((held >= 0) == (value >= 0));
        const auto tcp = ChamberTcpProtocol::setTargetTemp(value);
        check(tcp.size() == 15 && int16_t(uint16_t((tcp[13] << 8) | tcp[14])) == held);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    switch (data[0] % 4) {
    case 0:
        rtuReply(data + 1, size - 1);
        break;
    case 1:
        tcpReply(data + 1, size - 1);
        break;
    case 2:
        dcReply(data + 1, size - 1);
        break;
    default:
        builders(data + 1, size - 1);
        break;
    }
    return 0;
}
