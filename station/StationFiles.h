// File helpers of the station page.
#pragma once
#include <QDateTime>
#include <QFile>
#include <QString>
#include <memory>

// Makes the folder with every missing parent; true when it exists afterwards.
bool ensureFolder(const QString &path);
// Creates the file empty when missing, leaves an existing one unchanged; true
// when it exists afterwards.
bool ensureFile(const QString &path);
// A dated log: "<dayFolder>/T<yyyy_MMdd_HHmm_ss>.txt" opened for append with
// its header written and flushed. Null when the folder, the file or the header
// cannot be made.
std::unique_ptr<QFile> openDatedLog(const QString &dayFolder, const QDateTime &now, const QString &header);
