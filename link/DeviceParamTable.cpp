/*
 * Holds the process-wide parameter table and retest block with their reporting flags, converts
 * between a CRC word and the float that stores its bits, and gives range-checked access to single
 * entries.
 */
#include "DeviceParamTable.h"

#include "Crc.h"

#include <cstring>

SharedTable<DeviceParamTable> deviceParamTable;
SharedTable<RetestParamBlock> retestParamBlock;
std::atomic<uint8_t> tableResultReported{0};
std::atomic<uint8_t> retestBlockAccepted{0};
std::atomic<uint8_t> retestFailReported{0};

uint32_t paramTableCrc(const float *entries126)
{
    uint8_t bytes[126 * 4];
    std::memcpy(bytes, entries126, sizeof bytes); // the host is little-endian like the module
    // Entry 126 is left out, so the stored CRC never covers itself.
    return crc32Update(1, bytes, sizeof bytes);
}

float crcAsFloat(uint32_t crc)
{
    float f;
    std::memcpy(&f, &crc, 4);
    return f;
}

uint32_t floatBits(float value)
{
    uint32_t u;
    std::memcpy(&u, &value, 4);
    return u;
}

float deviceParam(int index)
{
    // An out-of-range index reads as 0, indistinguishable from a stored 0.
    if (index < 0 || index >= DeviceParamTable::kEntries)
        return 0.0f;
    return deviceParamTable.inspect([index](const DeviceParamTable &t) { return t.entry[index]; });
}

void setDeviceParam(int index, float value)
{
    if (index < 0 || index >= DeviceParamTable::kEntries)
        return;
    deviceParamTable.update([&](DeviceParamTable &t) { t.entry[index] = value; });
}
