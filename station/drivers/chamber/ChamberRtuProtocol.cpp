/*
 * Builds Modbus RTU requests and checks register replies for a serial chamber. The named requests
 * all go through readRegister, writeRegister or writeCoil, which share one six-byte layout, and
 * the functions keep no state.
 */
#include "ChamberRtuProtocol.h"

#include "ModbusRtuFrame.h"

#include <algorithm>

namespace ChamberRtuProtocol {
namespace {
// Address and word are split high byte first, so reading 0x0218 gives 01 03 02 18 00 01.
Request frame(uint8_t function, uint16_t address, uint16_t word)
{
    return {kSlave, function, uint8_t(address >> 8), uint8_t(address), uint8_t(word >> 8), uint8_t(word)};
}
} // namespace

Request readRegister(uint16_t address)
{
    return frame(0x03, address, 1);
}

Request writeRegister(uint16_t address, int16_t value)
{
    return frame(0x06, address, uint16_t(value));
}

Request writeCoil(uint16_t address, bool on)
{
    // Modbus encodes a single coil as 0xFF00 for on and 0x0000 for off.
    return frame(0x05, address, on ? 0xFF00u : 0x0000u);
}

Request readCurrentTemp()
{
    return readRegister(kCurrentTempRegister);
}

Request readTargetTemp()
{
    return readRegister(kTargetTempRegister);
}

Request readSlope()
{
    return readRegister(kSlopeRegister);
}

Request pollCoilWrite()
{
    return writeCoil(kPollCoil, false);
}

Request readSetpoint()
{
    return readRegister(kSetpointRegister);
}

int16_t tenthsOf(int16_t wholeDegrees)
{
    // Multiplied in 32 bits so that the clamp sees the true product: 4000 gives 40000 and is held
    // at 32767, while -5 gives -50, sent as FF CE.
    const int32_t tenths = int32_t(wholeDegrees) * 10;
    return int16_t(std::clamp<int32_t>(tenths, INT16_MIN, INT16_MAX));
}

Request setTargetTemp(int16_t value)
{
    return writeRegister(kSetpointRegister, tenthsOf(value));
}

Request setSlope(uint8_t slope)
{
    return writeRegister(kSlopeRegister, int16_t(int32_t(slope) * 100));
}

Request startStop(uint8_t cmd)
{
    return writeCoil(kRunCoil, cmd == 1);
}

bool parseReply(const uint8_t *bytes, size_t count, int16_t *value)
{
    // The length is tested first, so the later reads stay within the buffer. value is left
    // untouched on false. The reply names no register, so the caller must know which request it
    // answers.
    if (count < kReplySize || bytes[0] != kSlave || bytes[1] != 0x03 || bytes[2] != 0x02)
        return false;
    if (!ModbusRtuFrame::crcFollows(bytes, 5))
        return false;
    *value = int16_t(uint16_t((bytes[3] << 8) | bytes[4]));
    return true;
}
} // namespace ChamberRtuProtocol
