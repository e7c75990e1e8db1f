// Which station log files go to the log server and under which names. Plain
// rules over the log folder ("./log/"), no network:
// - only regular files, found without following symbolic links;
// - tested by R, the path below the log folder, and the file's own name: the
//   name must not contain "upload" (already sent) and must contain ".txt" or
//   ".dat"; R must not contain "log_rawimu" nor a character from U+4E00 to
//   U+9FA5, and must lie exactly two folders deep (kind/day/name);
// - a file whose day folder or kind folder carries today's date
//   ("yyyy_MMdd") is still being written and waits;
// - the remote file is "log/<station id>/" + R, its folder "log/<station id>/"
//   + kind + "/" + day + "/";
// - once dealt with, the file is renamed in its own folder: its name before
//   the first ".txt" + "_upload.txt" (or before the first ".dat" +
//   "_upload.dat").
#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

struct FtpUploadItem {
    QString localPath;   // absolute
    QString relative;    // R
    QString remoteDir;   // "log/<id>/<kind>/<day>/"
    QString remoteFile;  // "log/<id>/" + R
    QString renamedPath; // absolute, in the same folder
};

namespace FtpWalk {
// The rules above on R alone (the name is R's last part); false when skipped.
bool accepted(const QString &relative);
// True when R's folders carry today.
bool isToday(const QString &relative, const QDate &today);
// The new name of a dealt-with file name ("T1.txt" → "T1_upload.txt").
QString renamedName(const QString &name);
// The files to send below logRoot, depth first in name order. A file of today
// is left out with the line "today's log don't upload <today>" in skippedLines.
QVector<FtpUploadItem> collect(const QString &logRoot, const QString &stationId, const QDate &today,
                               QStringList *skippedLines = nullptr);
} // namespace FtpWalk
