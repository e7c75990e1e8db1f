// The image key: 32 bytes, a setting of the installation, never part of the
// program or its repository, never logged or shown.
//
// Sources, first found wins:
//   1. environment TARVOLIN_FIRMWARE_KEY: 64 hex digits;
//   2. environment TARVOLIN_FIRMWARE_KEY_FILE: path of a key file;
//   3. settings key "firmware_upload/key_file": path of a key file.
// A key file holds the 64 hex digits (blanks and line ends ignored) and must be
// a regular file of the current user that nobody else may read or write
// (mode 0600 or 0400).
#pragma once
#include <QByteArray>
#include <QString>

struct FirmwareKeyResult {
    bool ok = false;
    QByteArray key;  // 32 bytes when ok
    QString error;   // operator message when not ok; never carries key bytes
};

// Reads the key from the sources above. settingsFile: the INI file to look in
// for the key file entry (empty: appSettingsFilePath()).
FirmwareKeyResult loadFirmwareImageKey(const QString &settingsFile = QString());
// Parses a key file as described; error texts name the file, not its contents.
FirmwareKeyResult readFirmwareKeyFile(const QString &path);
// Parses 64 hex digits (blanks ignored).
FirmwareKeyResult parseFirmwareKeyHex(const QByteArray &text);

// The process-wide key, read once at the first call (thread-safe). A failed
// read is kept too, so every user refuses with the same message.
FirmwareKeyResult firmwareImageKey();
// Forgets the cached key so that the next firmwareImageKey() reads it again
// (after the operator installed a key file).
void resetFirmwareImageKey();
