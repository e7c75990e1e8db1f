/*
 * Keeps at most one log file in use: open replaces it, writeLine appends one row to it, and after
 * close rows are refused until the next open.
 */
#include "DcPowerLog.h"

#include "StationFiles.h"

#include <QDebug>
#include <QFileInfo>

bool DcPowerLog::open(const QString &baseFolder, const QDateTime &now)
{
    close();
    const QString folder = baseFolder + QStringLiteral("/log/log_dc_power/") + now.toString(QStringLiteral("yyyy_MMdd"));
    if (!QFileInfo(folder).isDir())
        qDebug() << "创建新目录";
    m_file = openDatedLog(folder, now, QStringLiteral("t,voltage,current,voltage_set,current_set\n"));
    return m_file != nullptr;
}

void DcPowerLog::close()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

bool DcPowerLog::writeLine(const QDateTime &at, const QString &voltage, const QString &current,
                           const QString &voltageSet, const QString &currentSet)
{
    if (!isOpen())
        return false;
    const QStringList cols = {at.toString(QStringLiteral("yyyy_MMdd HH:mm:ss")), voltage, current, voltageSet,
                              currentSet};
    return writeText(cols.join(QLatin1Char(',')) + QLatin1Char('\n'));
}

// Uses m_file without testing it, so a caller must check isOpen first, as writeLine does.
bool DcPowerLog::writeText(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    // A short write counts as a failure. The flush hands each row to the operating system at once,
    // so finished rows survive a crash of the program.
    return m_file->write(bytes) == bytes.size() && m_file->flush();
}
