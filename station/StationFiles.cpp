#include "StationFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool ensureFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        return true;
    return QDir().mkpath(path);
}

bool ensureFile(const QString &path)
{
    if (QFileInfo::exists(path))
        return true;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.close();
    return true;
}
