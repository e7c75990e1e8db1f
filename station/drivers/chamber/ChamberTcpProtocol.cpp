/*
 * Builds Modbus TCP frames for a network chamber and takes its replies apart. Each builder writes
 * the header first, with the length of what follows, then the body. Since the transaction number
 * stays 0, a reply does not tell which read it answers: the caller keeps the kind from kindOfRead
 * and passes it to valueOf.
 */
#include "ChamberTcpProtocol.h"

#include "ChamberRtuProtocol.h"

namespace ChamberTcpProtocol {
namespace {
void appendHeader(Frame &f, uint16_t length)
{
    f.insert(f.end(), {0x00, 0x00, 0x00, 0x00, uint8_t(length >> 8), uint8_t(length)});
}

Frame writeFrame(uint8_t unit, uint8_t function, uint16_t address, uint8_t data0, uint8_t data1)
{
    Frame f;
    // 9 counts the unit, function, two address bytes, two quantity bytes, the byte count and two
    // data bytes; it must change with the body below. A set-point of 25 °C ends in 00 FA, which is
    // 250 tenths.
    appendHeader(f, 9);
    f.insert(f.end(), {unit, function, uint8_t(address >> 8), uint8_t(address), 0x00, 0x01, 0x02, data0, data1});
    return f;
}
} // namespace

Frame readRegister(uint16_t address)
{
    Frame f;
    appendHeader(f, 6);
    f.insert(f.end(), {kUnit, 0x03, uint8_t(address >> 8), uint8_t(address), 0x00, 0x01});
    return f;
}

Frame writeRegister(uint16_t address, uint16_t value)
{
    return writeFrame(kUnit, 0x10, address, uint8_t(value >> 8), uint8_t(value));
}

ReplyKind kindOfRead(uint16_t address)
{
    switch (address) {
    case kCurrentTempRegister:
        return CurrentTemp;
    case kSlopeRegister:
        return Slope;
    case kTargetTempRegister:
        return TargetTemp;
    // Other registers, the set-point among them, have no reply kind.
    default:
        return NoReply;
    }
}

Frame setTargetTemp(int16_t value)
{
    return writeRegister(kSetpointRegister, uint16_t(ChamberRtuProtocol::tenthsOf(value)));
}

Frame setSlope(uint8_t slope)
{
    // Whole degrees per minute go in directly, unlike the serial chamber's hundredths.
    return writeRegister(kSlopeRegister, slope);
}

Frame startStop(uint8_t cmd)
{
    return writeRegister(kRunRegister, cmd);
}

Frame firstCoilFrame()
{
    return writeFrame(0x00, 0x0F, 0x0070, 0x01, 0x01);
}

Frame secondCoilFrame()
{
    return writeFrame(0x00, 0x0F, 0x007A, 0x01, 0x01);
}

size_t frameLength(const uint8_t *bytes, size_t count)
{
    if (count < kHeaderSize)
        return 0;
    // A length field of 00 05 gives 11. The result may exceed count, so the caller must wait for
    // the remaining bytes.
    return kHeaderSize + ((size_t(bytes[4]) << 8) | bytes[5]);
}

bool parseReadReply(const uint8_t *bytes, size_t count, int16_t *raw)
{
    static const uint8_t header[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01, 0x03, 0x02};
    if (count < kReadReplySize)
        return false;
    for (size_t i = 0; i < sizeof header; ++i)
        if (bytes[i] != header[i])
            return false;
    *raw = int16_t(uint16_t((bytes[9] << 8) | bytes[10]));
    return true;
}

float valueOf(ReplyKind kind, int16_t raw)
{
    // Every kind but Slope is divided by ten: a raw -50 shows as -5.0 for a temperature, a raw 5
    // as 5.0 for the slope.
    return kind == Slope ? float(raw) : float(raw) / 10.0f;
}
} // namespace ChamberTcpProtocol
