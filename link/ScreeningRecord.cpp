/*
 * Decodes screening records from raw bytes at fixed offsets. read copies one module's slice into a
 * zeroed buffer and hands it to fromBytes, so decoding does not reach behind the block; readAll
 * repeats this for every slot, occupied or not. Callers tell the occupied ones by isPresent.
 */
#include "ScreeningRecord.h"

#include "FactoryRecords.h"

#include <algorithm>
#include <cstring>

ScreeningRecord ScreeningRecord::fromBytes(const uint8_t *p)
{
    ScreeningRecord r;
    r.firstWord = readLe<uint32_t>(p + 0);
    r.softwareVer = readLe<uint32_t>(p + 4);
    r.hardwareVer = readLe<uint32_t>(p + 8);
    r.boardVer = readLe<uint32_t>(p + 12);
    for (int i = 0; i < 3; ++i)
        r.sn[i] = readLe<uint32_t>(p + 16 + 4 * i);
    r.gyroNum = p[28];
    r.accelNum = p[29];
    r.lpType = p[30];
    r.streamMode = p[31];
    r.timeStableUs = readLe<uint16_t>(p + 32);
    r.timeConsumeUs = readLe<uint16_t>(p + 34);
    r.calibFlag = p[37];
    r.imuFCode = p[38];
    r.configFCode = p[39];
    r.calibParamFCode = p[40];
    r.slaveStatus = p[41];
    r.accNorm = readLe<float>(p + 42);
    // The layout is packed without padding: the triples start at 46, 58, 70 and 87, the last one
    // after the fields at 82 and 83 to 86.
    for (int i = 0; i < 3; ++i) {
        r.gyroBias[i] = readLe<float>(p + 46 + 4 * i);
        r.bias1[i] = readLe<float>(p + 58 + 4 * i);
        r.bias2[i] = readLe<float>(p + 70 + 4 * i);
        r.pGyroBias[i] = readLe<float>(p + 87 + 4 * i);
    }
    r.state82 = p[82];
    r.sysClk = readLe<uint32_t>(p + 83);
    for (int i = 0; i < 4; ++i)
        r.state99[i] = p[99 + i];
    r.state103 = p[103];
    return r;
}

ScreeningRecord ScreeningRecord::read(const ScreeningBlock &block, int module)
{
    uint8_t bytes[kSize] = {};
    // Any other module number leaves the buffer zero, and the resulting record counts as not
    // present.
    if (module >= 0 && module < kModules) {
        const int start = kFirstOffset + kSize * module;
        // For module 15 the start is 6 + 1860 = 1866, leaving 118 of 124 bytes; the last field
        // decoded sits at byte 103, so none is lost.
        const int available = std::min<int>(kSize, int(sizeof block.bytes) - start);
        std::memcpy(bytes, block.bytes + start, size_t(available));
    }
    return fromBytes(bytes);
}

std::array<ScreeningRecord, ScreeningRecord::kModules> ScreeningRecord::readAll(const ScreeningBlock &block)
{
    std::array<ScreeningRecord, kModules> all;
    for (int m = 0; m < kModules; ++m)
        all[size_t(m)] = read(block, m);
    return all;
}

QString ScreeningRecord::snText() const
{
    return factorySnText(sn[0], sn[1], sn[2]);
}

bool ScreeningRecord::isPresent() const
{
    // Three zero words read "000", never the bare "0" an empty slot is meant
    // to show, so the words themselves decide.
    const bool zero = sn[0] == 0 && sn[1] == 0 && sn[2] == 0;
    const bool ones = sn[0] == 0xFFFFFFFFu && sn[1] == 0xFFFFFFFFu && sn[2] == 0xFFFFFFFFu;
    return !zero && !ones;
}
