// The process-wide settings file "Config/TarvolinConfig.ini" beside the program.
#pragma once
#include <QString>

class QSettings;

// The settings object of the whole process: made at the first call (creating
// the "Config" folder and an empty file if needed), never deleted, never null.
QSettings *appSettings();

// Path of that file. Other threads open their own QSettings on it instead of
// sharing the GUI thread's object.
QString appSettingsFilePath();

// The first-call steps on a given program folder; appSettings() uses it with
// the application's folder. Returns a new object owned by the caller.
QSettings *openSettingsIn(const QString &programDir);
