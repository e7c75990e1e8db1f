#include "FirmwareImage.h"

#include "Crc.h"
#include "FirmwareCipher.h"
#include "FirmwareImageKey.h"

#include <QDebug>
#include <QDir>
#include <QFileDevice>
#include <QIODevice>

#include <cerrno>
#include <cstring>

QString firmwareFamily(uint8_t byte5, uint8_t byte6)
{
    switch (byte6) {
    case 2: return QStringLiteral("G");
    case 1: return QStringLiteral("H");
    case 4:
    case 10: return QStringLiteral("S");
    case 0:
        if (byte5 == 0x82)
            return QStringLiteral("A");
        if (byte5 == 0x92)
            return QStringLiteral("ATU");
        return QString();
    default: return QString();
    }
}

int systemErrorOf(const QFileDevice &device)
{
    switch (device.error()) {
    case QFileDevice::NoError: return 0;
    case QFileDevice::OpenError: return ENOENT;
    case QFileDevice::PermissionsError: return EACCES;
    case QFileDevice::ResourceError: return ENOSPC;
    default: return EIO;
    }
}

namespace {
int errorOf(const QIODevice &d)
{
    if (auto *f = qobject_cast<const QFileDevice *>(&d)) {
        const int e = systemErrorOf(*f);
        return e ? e : EIO;
    }
    return EIO;
}

CipherRun failed(const QString &what, const QIODevice &d)
{
    CipherRun r;
    r.systemError = errorOf(d);
    r.error = what + d.errorString();
    return r;
}
} // namespace

CipherRun cipherDevice(QIODevice &src, QIODevice &dst, const QByteArray &key, bool encrypt)
{
    CipherRun run;
    if (key.size() != int(kAesKeySize)) {
        run.error = QStringLiteral("固件密钥无效");
        return run;
    }
    AesEcb aes(reinterpret_cast<const uint8_t *>(key.constData()), encrypt);
    if (!aes.isValid()) {
        run.error = QStringLiteral("加解密初始化失败");
        return run;
    }
    // Whole blocks at a time; only the last one may be short.
    constexpr qint64 kChunk = 4096;
    uint8_t in[kChunk];
    uint8_t out[kChunk];
    for (;;) {
        qint64 got = 0;
        while (got < kChunk) {
            const qint64 n = src.read(reinterpret_cast<char *>(in) + got, kChunk - got);
            if (n < 0)
                return failed(QStringLiteral("读取文件失败："), src);
            if (n == 0)
                break;
            got += n;
        }
        if (got == 0)
            break;
        const qint64 whole = (got + 15) / 16 * 16;
        std::memset(in + got, kBlockFill, size_t(whole - got));
        if (!aes.process(in, size_t(whole), out)) {
            run.error = QStringLiteral("加解密失败");
            return run;
        }
        if (dst.write(reinterpret_cast<const char *>(out), whole) != whole)
            return failed(QStringLiteral("写入文件失败："), dst);
        run.written += whole;
        if (got < kChunk)
            break;
    }
    if (auto *f = qobject_cast<QFileDevice *>(&dst)) {
        if (!f->flush())
            return failed(QStringLiteral("写入文件失败："), dst);
    }
    run.ok = true;
    return run;
}

uint32_t paddedImageCrc(QIODevice &image, uint32_t length, uint32_t fillLimit, int *readError, uint32_t *imageBytes)
{
    if (readError)
        *readError = 0;
    if (imageBytes)
        *imageBytes = 0;
    uint32_t crc = 0;
    uint32_t taken = 0;
    if (!image.seek(0)) {
        if (readError)
            *readError = errorOf(image);
        return crc;
    }
    uint8_t buf[4096];
    while (taken < length) {
        const qint64 want = qMin<qint64>(sizeof buf, qint64(length - taken));
        const qint64 n = image.read(reinterpret_cast<char *>(buf), want);
        if (n < 0 && readError)
            *readError = errorOf(image);
        if (n <= 0)
            return crc;
        crc = crc32UpdateInitLast(buf, uint32_t(n), crc);
        taken += uint32_t(n);
        if (imageBytes)
            *imageBytes = taken;
    }
    std::memset(buf, 0xFF, sizeof buf);
    while (taken < fillLimit) {
        const uint32_t n = qMin<uint32_t>(sizeof buf, fillLimit - taken);
        crc = crc32UpdateInitLast(buf, n, crc);
        taken += n;
    }
    return crc;
}

bool ScratchFile::open()
{
    remove();
    m_error.clear();
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarvolin-scratch-XXXXXX"));
    if (!m_dir->isValid()) {
        m_error = m_dir->errorString();
        m_dir.reset();
        return false;
    }
    m_file.setFileName(m_dir->filePath(m_name));
    // A new name in a new folder: nothing older can be there.
    return m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly);
}

void ScratchFile::remove()
{
    if (m_file.isOpen())
        m_file.close();
    if (m_dir) {
        m_dir->remove();
        m_dir.reset();
    }
}

CipherRun decryptFirmwareFile(QIODevice &src, ScratchFile &target, const QByteArray &key)
{
    if (!src.seek(0))
        return failed(QStringLiteral("读取文件失败："), src);
    if (!target.open()) {
        CipherRun run = failed(QStringLiteral("无法创建临时文件："), target.file());
        run.error = QStringLiteral("无法创建临时文件：") + target.errorString();
        return run;
    }
    CipherRun run = cipherDevice(src, target.file(), key, false);
    qDebug() << "file " << target.file().size();
    return run;
}

ImageCrcRun decryptedImageCrc(QIODevice &encrypted, const QString &scratchName, uint32_t length, uint32_t fillLimit)
{
    ImageCrcRun run;
    const FirmwareKeyResult key = firmwareImageKey();
    if (!key.ok) {
        run.failure = ImageCrcRun::NoKey;
        run.error = key.error;
        return run;
    }
    if (length == 0 || encrypted.size() == 0) {
        run.failure = ImageCrcRun::Empty;
        run.error = QStringLiteral("固件文件为空");
        return run;
    }
    ScratchFile copy(scratchName);
    const CipherRun plain = decryptFirmwareFile(encrypted, copy, key.key);
    if (!plain.ok) {
        run.failure = ImageCrcRun::Decrypt;
        run.error = plain.error;
        run.systemError = plain.systemError;
        return run;
    }
    int readError = 0;
    uint32_t taken = 0;
    run.crc = paddedImageCrc(copy.file(), length, fillLimit, &readError, &taken);
    if (readError || taken < length) {
        run.failure = ImageCrcRun::Read;
        run.systemError = readError ? readError : EIO;
        run.error = QStringLiteral("解密后的固件不完整：读到%1字节，应为%2字节").arg(taken).arg(length);
        run.crc = 0;
    }
    return run;
}
