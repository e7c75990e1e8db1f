#include "ScreeningCsvLog.h"

#include <QDir>

const QString &ScreeningCsvLog::header()
{
    static const QString text = QStringLiteral(
        "%SN,start_time,software_ver,hardware_ver,board_ver,gyro_num,accel_num,lp_type,stream_mode,"
        "time_stable_us,time_consume_us,calib_flag,imu_fCode,config_fCode,calibParam_fCode,slave_status,acc_norm,"
        "sys_clk,gyro_bias,gyro_bias,gyro_bias,max_min_diff,max_min_diff,max_min_diff,max_min_diff,max_min_diff,"
        "max_min_diff,p_gyro_bias,p_gyro_bias,p_gyro_bias");
    return text;
}

QString ScreeningCsvLog::timeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy_MMdd_HHmm_ss"));
}

QString ScreeningCsvLog::fileName(const QDateTime &t)
{
    return QStringLiteral("LOG_") + timeText(t) + QStringLiteral(".csv");
}

QString ScreeningCsvLog::line(const QString &sn, const QString &startTime, const ScreeningRecord &r,
                              const ScreeningMaxima &m)
{
    // QTextStream's default for a float: 'g' with six significant digits.
    auto f = [](float v) { return QString::number(double(v), 'g', 6); };
    auto u = [](uint32_t v) { return QString::number(v); };
    QStringList fields;
    fields << sn << startTime << u(r.softwareVer) << u(r.hardwareVer) << u(r.boardVer) << u(r.gyroNum)
           << u(r.accelNum) << u(r.lpType) << u(r.streamMode) << u(r.timeStableUs) << u(r.timeConsumeUs)
           << u(r.calibFlag) << u(r.imuFCode) << u(r.configFCode) << u(r.calibParamFCode) << u(r.slaveStatus)
           << f(m.accNorm) << u(r.sysClk);
    for (float v : m.gyroBiasAbs)
        fields << f(v);
    for (float v : m.bias)
        fields << f(v);
    for (float v : r.pGyroBias)
        fields << f(v);
    return fields.join(QLatin1Char(','));
}

bool ScreeningCsvLog::open(const QString &folder, const QDateTime &now)
{
    close();
    m_error.clear();
    if (!QDir().mkpath(folder)) {
        m_error = QStringLiteral("无法创建文件夹 ") + folder;
        return false;
    }
    m_file.setFileName(QDir(folder).filePath(fileName(now)));
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        m_error = m_file.errorString();
        return false;
    }
    if (m_file.size() == 0 && !append(header())) {
        close();
        return false;
    }
    return true;
}

bool ScreeningCsvLog::append(const QString &lineText)
{
    if (!m_file.isOpen()) {
        m_error = QStringLiteral("file not open");
        return false;
    }
    const QByteArray bytes = (lineText + QLatin1Char('\n')).toUtf8();
    if (m_file.write(bytes) != bytes.size() || !m_file.flush()) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

void ScreeningCsvLog::close()
{
    if (m_file.isOpen())
        m_file.close();
}
