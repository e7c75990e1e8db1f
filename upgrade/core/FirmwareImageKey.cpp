#include "FirmwareImageKey.h"

#include "AppSettings.h"

#include <QFileInfo>
#include <QSettings>

#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char kEnvKey[] = "TARVOLIN_FIRMWARE_KEY";
const char kEnvKeyFile[] = "TARVOLIN_FIRMWARE_KEY_FILE";
const char kSettingsKey[] = "firmware_upload/key_file";

std::mutex g_mutex;
bool g_loaded = false;
FirmwareKeyResult g_key;

FirmwareKeyResult fail(const QString &message)
{
    FirmwareKeyResult r;
    r.error = message;
    return r;
}
} // namespace

FirmwareKeyResult parseFirmwareKeyHex(const QByteArray &text)
{
    QByteArray digits;
    digits.reserve(64);
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return fail(QStringLiteral("固件密钥格式错误：只能包含64个十六进制字符"));
        digits.append(c);
    }
    if (digits.size() != 64)
        return fail(QStringLiteral("固件密钥长度错误：需要64个十六进制字符（32字节）"));
    FirmwareKeyResult r;
    r.key = QByteArray::fromHex(digits);
    r.ok = r.key.size() == 32;
    if (!r.ok)
        return fail(QStringLiteral("固件密钥格式错误"));
    return r;
}

FirmwareKeyResult readFirmwareKeyFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return fail(QStringLiteral("无法读取固件密钥文件：%1").arg(path));
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("固件密钥文件不是普通文件：%1").arg(path));
    if (st.st_uid != ::getuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return fail(QStringLiteral("固件密钥文件权限不安全（只允许所有者读取，如0600）：%1").arg(path));
    if (st.st_size > 4096)
        return fail(QStringLiteral("固件密钥文件格式错误：%1").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法读取固件密钥文件：%1").arg(path));
    FirmwareKeyResult r = parseFirmwareKeyHex(f.readAll());
    if (!r.ok)
        r.error += QStringLiteral("：%1").arg(path);
    return r;
}

FirmwareKeyResult loadFirmwareImageKey(const QString &settingsFile)
{
    if (qEnvironmentVariableIsSet(kEnvKey))
        return parseFirmwareKeyHex(qgetenv(kEnvKey));
    if (qEnvironmentVariableIsSet(kEnvKeyFile))
        return readFirmwareKeyFile(QString::fromLocal8Bit(qgetenv(kEnvKeyFile)));
    // A settings object of its own: this may run in the link's thread.
    QSettings store(settingsFile.isEmpty() ? appSettingsFilePath() : settingsFile, QSettings::IniFormat);
    store.setIniCodec("UTF-8");
    const QString path = store.value(QLatin1String(kSettingsKey)).toString();
    if (path.isEmpty())
        return fail(QStringLiteral("未配置固件密钥：请在配置文件中设置 firmware_upload/key_file（密钥文件，权限0600）"));
    return readFirmwareKeyFile(path);
}

FirmwareKeyResult firmwareImageKey()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_loaded) {
        g_key = loadFirmwareImageKey();
        g_loaded = true;
    }
    return g_key;
}

void resetFirmwareImageKey()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_loaded = false;
    g_key = FirmwareKeyResult();
}
