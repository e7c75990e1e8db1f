/*
 * Turns a serial parameter block into named fields, judges its retest values against fixed limits,
 * and writes the words as a text report. decode() reads the fixed part of the block first, because
 * three counts found there give the position of the trailer. judge() works on the decoded fields
 * alone and returns text plus an error count, leaving the display to its caller. The report path
 * does not use the decoded fields: reportText() prints the words it is given, and save() puts that
 * text into a file whose path can be built with folder() and fileName().
 */
#include "RetestReport.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstring>

namespace {

// %g keeps six significant digits, so 1.0004999 is shown as "1.0005". The limit checks use the
// unrounded values, and a shown number can therefore look as if it sat on a limit it has not
// reached.
QString g(double v)
{
    return QString::asprintf("%g", v);
}

// The byte offset is rounded down to a whole word: 2392 and 2394 both give word 598. An offset
// past the end reads as 0, which matters for the trailer, whose position depends on counts sent in
// the block itself.
uint32_t wordAt(const RetestParamBlock &b, uint32_t byteOffset)
{
    const uint32_t i = byteOffset / 4;
    return i < uint32_t(RetestParamBlock::kWords) ? b.word[i] : 0;
}

float floatAt(const RetestParamBlock &b, uint32_t byteOffset)
{
    const uint32_t w = wordAt(b, byteOffset);
    // The bits are copied, not converted: the word 0x3F800000 becomes 1.0. A pointer cast instead
    // of memcpy would break the aliasing rules.
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

} // namespace

// There is neither padding nor a separator: 12, 3 and 45 give "12345".
QString RetestFields::snText() const
{
    return QString::number(sn[0]) + QString::number(sn[1]) + QString::number(sn[2]);
}

QStringList RetestFields::displayLines() const
{
    // One lambda for all field widths; widening to 64 bits also makes a uint8_t print as a number,
    // so 65 gives "65" and not a letter.
    auto n = [](uint64_t v) { return QString::number(v); };
    return {QStringLiteral("calib_imu_num：") + n(calib_imu_num),
            QStringLiteral("temp_num：") + n(temp_num),
            QStringLiteral("gyro_noline_num：") + n(gyro_noline_num),
            QStringLiteral("accel_noline_num：") + n(accel_noline_num),
            QStringLiteral("gyro_scale_temp_num：") + n(gyro_scale_temp_num),
            QStringLiteral("accel_scale_temp_num：") + n(accel_scale_temp_num),
            QStringLiteral("calib_param_flag：") + n(calib_param_flag),
            QStringLiteral("software_ver：") + n(software_ver),
            QStringLiteral("hardware_ver：") + n(hardware_ver),
            QStringLiteral("TEST_TIME：") + n(TEST_TIME),
            QStringLiteral("SN：") + snText(),
            QStringLiteral("MANU_ID：") + n(MANU_ID),
            QStringLiteral("gyro_range：") + n(gyro_range),
            QStringLiteral("accel_range：") + n(accel_range),
            QStringLiteral("acc_calib_temp：") + n(acc_calib_temp),
            QStringLiteral("gyro_calib_temp：") + n(gyro_calib_temp),
            QStringLiteral("acc_noline_temp：") + n(acc_noline_temp),
            QStringLiteral("gyro_noline_temp：") + n(gyro_noline_temp)};
}

// With all three counts 0 the trailer starts at 8 * 298 = 2384, beyond the temperature values,
// which end at byte 2263. Each nonlinearity entry moves it by 3 bytes and each gyro_scale_temp_num
// entry by 8.
uint32_t RetestReport::trailerOffset(uint8_t gyroNoline, uint8_t accelNoline, uint8_t gyroScaleTemp)
{
    return 3u * (uint32_t(gyroNoline) + accelNoline) + 8u * (uint32_t(gyroScaleTemp) + 298u);
}

RetestFields RetestReport::decode(const RetestParamBlock &b)
{
    RetestFields f;
    const uint32_t w0 = b.word[0];
    const uint32_t w1 = b.word[1];
    // The fields are packed from the low bits up. A first word of 0x06020150 gives length 0x0150 =
    // 336, calib_imu_num 2 and temp_num 6.
    f.length = uint16_t(w0 & 0xFFFF);
    f.calib_imu_num = uint8_t(w0 >> 16);
    f.temp_num = uint8_t(w0 >> 24);
    f.gyro_noline_num = uint8_t(w1);
    f.accel_noline_num = uint8_t(w1 >> 8);
    f.gyro_scale_temp_num = uint8_t(w1 >> 16);
    f.accel_scale_temp_num = uint8_t(w1 >> 24);
    f.calib_param_flag = b.word[2];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            // Both matrices are stored row by row, 16 bytes a row: acc fills bytes 16 to 63 and
            // gyro 64 to 111.
            f.acc[r][c] = floatAt(b, uint32_t(16 + 16 * r + 4 * c));
            f.gyro[r][c] = floatAt(b, uint32_t(64 + 16 * r + 4 * c));
        }
    for (int s = 0; s < 6; ++s)
        for (int k = 0; k < 80; ++k)
            f.temp[s][k] = floatAt(b, uint32_t(344 + 4 * (80 * s + k)));

    // The counts must be decoded before this line, as every field below is found relative to P.
    const uint32_t P = trailerOffset(f.gyro_noline_num, f.accel_noline_num, f.gyro_scale_temp_num);
    f.software_ver = wordAt(b, P);
    f.hardware_ver = wordAt(b, P + 4);
    f.gyro_range = uint16_t(wordAt(b, P + 8) & 0xFFFF);
    // Shares a word with gyro_range: for P = 2384, P + 8 and P + 10 both fall in word 598, whose
    // low half is the gyro range and whose high half is this one.
    f.accel_range = uint16_t(wordAt(b, P + 10) >> 16);
    f.acc_calib_temp = wordAt(b, P + 12);
    f.gyro_calib_temp = wordAt(b, P + 16);
    f.acc_noline_temp = wordAt(b, P + 20);
    f.gyro_noline_temp = wordAt(b, P + 24);
    f.TEST_TIME = wordAt(b, P + 28);
    f.sn[0] = wordAt(b, P + 32);
    f.sn[1] = wordAt(b, P + 36);
    f.sn[2] = wordAt(b, P + 40);
    f.MANU_ID = wordAt(b, P + 44);
    return f;
}

// Every check runs even after an earlier one has failed, so the text lists all kinds of finding at
// once. NaN rows count once per row index, at most 3, and the other four checks once each, so
// errors is at most 7.
RetestReport::Judgement RetestReport::judge(const RetestFields &f)
{
    Judgement j;
    double span[6];
    bool noData[6];
    for (int s = 0; s < 6; ++s) {
        // Start values outside the expected readings. A series of NaN only keeps them and gets the
        // span -10000 - 10000 = -20000, which would pass the limit below; noData is what catches
        // it.
        double mn = 10000.0, mx = -10000.0;
        bool any = false;
        for (float v : f.temp[s]) {
            if (std::isnan(v))
                continue;
            any = true;
            if (v <= mn)
                mn = v;
            if (v >= mx)
                mx = v;
        }
        span[s] = mx - mn;
        noData[s] = !any;
    }
    j.first = QStringLiteral("温度复测最大最小差值:");
    for (int s = 0; s < 6; ++s)
        j.appended << QStringLiteral("%1     %2").arg(s).arg(g(span[s]));
    j.appended << QStringLiteral("\n");

    // All four columns are tested. The later checks need this: a NaN scale factor compares false
    // against its limit and would go unnoticed there, and the fourth column is not checked
    // anywhere else.
    auto rowHasNan = [](const float *row) {
        for (int c = 0; c < 4; ++c)
            if (std::isnan(row[c]))
                return true;
        return false;
    };
    for (int r = 0; r < 3; ++r) {
        if (rowHasNan(f.acc[r]) || rowHasNan(f.gyro[r])) {
            j.appended << QStringLiteral("转台复测参数错误!!");
            ++j.errors;
        }
    }

    auto row = [](const float *v) {
        return g(double(v[0])) + QStringLiteral("  ") + g(double(v[1])) + QStringLiteral("  ") + g(double(v[2]))
               + QStringLiteral("  ") + g(double(v[3]));
    };
    j.appended << QStringLiteral("\n\n加速度计复测参数:");
    for (int r = 0; r < 3; ++r)
        j.appended << row(f.acc[r]);
    j.appended << QStringLiteral("\n\n陀螺复测参数:");
    for (int r = 0; r < 3; ++r)
        j.appended << row(f.gyro[r]);
    j.appended << QStringLiteral("\n\n");

    // A series without any value cannot pass.
    for (int s = 0; s < 6; ++s) {
        // The limit itself fails: readings from 25.0 to 25.5 span 0.5 and are a finding. The break
        // reports the six series as one finding.
        if (noData[s] || span[s] >= 0.5) {
            j.appended << QStringLiteral("温度复测参数异常");
            ++j.errors;
            break;
        }
    }
    for (int k = 0; k < 3; ++k) {
        // Only the diagonal holds scale factors, ideally 1: 1.0004 passes and 1.0006 does not. One
        // bad axis is enough, hence the break.
        if (std::fabs(double(f.acc[k][k]) - 1.0) > 0.0005) {
            j.appended << QStringLiteral("加表刻度因子误差异常");
            ++j.errors;
            break;
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(double(f.gyro[k][k]) - 1.0) > 0.0005) {
            j.appended << QStringLiteral("陀螺刻度因子误差异常");
            ++j.errors;
            break;
        }
    }

    // Largest absolute off-diagonal term of each matrix. NaN terms are left out here because the
    // row check has already counted them.
    float a = 0, gmax = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            if (r == c)
                continue;
            const float av = std::fabs(f.acc[r][c]);
            const float gv = std::fabs(f.gyro[r][c]);
            if (!std::isnan(av) && av > a)
                a = av;
            if (!std::isnan(gv) && gv > gmax)
                gmax = gv;
        }
    qDebug() << "非正交:" << a << gmax;
    // The largest term is taken as the sine of the angle, in radians. A term of 0.0002 passes for
    // the accelerometer (limit 0.0005) but fails for the gyro (limit 0.0001).
    const float aa = std::asin(a);
    const float ga = std::asin(gmax);
    // An angle that cannot be computed (a term beyond 1) is no pass either.
    if (std::isnan(aa) || std::isnan(ga) || aa > 0.0005f || ga > 0.0001f) {
        j.appended << QStringLiteral("非正交误差异常");
        ++j.errors;
    }

    j.appended << (j.errors > 0 ? QStringLiteral("\n复测参数异常!!!") : QStringLiteral("\n复测参数正常!!!"));
    return j;
}

// Reads exactly 32 bytes, so the caller must supply that many. The zero fill keeps two digits per
// byte: 10 becomes "0a".
QString RetestReport::hexSerial(const uint8_t *bytes32)
{
    QString s;
    for (int i = 0; i < 32; ++i)
        s += QStringLiteral("%1").arg(bytes32[i], 2, 16, QLatin1Char('0'));
    return s;
}

// Words 7 and 9 give "%imu param", then "0,7" and "1,9", each line ended by a newline. A count of
// 0 leaves the heading alone.
QString RetestReport::reportText(const uint32_t *words, int count)
{
    QString t = QStringLiteral("%imu param\n");
    for (int j = 0; j < count; ++j)
        t += QString::number(j) + QLatin1Char(',') + QString::number(words[j]) + QLatin1Char('\n');
    return t;
}

// The path is relative, so the reports land under the working directory of the process.
QString RetestReport::folder(Kind kind, const QString &date)
{
    return (kind == Calib ? QStringLiteral("./log/Nav_CALIB/") : QStringLiteral("./log/Nav_RETEST/")) + date;
}

QString RetestReport::fileName(Kind kind, const QString &sn, const QString &time)
{
    return (kind == Calib ? QStringLiteral("CALIB_SN") : QStringLiteral("RETEST_SN")) + sn + QLatin1Char('T') + time
           + QStringLiteral(".txt");
}

bool RetestReport::save(const QString &folderPath, const QString &name, const uint32_t *words, int count,
                        QString *error)
{
    QDir dir(folderPath);
    if (!dir.exists()) {
        qDebug() << "创建新目录";
        // mkpath(".") creates the folder together with any missing parents. Its result is not
        // needed: if it fails, the open below fails and reports the reason.
        dir.mkpath(QStringLiteral("."));
    }
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qDebug() << "Open file failed.";
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = reportText(words, count).toUtf8();
    // flush() hands the buffered text to the system now, so that a write error shows while its
    // reason can still be read; close() resets the error string.
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    if (!ok && error)
        *error = file.errorString();
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}
