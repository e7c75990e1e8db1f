// One module's record of the screening block (message 47802): sixteen records
// of 124 bytes from byte 6 of the block. The block holds 1984 bytes, so the
// last record would run 6 bytes past its end; those bytes (unused ones) read
// as 0 instead of whatever lies behind the block.
#pragma once
#include "MessageLayouts.h"

#include <QString>

#include <array>
#include <cstdint>

struct ScreeningRecord {
    static constexpr int kModules = 16;
    static constexpr int kSize = 124;
    static constexpr int kFirstOffset = 6;

    uint32_t firstWord = 0;
    uint32_t softwareVer = 0;
    uint32_t hardwareVer = 0;
    uint32_t boardVer = 0;
    uint32_t sn[3] = {0, 0, 0};
    uint8_t gyroNum = 0;
    uint8_t accelNum = 0;
    uint8_t lpType = 0;
    uint8_t streamMode = 0;
    uint16_t timeStableUs = 0;
    uint16_t timeConsumeUs = 0;
    uint8_t calibFlag = 0;
    uint8_t imuFCode = 0;
    uint8_t configFCode = 0;
    uint8_t calibParamFCode = 0;
    uint8_t slaveStatus = 0;
    float accNorm = 0;
    float gyroBias[3] = {0, 0, 0};
    float bias1[3] = {0, 0, 0}; // first bias triple
    float bias2[3] = {0, 0, 0}; // second bias triple
    uint8_t state82 = 0;
    uint32_t sysClk = 0;
    float pGyroBias[3] = {0, 0, 0};
    uint8_t state99[4] = {0, 0, 0, 0};
    uint8_t state103 = 0;

    // Module 0..15 of the block.
    static ScreeningRecord read(const ScreeningBlock &block, int module);
    static std::array<ScreeningRecord, kModules> readAll(const ScreeningBlock &block);
    // Decodes 124 bytes laid out as on the wire.
    static ScreeningRecord fromBytes(const uint8_t *bytes);

    // The three serial-number words in decimal, one after the other.
    QString snText() const;
    // A slot without a module reports three zero words or three words of all ones.
    bool isPresent() const;
};
