// Values the simulated module sends or receives, shared by tests and benchmarks
// so that both can build the module's bytes offline and predict them exactly.
#pragma once
#include <QByteArray>
#include <cstdint>

// Payload of the identity message 255.
struct SimIdentity
{
    uint32_t softwareVersion = 20240101;
    uint32_t hardwareVersion = 3;
    uint16_t model = 7391;
    uint32_t sn0 = 1;
    uint32_t sn1 = 2;
    uint32_t sn2 = 3;
    uint32_t boardWord = 0x302E3156; // "V1.0", first character in the lowest byte
    uint8_t masterSlave = 1;         // 1 master, 0 slave
    uint8_t configFault = 0;
    uint8_t calibFault = 0;
};

// One sample of messages 2 (without mag) and 3.
struct SimAhrsSample
{
    uint32_t timeMs = 0;
    float pitch = 0, roll = 0, yaw = 0;
    float acc[3] = {0, 0, 0};
    float gyro[3] = {0, 0, 0};
    float temp = 0;
    float mag[3] = {0, 0, 0};
};

// The decoded fields of the INS/GNSS record (messages 134 and 136); all other
// bytes of the 312-byte payload come from a base image.
struct SimInsSample
{
    uint32_t ppsTimeUs = 0;
    uint32_t revcTimeUs = 0;
    uint32_t itow = 0;
    uint8_t fixType = 0;
    uint8_t numSv = 0;
    int32_t lat = 0, lon = 0, alt = 0;
    float vn = 0, ve = 0, vd = 0;
    float gSpeed = 0, headMot = 0, hAcc = 0, sAcc = 0;
    uint16_t diffAge = 0;
    uint32_t drtkItow = 0;
    uint8_t drtkFixType = 0;
    float drtkHeading = 0, drtkHeadingStd = 0, drtkPitch = 0, drtkPitchStd = 0;
};

// The 144-byte status record of one IMU of a board. Bytes not named here are 0.
struct SimImuStatus
{
    static constexpr int kSize = 144;
    static constexpr int kTimeOffset = 0;
    static constexpr int kSampleOffset = 4; // acc x,y,z, gyro x,y,z, temp
    static constexpr int kCalibStatusOffset = 32;
    static constexpr int kCalibFlagOffset = 36;
    static constexpr int kCalibFlagHOffset = 40;
    static constexpr int kSoftwareVerOffset = 96;
    static constexpr int kHardwareVerOffset = 100;
    static constexpr int kSnOffset = 104;
    static constexpr int kSnSize = 32;

    int32_t timeMs = 0;
    float acc[3] = {0, 0, 0};
    float gyro[3] = {0, 0, 0};
    float temp = 0;
    int32_t calibStatus = 0;
    int32_t calibFlag = 0;
    int32_t calibFlagH = 0;
    int32_t softwareVer = 0;
    int32_t hardwareVer = 0;
    QByteArray sn; // up to 32 bytes, zero-padded
};

// A frame received from the host. The six arguments are decoded only for the
// long command (payload of 24 bytes).
struct HostCommand
{
    uint16_t id = 0;
    QByteArray payload;
    bool isLong = false;
    float cm1 = 0, cm2 = 0;
    uint32_t cm3 = 0, cm4 = 0;
    int32_t cm5 = 0, cm6 = 0;
    qint64 timeMs = 0; // since SimModule::start()
};

enum class SimStream {
    None,
    Ahrs,
    Nine,
    Ins,
    Board,
    Factory835,  // message 61155 (stream 5)
    FactoryK500, // message 65267 (stream 51)
    Screening,   // message 47802 (stream 91)
};
