// The fields of the two factory-test records (messages 61155 and 65267) as the
// production pages read them from the link's shared copies.
#pragma once
#include "MessageLayouts.h"

#include <QString>
#include <cstdint>

// Message 61155: the 835 factory-test record.
struct Factory835Fields {
    static constexpr int kGroups = 4;
    static constexpr int kValues = 7; // 0..5 in 1/1000, 6 in 1/100
    static constexpr int kLevels = 6; // in 1/1000

    uint32_t softwareVersion = 0;
    uint32_t hardwareVersion = 0;
    uint32_t modelWord = 0; // 832, 835, 838, 8332, else four character codes
    uint32_t snPart0 = 0, snPart1 = 0, snPart2 = 0;
    uint32_t timeStampMs = 0; // module time since its start
    int16_t sensorValues[kGroups][kValues] = {};
    uint8_t statusA = 0, statusB = 0, statusC = 0, statusD = 0;
    uint16_t sensorLevels[kGroups][kLevels] = {};
    uint32_t sysClock = 0; // Hz
    uint8_t statusE = 0;
    uint8_t detectState1 = 0, detectState2 = 0, detectState3 = 0;
    uint8_t statusF = 0;
};

// Message 65267: the K500 factory-test record (two IMUs).
struct FactoryK500Fields {
    uint32_t softwareVersion = 0;
    uint32_t hardwareVersion = 0;
    uint16_t modelNumber = 0;
    uint32_t snPart0 = 0, snPart1 = 0, snPart2 = 0;
    float imu1Acc[3] = {}, imu1Gyro[3] = {};
    float imu1Temp = 0;
    float imu2Acc[3] = {}, imu2Gyro[3] = {};
    float imu2Temp = 0;
    uint8_t imu1FaultCode = 0, imu2FaultCode = 0;
    // Acceleration x, y, z then rate x, y, z; for each, IMU 1 then IMU 2.
    float noise[12] = {};
    uint32_t sysClock = 0; // Hz
    float cpuVoltage = 0;  // V
    uint8_t serial1State = 0, serial2State = 0;

    // noise of imu (0 or 1), quantity q (0..2 acceleration x, y, z; 3..5 rate x, y, z)
    float noiseOf(int imu, int q) const { return noise[q * 2 + imu]; }
};

Factory835Fields readFactory835(const Factory835TestRecord &record);
FactoryK500Fields readFactoryK500(const FactoryK500TestRecord &record);

// The serial number as the production pages show and store it: the three
// words in decimal, one after the other.
QString factorySnText(uint32_t w0, uint32_t w1, uint32_t w2);
template <typename Fields>
inline QString factorySnText(const Fields &f)
{
    return factorySnText(f.snPart0, f.snPart1, f.snPart2);
}
