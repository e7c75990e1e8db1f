// The calibration and retest parameter reports of the internal parameter page:
// the fields of a serial retest block, the judgement of its retest values
// against the fixed limits, and the report files ("%imu param", one line per
// 32-bit word) under ./log/Nav_CALIB/ and ./log/Nav_RETEST/.
#pragma once
#include "DeviceParamTable.h"

#include <QString>
#include <QStringList>
#include <cstdint>

struct RetestFields {
    uint16_t length = 0;
    uint8_t calib_imu_num = 0, temp_num = 0, gyro_noline_num = 0, accel_noline_num = 0;
    uint8_t gyro_scale_temp_num = 0, accel_scale_temp_num = 0;
    uint32_t calib_param_flag = 0;
    float acc[3][4] = {};
    float gyro[3][4] = {};
    float temp[6][80] = {};
    uint32_t software_ver = 0, hardware_ver = 0;
    uint16_t gyro_range = 0, accel_range = 0;
    uint32_t acc_calib_temp = 0, gyro_calib_temp = 0, acc_noline_temp = 0, gyro_noline_temp = 0;
    uint32_t TEST_TIME = 0;
    uint32_t sn[3] = {0, 0, 0};
    uint32_t MANU_ID = 0;

    // The three serial number words in decimal, one after the other.
    QString snText() const;
    // The lines of the block's display, "calib_imu_num：…" to "gyro_noline_temp：…".
    QStringList displayLines() const;
};

class RetestReport
{
public:
    enum Kind { Calib, Retest };

    // Start of the trailer in bytes.
    static uint32_t trailerOffset(uint8_t gyroNoline, uint8_t accelNoline, uint8_t gyroScaleTemp);
    static RetestFields decode(const RetestParamBlock &block);

    struct Judgement {
        QString first;        // replaces the judgement pane's text
        QStringList appended; // then appended one by one
        int errors = 0;
    };
    // Any NaN in a matrix row, a temperature series without a value, a span of
    // 0.5 or more, a scale factor off by more than 0.0005 or a cross-axis angle
    // beyond its limit (or not computable) is a finding.
    static Judgement judge(const RetestFields &f);

    // 32 bytes as 64 lowercase hexadecimal digits.
    static QString hexSerial(const uint8_t *bytes32);

    static QString reportText(const uint32_t *words, int count);
    // "./log/Nav_CALIB/" or "./log/Nav_RETEST/" followed by the date.
    static QString folder(Kind kind, const QString &date);
    static QString fileName(Kind kind, const QString &sn, const QString &time);
    // Writes the report, replacing any file of that name; false with the reason
    // when the file could not be written completely.
    static bool save(const QString &folderPath, const QString &name, const uint32_t *words, int count,
                     QString *error);
};
