/*
 * Gathers the upload settings, the password and the station id into one FtpConfig. fromSettings
 * returns a config even when something is missing; complete() tells whether it can be used, and
 * why names the first gap found.
 */
#include "FtpConfig.h"

#include "AppSettings.h"
#include "MachineIdentity.h"

#include <QFile>
#include <QSettings>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FtpConfigKeys {
const char *const Host = "ftp/host";
const char *const Port = "ftp/port";
const char *const User = "ftp/user";
const char *const PasswordFile = "ftp/password_file";
const char *const PasswordEnv = "TARVOLIN_FTP_PASSWORD";
} // namespace FtpConfigKeys

namespace {
constexpr qint64 kPasswordFileCap = 1024;

// The first line of the file, when it is a regular file of this user that
// nobody else may read or write.
bool readPasswordFile(const QString &path, QString &password, QString *why)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW refuses a path whose last part is a link, and O_NONBLOCK keeps the open from
    // hanging on a FIFO before the type check below can reject it.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (why)
            *why = QStringLiteral("FTP password file cannot be opened: ") + path;
        return false;
    }
    struct stat st {};
    // Checks the open descriptor, not the path, so the file examined is the one read even if the
    // path is replaced meanwhile. Any group or other bit refuses it: 0640 fails, 0600 and 0400
    // pass.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(fd);
        if (why)
            *why = QStringLiteral("FTP password file must be a regular file of this user, mode 0600: ") + path;
        return false;
    }
    QByteArray content;
    char buffer[256];
    while (content.size() < kPasswordFileCap) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        content.append(buffer, int(got));
    }
    ::close(fd);
    // "abc\r\n" gives "abc"; a file without a newline is taken whole. An empty first line returns
    // false and leaves why untouched.
    const int end = content.indexOf('\n');
    QByteArray line = end >= 0 ? content.left(end) : content;
    if (line.endsWith('\r'))
        line.chop(1);
    password = QString::fromUtf8(line);
    content.fill('\0');
    line.fill('\0');
    return !password.isEmpty();
}
} // namespace

// Dropping '/' and '.' keeps the id a single folder name that cannot climb out with "..": "4C-00
// 1/2" becomes "4C-0012". The result may be empty, which complete() rejects.
QString FtpConfig::localStationId()
{
    QString id = getBaseboardUuid();
    if (id.isEmpty())
        id = getMachineId();
    QString safe;
    for (QChar c : id)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('-') || c == QLatin1Char('_'))
            safe += c;
    return safe;
}

FtpConfig FtpConfig::fromSettings(const QString &logRoot, QSettings *settings, QString *why)
{
    QSettings *s = settings ? settings : appSettings();
    FtpConfig c;
    c.logRoot = logRoot;
    c.host = s->value(QLatin1String(FtpConfigKeys::Host)).toString().trimmed();
    const int port = s->value(QLatin1String(FtpConfigKeys::Port), 2122).toInt();
    // Text that is no number reads as 0, so it falls back to 2122 just as 70000 does.
    c.port = port > 0 && port < 65536 ? port : 2122;
    c.user = s->value(QLatin1String(FtpConfigKeys::User), QStringLiteral("Kelimo")).toString();
    c.stationId = localStationId();

    QString fileWhy;
    const QString file = s->value(QLatin1String(FtpConfigKeys::PasswordFile)).toString();
    if (!file.isEmpty())
        readPasswordFile(file, c.password, &fileWhy);
    // The variable also steps in when the file was refused. That refusal is then not reported:
    // fileWhy reaches why only if the password is still empty.
    if (c.password.isEmpty())
        c.password = qEnvironmentVariable(FtpConfigKeys::PasswordEnv);

    if (why) {
        if (c.host.isEmpty())
            *why = QStringLiteral("no FTP host set (\"ftp/host\")");
        else if (c.password.isEmpty())
            *why = !fileWhy.isEmpty() ? fileWhy
                                      : QStringLiteral("no FTP password set (\"ftp/password_file\" or TARVOLIN_FTP_PASSWORD)");
        else if (c.stationId.isEmpty())
            *why = QStringLiteral("no board UUID and no machine id: no remote folder name");
        else
            why->clear();
    }
    return c;
}
