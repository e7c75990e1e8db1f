/*
 * Lists the local log files due for upload, each with its remote place and the name for its
 * renamed local copy; nothing on disk is changed here. collect checks the root, then walk descends
 * through the folders and filters each file with accepted and isToday. The new name contains
 * "upload", which accepted refuses, so a file once renamed is not listed again.
 */
#include "FtpWalk.h"

#include <QDir>
#include <QFileInfo>

namespace {
bool hasChinese(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5)
            return true;
    return false;
}

// root stays the same through the recursion while folder changes, so relative paths always start
// at the log folder.
void walk(const QString &root, const QString &folder, const QString &stationId, const QDate &today,
          QVector<FtpUploadItem> &out, QStringList *skipped)
{
    QDir dir(folder);
    // NoSymLinks: a link (to a file or a folder) is neither sent nor entered.
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks
                                                        | QDir::Hidden | QDir::System,
                                                    QDir::Name);
    const QString todayText = today.toString(QStringLiteral("yyyy_MMdd"));
    for (const QFileInfo &e : entries) {
        if (e.isSymLink())
            continue;
        if (e.isDir()) {
            walk(root, e.absoluteFilePath(), stationId, today, out, skipped);
            continue;
        }
        if (!e.isFile())
            continue;
        const QString relative = QDir(root).relativeFilePath(e.absoluteFilePath());
        if (!FtpWalk::accepted(relative))
            continue;
        // Tested after accepted, so skipped gets a line only for files that would otherwise be
        // sent, one per file.
        if (FtpWalk::isToday(relative, today)) {
            if (skipped)
                *skipped << QStringLiteral("today's log don't upload ") + todayText;
            continue;
        }
        const QStringList parts = relative.split(QLatin1Char('/'));
        FtpUploadItem item;
        item.localPath = e.absoluteFilePath();
        item.relative = relative;
        // accepted guarantees two slashes, so parts[0] and parts[1] exist. For station S,
        // "A/2024_0105/x.dat" goes to "log/S/A/2024_0105/". The three-argument arg() fills all
        // markers in one pass, so a '%' in a folder name does no harm.
        item.remoteDir = QStringLiteral("log/%1/%2/%3/").arg(stationId, parts[0], parts[1]);
        item.remoteFile = QStringLiteral("log/%1/").arg(stationId) + relative;
        item.renamedPath = e.absolutePath() + QLatin1Char('/') + FtpWalk::renamedName(e.fileName());
        out << item;
    }
}
} // namespace

bool FtpWalk::accepted(const QString &relative)
{
    const QString name = relative.section(QLatin1Char('/'), -1);
    if (name.contains(QLatin1String("upload")))
        return false;
    if (relative.contains(QLatin1String("log_rawimu")))
        return false;
    if (!name.contains(QLatin1String(".dat")) && !name.contains(QLatin1String(".txt")))
        return false;
    if (hasChinese(relative))
        return false;
    // Exactly two folders deep: "a/b/c.txt" passes, "a/c.txt" and "a/b/c/d.txt" do not.
    return relative.count(QLatin1Char('/')) == 2;
}

// Looks at the folders only, and for the date anywhere in them: on 5 January 2024
// "A/2024_0105_run/x.dat" counts as today's, while a date in the file name does not.
bool FtpWalk::isToday(const QString &relative, const QDate &today)
{
    const QString folders = relative.section(QLatin1Char('/'), 0, -2);
    return folders.contains(today.toString(QStringLiteral("yyyy_MMdd")));
}

QString FtpWalk::renamedName(const QString &name)
{
    if (name.contains(QLatin1String(".txt")))
        return name.left(name.indexOf(QLatin1String(".txt"))) + QStringLiteral("_upload.txt");
    return name.left(name.indexOf(QLatin1String(".dat"))) + QStringLiteral("_upload.dat");
}

QVector<FtpUploadItem> FtpWalk::collect(const QString &logRoot, const QString &stationId, const QDate &today,
                                       QStringList *skippedLines)
{
    QVector<FtpUploadItem> out;
    const QFileInfo root(logRoot);
    // A root that is missing, is no folder or is a link gives an empty list, with no line in
    // skippedLines.
    if (!root.isDir() || root.isSymLink())
        return out;
    walk(root.absoluteFilePath(), root.absoluteFilePath(), stationId, today, out, skippedLines);
    return out;
}
