/*
 * Creates folders, empty files and time-stamped text logs, and reports failure through the return
 * value.
 */
#include "StationFiles.h"

#include <QDebug>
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
    // An open with WriteOnly alone truncates, so an existing path must return before it.
    if (QFileInfo::exists(path))
        return true;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.close();
    return true;
}

std::unique_ptr<QFile> openDatedLog(const QString &dayFolder, const QDateTime &now, const QString &header)
{
    if (!ensureFolder(dayFolder)) {
        qDebug() << "Open file failed.";
        return nullptr;
    }
    // The name resolves to whole seconds; a second log opened within the same second appends to
    // the first one's file.
    auto file = std::make_unique<QFile>(dayFolder + QStringLiteral("/T") +
                                        now.toString(QStringLiteral("yyyy_MMdd_HHmm_ss")) + QStringLiteral(".txt"));
    if (!file->open(QIODevice::ReadWrite | QIODevice::Append)) {
        qDebug() << "Open file failed.";
        return nullptr;
    }
    const QByteArray bytes = header.toUtf8();
    if (file->write(bytes) != bytes.size() || !file->flush())
        return nullptr;
    return file;
}
