/*
 * Keeps a six-digit password in the settings as a salted PBKDF2-HMAC-SHA256 hash, never as plain
 * text. One settings value holds scheme, iteration count, salt and hash, joined by "$", the last
 * two in hex. Storing draws a new random salt and writes that value; matching parses it, derives a
 * hash from the typed text with the stored salt and count, and compares the two. A null settings
 * pointer means the application's own settings.
 */
#include "AdminPassword.h"
#include "AppSettings.h"

#include <QByteArray>
#include <QSettings>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace AdminPassword {
const char *const SettingsKey = "admin/password_hash";
}

namespace {
// Six digits are few: each guess has to cost, so a copied settings file cannot
// be searched in a moment.
constexpr int kIterations = 200000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Bounds the count read from the settings, so a damaged value cannot keep a match computing almost
// without end.
constexpr int kMaxIterations = 10000000;

QSettings *orApp(QSettings *s)
{
    return s ? s : appSettings();
}

bool derive(const QByteArray &password, const QByteArray &salt, int iterations, QByteArray &out)
{
    // Sized first, because OpenSSL writes kHashBytes straight into the buffer.
    out.resize(kHashBytes);
    return PKCS5_PBKDF2_HMAC(password.constData(), password.size(),
                             reinterpret_cast<const unsigned char *>(salt.constData()), salt.size(), iterations,
                             EVP_sha256(), kHashBytes, reinterpret_cast<unsigned char *>(out.data())) == 1;
}

struct StoredHash {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// On false, h may be partly filled and must not be used.
bool parse(const QString &text, StoredHash &h)
{
    const QStringList parts = text.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    h.iterations = parts[1].toInt(&ok);
    if (!ok || h.iterations < 1 || h.iterations > kMaxIterations)
        return false;
    h.salt = QByteArray::fromHex(parts[2].toLatin1());
    h.hash = QByteArray::fromHex(parts[3].toLatin1());
    // fromHex skips characters that are not hex, so damage shows up as a wrong length: 64 digits
    // must give 32 bytes.
    return !h.salt.isEmpty() && h.hash.size() == kHashBytes;
}
} // namespace

bool AdminPassword::isValidForm(const QString &password)
{
    if (password.size() != 6)
        return false;
    // Only ASCII digits pass, so toLatin1 in store and toUtf8 in matches yield the same bytes.
    for (QChar c : password)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool AdminPassword::isSet(QSettings *settings)
{
    StoredHash h;
    return parse(orApp(settings)->value(QLatin1String(SettingsKey)).toString(), h);
}

bool AdminPassword::store(const QString &password, QSettings *settings)
{
    if (!isValidForm(password))
        return false;
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
        return false;
    QByteArray hash;
    if (!derive(password.toLatin1(), salt, kIterations, hash))
        return false;
    QSettings *s = orApp(settings);
    s->setValue(QLatin1String(SettingsKey), QStringLiteral("pbkdf2-sha256$%1$%2$%3")
                                                .arg(kIterations)
                                                .arg(QString::fromLatin1(salt.toHex()),
                                                     QString::fromLatin1(hash.toHex())));
    // Writes now, so that status() also reports a failed write.
    s->sync();
    return s->status() == QSettings::NoError;
}

bool AdminPassword::matches(const QString &password, QSettings *settings)
{
    StoredHash h;
    if (!parse(orApp(settings)->value(QLatin1String(SettingsKey)).toString(), h))
        return false;
    // Any text is hashed, so a wrong form costs as much as a wrong password.
    QByteArray typed;
    if (!derive(password.toUtf8(), h.salt, h.iterations, typed))
        return false;
    // Compares in constant time; both sides hold kHashBytes, ensured by derive and parse.
    const bool same = CRYPTO_memcmp(typed.constData(), h.hash.constData(), size_t(kHashBytes)) == 0;
    OPENSSL_cleanse(typed.data(), size_t(typed.size()));
    return same && isValidForm(password);
}
