/*
 * Builds the supply's poll and turns its reply into raw values, then into measured ones.
 */
#include "DcPowerProtocol.h"

#include "ModbusRtuFrame.h"

#include <cmath>

namespace DcPowerProtocol {

std::array<uint8_t, kPollSize> pollRequest()
{
    return {kSlave, 0x03, 0x00, 0x00, 0x00, 0x02};
}

bool parsePollReply(const uint8_t *bytes, size_t count, Measured *measured)
{
    // The length is tested first, so the indexes below stay inside the buffer.
    if (count < kPollReplySize || bytes[0] != kSlave || bytes[1] != 0x03 || bytes[2] != 0x04)
        return false;
    // The CRC covers bytes 0 to 6 and stands in bytes 7 and 8.
    if (!ModbusRtuFrame::crcFollows(bytes, 7))
        return false;
    measured->voltageRaw = uint16_t((bytes[3] << 8) | bytes[4]);
    measured->currentRaw = uint16_t((bytes[5] << 8) | bytes[6]);
    return true;
}

float measuredValue(uint16_t raw, float fullScale)
{
    // Written as a negation so that NaN is caught too. With full scale 60, raw 32768 gives about
    // 30.
    if (!(fullScale > 0.0f) || !std::isfinite(fullScale))
        return 0.0f;
    // In double: a full scale near the float range must not overflow.
    return float(double(raw) * double(fullScale) / 65535.0);
}
} // namespace DcPowerProtocol
