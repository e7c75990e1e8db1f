// Where and as whom the station's logs are uploaded: settings of the
// installation. "ftp/host" (no default: nothing is sent without it),
// "ftp/port" (2122), "ftp/user" ("Kelimo"). The password is never kept in the
// settings file: it is read from the file named by "ftp/password_file", which
// must be a regular file readable by its owner only, or else from the
// environment variable TARVOLIN_FTP_PASSWORD. It is never logged.
#pragma once
#include <QString>

class QSettings;

struct FtpConfig {
    QString host;
    int port = 2122;
    QString user = QStringLiteral("Kelimo");
    QString password;
    QString logRoot;   // the local log folder, ".../log"
    QString stationId; // the remote folder below "log/"

    bool complete() const { return !host.isEmpty() && !password.isEmpty() && !stationId.isEmpty(); }
    // Reads the settings (appSettings() when null), the password and the
    // station id. why, when given, says what is missing or refused, without
    // any secret in it.
    static FtpConfig fromSettings(const QString &logRoot, QSettings *settings = nullptr, QString *why = nullptr);
    // The board UUID, or the machine id where that is empty; only letters,
    // digits, '-' and '_' are kept, as it names a remote folder.
    static QString localStationId();
};

namespace FtpConfigKeys {
extern const char *const Host;         // "ftp/host"
extern const char *const Port;         // "ftp/port"
extern const char *const User;         // "ftp/user"
extern const char *const PasswordFile; // "ftp/password_file"
extern const char *const PasswordEnv;  // "TARVOLIN_FTP_PASSWORD"
} // namespace FtpConfigKeys
