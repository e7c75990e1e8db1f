/*
 * Appends result lines to a CSV file chosen by the day, opening and closing it for each line, so
 * no handle stays open between two results and a new day starts a new file.
 */
#include "FactoryResultLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

FactoryResultLog::FactoryResultLog(const QString &folder, const QString &prefix, const QString &header)
    : m_folder(folder), m_prefix(prefix), m_header(header)
{
}

QString FactoryResultLog::pathFor(const QDate &day) const
{
    return m_folder + QLatin1Char('/') + m_prefix + day.toString(QStringLiteral("yyyy_MMdd")) + QStringLiteral(".csv");
}

bool FactoryResultLog::append(const QString &line, const QDate &day, QString *error)
{
    if (!QDir().mkpath(m_folder)) {
        if (error)
            *error = QStringLiteral("无法创建日志文件夹：") + m_folder;
        return false;
    }
    QFile file(pathFor(day));
    // Tested before open(), which creates a missing file. An existing but empty file also counts
    // as fresh, so it still gets its header.
    const bool fresh = !file.exists() || QFileInfo(file).size() == 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (error)
            *error = QStringLiteral("无法写入日志文件：") + file.fileName() + QLatin1Char('\n') + file.errorString();
        return false;
    }
    QByteArray bytes;
    if (fresh)
        bytes += m_header.toUtf8() + '\n';
    bytes += line.toUtf8() + '\n';
    // flush() hands the bytes to the system while a failure can still be reported to the caller;
    // close() returns nothing.
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!ok && error)
        *error = QStringLiteral("写入日志文件失败：") + file.fileName() + QLatin1Char('\n') + file.errorString();
    return ok;
}

QString FactoryResultLog::field(QString text)
{
    // A comma or a line end would move every later column.
    for (QChar &c : text)
        if (c == QLatin1Char(',') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    // Each replacement is one character for one, so the length stays the same.
    return text;
}
