// The module's parameter table and retest block as the host keeps them: one of
// each for the process, shared by the device link (which fills them from the
// module's messages and reads them for writes) and the parameter pages.
#pragma once
#include "SharedTable.h"

#include <QList>
#include <atomic>
#include <cstdint>

struct DeviceParamTable {
    static constexpr int kEntries = 127;
    static constexpr int kCrcIndex = 126;
    float entry[kEntries];
};

// Entry 126 is the CRC-32 (seed 1) of entries 0..125 as 504 little-endian
// bytes, stored as the float with those bits.
uint32_t paramTableCrc(const float *entries126);
float crcAsFloat(uint32_t crc);
uint32_t floatBits(float value);

struct RetestParamBlock {
    static constexpr int kWords = 20000;
    uint32_t word[kWords];
    // The length in bytes (CRC word included) from the block's first 16 bits.
    uint16_t lengthBytes() const { return uint16_t(word[0] & 0xFFFFu); }
};

extern SharedTable<DeviceParamTable> deviceParamTable;
extern SharedTable<RetestParamBlock> retestParamBlock;

// Once-per-request reporting switches (see the link's retest request).
extern std::atomic<uint8_t> tableResultReported;
extern std::atomic<uint8_t> retestBlockAccepted;
extern std::atomic<uint8_t> retestFailReported;

// Single-entry access for the pages.
float deviceParam(int index);
void setDeviceParam(int index, float value);
