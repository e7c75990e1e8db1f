// File helpers of the station page.
#pragma once
#include <QString>

// Makes the folder with every missing parent; true when it exists afterwards.
bool ensureFolder(const QString &path);
// Creates the file empty when missing, leaves an existing one unchanged; true
// when it exists afterwards.
bool ensureFile(const QString &path);
