// The administrator password of the station: six decimal digits, kept only as
// a salted PBKDF2-SHA256 hash in the settings file under "admin/password_hash"
// ("pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>"). There is no built-in
// or default password: until one is set (the program's --set-admin-password
// option), every check fails and isSet() tells the caller why.
#pragma once
#include <QString>

class QSettings;

namespace AdminPassword {
extern const char *const SettingsKey; // "admin/password_hash"

// Six characters '0' to '9'.
bool isValidForm(const QString &password);
// A hash is stored in settings (appSettings() when null).
bool isSet(QSettings *settings = nullptr);
// Stores a new salted hash of password; false (nothing stored) when its form
// is not six digits or the salt cannot be drawn.
bool store(const QString &password, QSettings *settings = nullptr);
// True when a hash is stored and password matches it; the comparison of the
// hashes takes the same time wherever they differ.
bool matches(const QString &password, QSettings *settings = nullptr);
} // namespace AdminPassword
