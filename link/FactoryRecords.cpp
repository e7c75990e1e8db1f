/*
 * Unpacks the two factory-test records from raw bytes into plain field structs, reading each value
 * at a fixed byte offset, and joins serial-number words into text. The readers return their struct
 * by value and do not judge what the record holds.
 */
#include "FactoryRecords.h"

QString factorySnText(uint32_t w0, uint32_t w1, uint32_t w2)
{
    // Without padding or separators, words 1, 23, 4 and 12, 3, 4 both give 1234, so the text
    // cannot be split back.
    return QString::number(w0) + QString::number(w1) + QString::number(w2);
}

Factory835Fields readFactory835(const Factory835TestRecord &record)
{
    const uint8_t *p = record.bytes;
    Factory835Fields f;
    f.softwareVersion = readLe<uint32_t>(p + 0);
    f.hardwareVersion = readLe<uint32_t>(p + 4);
    f.modelWord = readLe<uint32_t>(p + 8);
    f.snPart0 = readLe<uint32_t>(p + 12);
    f.snPart1 = readLe<uint32_t>(p + 16);
    f.snPart2 = readLe<uint32_t>(p + 20);
    // Byte 24 is skipped, so the timestamp starts at 25.
    f.timeStampMs = readLe<uint32_t>(p + 25);
    // Groups follow one another: g = 1, k = 2 reads at 29 + 2 * 9 = 47, and the last value ends at
    // byte 84, just before statusA.
    for (int g = 0; g < Factory835Fields::kGroups; ++g)
        for (int k = 0; k < Factory835Fields::kValues; ++k)
            f.sensorValues[g][k] = readLe<int16_t>(p + 29 + 2 * (g * Factory835Fields::kValues + k));
    f.statusA = p[85];
    f.statusB = p[86];
    f.statusC = p[87];
    f.statusD = p[88];
    for (int g = 0; g < Factory835Fields::kGroups; ++g)
        for (int k = 0; k < Factory835Fields::kLevels; ++k)
            f.sensorLevels[g][k] = readLe<uint16_t>(p + 89 + 2 * (g * Factory835Fields::kLevels + k));
    f.sysClock = readLe<uint32_t>(p + 137);
    f.statusE = p[145];
    f.detectState1 = p[146];
    f.detectState2 = p[147];
    f.detectState3 = p[148];
    f.statusF = p[149];
    return f;
}

FactoryK500Fields readFactoryK500(const FactoryK500TestRecord &record)
{
    const uint8_t *p = record.bytes;
    FactoryK500Fields f;
    f.softwareVersion = readLe<uint32_t>(p + 0);
    f.hardwareVersion = readLe<uint32_t>(p + 4);
    // Two bytes here, so the serial words start at 10, not 12 as in the 835 record.
    f.modelNumber = readLe<uint16_t>(p + 8);
    f.snPart0 = readLe<uint32_t>(p + 10);
    f.snPart1 = readLe<uint32_t>(p + 14);
    f.snPart2 = readLe<uint32_t>(p + 18);
    for (int i = 0; i < 3; ++i) {
        f.imu1Acc[i] = readLe<float>(p + 27 + 4 * i);
        f.imu1Gyro[i] = readLe<float>(p + 39 + 4 * i);
        f.imu2Acc[i] = readLe<float>(p + 55 + 4 * i);
        f.imu2Gyro[i] = readLe<float>(p + 67 + 4 * i);
    }
    f.imu1Temp = readLe<float>(p + 51);
    f.imu2Temp = readLe<float>(p + 79);
    f.imu1FaultCode = p[83];
    f.imu2FaultCode = p[84];
    for (int i = 0; i < 12; ++i)
        f.noise[i] = readLe<float>(p + 85 + 4 * i);
    f.sysClock = readLe<uint32_t>(p + 133);
    f.cpuVoltage = readLe<float>(p + 137);
    f.serial1State = p[141];
    f.serial2State = p[142];
    return f;
}
