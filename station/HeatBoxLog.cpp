/*
 * Writes two kinds of row, chamber readings and run ticks, into one dated file. Their leading
 * fields differ, but both end in the same 512 IMU columns from imuColumns and go out through
 * writeText, which flushes every row.
 */
#include "HeatBoxLog.h"

#include "StationFiles.h"

#include <QStringList>

QString HeatBoxLog::folderFor(const QString &baseFolder, const QDateTime &now)
{
    return baseFolder + QStringLiteral("/log/log_heatbox/") + now.toString(QStringLiteral("yyyy_MMdd"));
}

bool HeatBoxLog::open(const QString &baseFolder, const QDateTime &now)
{
    close();
    m_file = openDatedLog(folderFor(baseFolder, now), now, header());
    return m_file != nullptr;
}

void HeatBoxLog::close()
{
    if (m_file) {
        m_file->close();
        m_file.reset();
    }
}

// Names 3 + 2 × 256 columns: temp1-0 to temp16-15, then t1-0 to t16-15, with boards counted from 1
// and IMUs from 0. This order has to match imuColumns.
QString HeatBoxLog::header()
{
    QString h = QStringLiteral("t,current_temperature,set_temperature");
    for (const QString &kind : {QStringLiteral("temp"), QStringLiteral("t")})
        for (int b = 1; b <= 16; ++b)
            for (int i = 0; i < 16; ++i)
                h += QStringLiteral(",%1%2-%3").arg(kind).arg(b).arg(i);
    return h + QLatin1Char('\n');
}

// Fills both halves in one pass over the boards and joins them, temperatures first. Every value
// brings its own leading comma, so callers append the result directly after their last field.
QString HeatBoxLog::imuColumns(const ImuStatusTable &table)
{
    QString temps;
    QString times;
    // Room for 256 values of eight characters and a comma each; longer values only make the string
    // grow.
    temps.reserve(256 * 9);
    times.reserve(256 * 9);
    for (int b = 0; b < ImuStatusTable::kBoards; ++b) {
        const ImuStatusTable::Board board = table.board(b);
        for (const ImuStatusRecord &r : board.imu) {
            temps += QLatin1Char(',') + QString::number(double(r.temp));
            times += QLatin1Char(',') + QString::number(uint32_t(r.time_ms));
        }
    }
    return temps + times;
}

bool HeatBoxLog::writeReading(const QDateTime &at, float temperature, const QString &setText,
                              const ImuStatusTable &table)
{
    if (!isOpen())
        return false;
    return writeText(at.toString(QStringLiteral("yyyy_MMdd HH:mm:ss")) + QLatin1Char(',') +
                     QString::number(double(temperature), 'g', 6) + QLatin1Char(',') + setText +
                     imuColumns(table) + QLatin1Char('\n'));
}

bool HeatBoxLog::writeTick(const QDateTime &at, uint32_t elapsedEstimate, const QString &current, const QString &set,
                           const QString &slope, int loop, const QString &target, const ImuStatusTable &table)
{
    if (!isOpen())
        return false;
    // Seven leading fields, so a tick row has 519 columns where a reading row has 515.
    const QStringList cols = {at.toString(QStringLiteral("yyyy_MMdd HH:mm:ss")), QString::number(elapsedEstimate),
                              current, set, slope, QString::number(loop), target};
    return writeText(cols.join(QLatin1Char(',')) + imuColumns(table) + QLatin1Char('\n'));
}

bool HeatBoxLog::writeText(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    return m_file->write(bytes) == bytes.size() && m_file->flush();
}
