// The image cipher against the FIPS-197 vectors, the image key setting, the
// family bytes, the padded image CRC and the bootloader frame builders.
#include "BootFrames.h"
#include "Crc.h"
#include "FirmwareCipher.h"
#include "FirmwareImage.h"
#include "FirmwareImageKey.h"
#include "TestPattern.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
// The 32 key bytes 00 to 1F of the standard's AES-256 example. The key tests use it too, since a
// wrong or missing byte is easy to spot in it.
const QByteArray kFipsKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// The bytes depend only on size and seed, so two calls with the same arguments give equal data.
// Some tests rely on this and build the same image twice.
QByteArray pattern(int size, uint32_t seed = 7)
{
    return lcgPattern(size, seed);
}

// Runs the device cipher from memory to memory. A failure comes back as the text "failed", whose 6
// bytes cannot be taken for a result, as cipher output is a multiple of 16 bytes long.
QByteArray cipher(const QByteArray &in, const QByteArray &key, bool encrypt)
{
    QBuffer src, dst;
    // The data has to be set before the buffer is opened: QBuffer ignores setData() on an open
    // buffer.
    src.setData(in);
    src.open(QIODevice::ReadOnly);
    dst.open(QIODevice::WriteOnly);
    const CipherRun r = cipherDevice(src, dst, key, encrypt);
    return r.ok ? dst.data() : QByteArray("failed");
}

// Writes the key text under a fixed name, so a second call for the same folder replaces the first
// file. The mode is octal, as for chmod.
QString writeKeyFile(const QTemporaryDir &dir, const QByteArray &text, int mode)
{
    const QString path = dir.filePath(QStringLiteral("image.key"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    f.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    return path;
}
} // namespace

// These tests call the building blocks directly, without a link or a simulated device. Expected
// values come from published vectors or are written out byte by byte, so an error made in both
// directions, such as in encrypting and decrypting, cannot cancel itself out.
class TestUpgradeImage : public QObject
{
    Q_OBJECT
private slots:
    void aesVectors_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("encrypted");
        // FIPS-197 appendix C.3.
        QTest::newRow("C.3") << kFipsKey << QByteArray::fromHex("00112233445566778899aabbccddeeff")
                             << QByteArray::fromHex("8ea2b7ca516745bfeafc49904b496089");
        // SP 800-38A F.1.5, ECB-AES256 block 1.
        QTest::newRow("F.1.5")
            << QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4")
            << QByteArray::fromHex("6bc1bee22e409f96e93d7e117393172a")
            << QByteArray::fromHex("f3eed1bdb5d2a03c064b5a7e3db181f8");
    }
    void aesVectors()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, encrypted);
        uint8_t schedule[kAesScheduleSize];
        // One schedule serves both directions: decryption below uses the same expanded key and
        // needs no expansion of its own.
        aesKeyExpansion(reinterpret_cast<const uint8_t *>(key.constData()), schedule);
        uint8_t out[16];
        QVERIFY(aesEncryptBlock(reinterpret_cast<const uint8_t *>(plain.constData()), schedule, out));
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 16), encrypted);
        QVERIFY(aesDecryptBlock(reinterpret_cast<const uint8_t *>(encrypted.constData()), schedule, out));
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 16), plain);
    }

    void keyExpansion()
    {
        // FIPS-197 A.3: the last word w[59] and w[8] of the expansion.
        const QByteArray key =
            QByteArray::fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
        uint8_t s[kAesScheduleSize];
        aesKeyExpansion(reinterpret_cast<const uint8_t *>(key.constData()), s);
        // Words are 4 bytes, so w[8] starts at byte 32 and w[59] at byte 236, ending the schedule
        // at 240 bytes. w[0] to w[7] are the key itself, so w[8] is the first computed word.
        QCOMPARE(QByteArray(reinterpret_cast<char *>(s) + 32, 4), QByteArray::fromHex("9ba35411"));
        QCOMPARE(QByteArray(reinterpret_cast<char *>(s) + 236, 4), QByteArray::fromHex("706c631e"));
    }

    void fileCipher_data()
    {
        QTest::addColumn<int>("size");
        // The size is rounded up to the next multiple of 16, for example 17 to 32 and 5000 to
        // 5008. An exact multiple gains nothing, and an empty input stays empty.
        QTest::addColumn<int>("encryptedSize");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("1") << 1 << 16;
        QTest::newRow("16") << 16 << 16;
        QTest::newRow("17") << 17 << 32;
        QTest::newRow("32") << 32 << 32;
        // One byte short of a round size, so a single fill byte completes the last block.
        QTest::newRow("4095") << 4095 << 4096;
        QTest::newRow("5000") << 5000 << 5008;
    }
    void fileCipher()
    {
        QFETCH(int, size);
        QFETCH(int, encryptedSize);
        const QByteArray plain = pattern(size);
        const QByteArray enc = cipher(plain, kFipsKey, true);
        QCOMPARE(enc.size(), encryptedSize);
        const QByteArray back = cipher(enc, kFipsKey, false);
        QCOMPARE(back.left(size), plain);
        // The completing bytes of a short last block.
        QCOMPARE(back.mid(size), QByteArray(encryptedSize - size, char(kBlockFill)));
        // Block by block: each 16 bytes encrypt on their own (no chaining).
        if (size >= 32)
            QCOMPARE(cipher(plain.mid(16, 16), kFipsKey, true), enc.mid(16, 16));
    }

    void cipherReportsFailures()
    {
        QBuffer src;
        src.setData(pattern(64));
        src.open(QIODevice::ReadOnly);
        QBuffer readOnly;
        readOnly.open(QIODevice::ReadOnly);
        // A buffer opened only for reading refuses the write, so this is the failure on the output
        // side. The message begins with the operation that failed, which is how the two sides are
        // told apart.
        const CipherRun w = cipherDevice(src, readOnly, kFipsKey, true);
        QVERIFY(!w.ok);
        QVERIFY(w.error.startsWith(QStringLiteral("写入文件失败")));

        QBuffer notOpen, dst;
        dst.open(QIODevice::WriteOnly);
        const CipherRun r = cipherDevice(notOpen, dst, kFipsKey, true);
        QVERIFY(!r.ok);
        QVERIFY(r.error.startsWith(QStringLiteral("读取文件失败")));

        // The first run has read from src, so it is rewound here. Source and target are then both
        // usable, and the 16-byte key is the only reason left to fail: the cipher takes 32 bytes.
        src.seek(0);
        QVERIFY(!cipherDevice(src, dst, QByteArray(16, 'k'), true).ok);

        // A device that fills up.
        QFile full(QStringLiteral("/dev/full"));
        // On Linux every write to this device fails with "no space left". Unbuffered mode makes
        // the error appear at the write itself and not at a later flush. Where the device cannot
        // be opened, this part is left out.
        if (full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            QBuffer big;
            big.setData(pattern(100000));
            big.open(QIODevice::ReadOnly);
            const CipherRun f = cipherDevice(big, full, kFipsKey, true);
            QVERIFY(!f.ok);
            QVERIFY(f.error.startsWith(QStringLiteral("写入文件失败")));
            // The system's error number must be passed on as well, so that a full disk can be told
            // from other write errors.
            QVERIFY(f.systemError != 0);
        }
    }

    // The second byte decides first: 2 gives G and 4 or 10 give S with each first byte tried here.
    // Only for 0 does the first byte choose, between A for 0x82 and ATU for 0x92. Thus 0x92 means
    // G beside a 2 but ATU beside a 0.
    void family_data()
    {
        QTest::addColumn<int>("b5");
        QTest::addColumn<int>("b6");
        QTest::addColumn<QString>("family");
        QTest::newRow("G") << 0x00 << 2 << "G";
        QTest::newRow("G any") << 0x92 << 2 << "G";
        QTest::newRow("H") << 0x10 << 1 << "H";
        QTest::newRow("A") << 0x82 << 0 << "A";
        QTest::newRow("ATU") << 0x92 << 0 << "ATU";
        QTest::newRow("S4") << 0x00 << 4 << "S";
        QTest::newRow("S10") << 0x55 << 10 << "S";
        // A pair that matches no family gives an empty name and not a nearest guess; 0x83 differs
        // from the A value in one bit only.
        QTest::newRow("0 other") << 0x83 << 0 << "";
        QTest::newRow("3") << 0x82 << 3 << "";
        QTest::newRow("255") << 0x82 << 255 << "";
    }
    void family()
    {
        QFETCH(int, b5);
        QFETCH(int, b6);
        QFETCH(QString, family);
        QCOMPARE(firmwareFamily(uint8_t(b5), uint8_t(b6)), family);
    }

    void paddedCrc_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<uint>("length");
        QTest::addColumn<uint>("fill");
        QTest::addColumn<uint>("crc");
        QByteArray sixteen;
        for (int i = 0; i < 16; ++i)
            sixteen.append(char(i));
        // This is the reflected CRC-32 with a start value of 0 and no final inversion. The common
        // variant, which inverts at both ends, gives 0xCBF43926 for the same text.
        QTest::newRow("check") << QByteArray("123456789") << 9u << 0u << 0x2DFD2D88u;
        // The fill is a total length to reach, not a number of bytes to add: with 9 bytes read and
        // a target of 9, nothing is appended.
        QTest::newRow("fill not above length") << QByteArray("123456789") << 9u << 9u << 0x2DFD2D88u;
        QTest::newRow("16 to 0x3C000") << sixteen << 16u << 0x3C000u << 0x252287B0u;
        // Here 48 fill bytes follow the 16 image bytes.
        QTest::newRow("16 to 64") << sixteen << 16u << 64u << 0xC10E9006u;
        // The fill bytes cannot be zeros: with a start value of 0, any number of zero bytes would
        // leave the CRC at 0.
        QTest::newRow("empty to 0x3C000") << QByteArray() << 0u << 0x3C000u << 0x98A99D9Fu;
        // A read that ends early stops the CRC there, with no fill.
        QTest::newRow("short image") << QByteArray("123456789") << 20u << 100u << 0x2DFD2D88u;
        QTest::newRow("nothing") << QByteArray() << 0u << 0u << 0u;
    }
    void paddedCrc()
    {
        QFETCH(QByteArray, image);
        QFETCH(uint, length);
        QFETCH(uint, fill);
        QFETCH(uint, crc);
        QBuffer b;
        b.setData(image);
        b.open(QIODevice::ReadOnly);
        // Starts at a value that is not a result, so the check for 0 below proves that the
        // function has written it. An image that ends early is not reported as a read error
        // either.
        int err = -1;
        QCOMPARE(paddedImageCrc(b, length, fill, &err), uint32_t(crc));
        QCOMPARE(err, 0);
    }

    void paddedCrcLargeImageGetsNoFill()
    {
        // The image is 100 bytes longer than the fill length. The difference between the two must
        // not be taken as an unsigned count here, as it would wrap to nearly 4 GB of fill. The
        // call also shows that the error pointer may be null.
        const QByteArray big = pattern(0x3C000 + 100);
        QBuffer b;
        b.setData(big);
        b.open(QIODevice::ReadOnly);
        const uint32_t expected = crc32Update(0, reinterpret_cast<const uint8_t *>(big.constData()), uint32_t(big.size()));
        QCOMPARE(paddedImageCrc(b, uint32_t(big.size()), 0x3C000, nullptr), expected);
    }

    void keySources()
    {
        QTemporaryDir dir;
        // Variables set outside the test would otherwise supply a key and hide the case in which
        // none is configured.
        qunsetenv("TARVOLIN_FIRMWARE_KEY");
        qunsetenv("TARVOLIN_FIRMWARE_KEY_FILE");
        const QString ini = dir.filePath(QStringLiteral("none.ini"));
        FirmwareKeyResult none = loadFirmwareImageKey(ini);
        QVERIFY(!none.ok);
        QVERIFY(none.error.contains(QStringLiteral("未配置固件密钥")));

        const QByteArray hex = kFipsKey.toHex();
        // The line end after the digits is there because editors and shell tools usually add one;
        // it must not count as part of the key.
        const QString good = writeKeyFile(dir, hex + "\n", 0600);
        {
            // The inner block ends the life of the QSettings object, which writes the file.
            // Without it the load below might still find no entry.
            QSettings s(ini, QSettings::IniFormat);
            s.setValue(QStringLiteral("firmware_upload/key_file"), good);
        }
        FirmwareKeyResult fromSettings = loadFirmwareImageKey(ini);
        QVERIFY(fromSettings.ok);
        QCOMPARE(fromSettings.key, kFipsKey);

        qputenv("TARVOLIN_FIRMWARE_KEY_FILE", QFile::encodeName(good));
        QCOMPARE(loadFirmwareImageKey(ini).key, kFipsKey);
        // Upper-case digits give the same key as lower-case ones.
        qputenv("TARVOLIN_FIRMWARE_KEY", hex.toUpper());
        QCOMPARE(loadFirmwareImageKey(ini).key, kFipsKey);
        // The key file named by the other variable is still valid, yet the load fails. A malformed
        // key in the environment is an error and does not lead on to the next source.
        qputenv("TARVOLIN_FIRMWARE_KEY", "0011");
        QVERIFY(!loadFirmwareImageKey(ini).ok);
        qunsetenv("TARVOLIN_FIRMWARE_KEY");
        qunsetenv("TARVOLIN_FIRMWARE_KEY_FILE");
    }

    void keyFileChecks_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ok");
        const QByteArray hex = kFipsKey.toHex();
        QTest::newRow("0600") << hex << 0600 << true;
        // White space between the digits and a break in the middle are allowed, and reading needs
        // no write permission for the owner.
        QTest::newRow("0400 spaced") << QByteArray("0001 0203 0405 0607 0809 0a0b 0c0d 0e0f\r\n"
                                                   "1011 1213 1415 1617 1819 1a1b 1c1d 1e1f\r\n")
                                     << 0400 << true;
        // The owner can open these files without trouble, so the refusal has to come from looking
        // at the mode bits.
        QTest::newRow("group readable") << hex << 0640 << false;
        QTest::newRow("world readable") << hex << 0644 << false;
        // 62 digits are 31 bytes and 66 digits are 33. Neither is filled up or cut to 32 bytes.
        QTest::newRow("short") << hex.left(62) << 0600 << false;
        QTest::newRow("long") << hex + "00" << 0600 << false;
        // The length is right but the characters are not. This needs its own check, because
        // QByteArray::fromHex() skips characters that are not hex digits and does not fail.
        QTest::newRow("not hex") << QByteArray(64, 'g') << 0600 << false;
    }
    void keyFileChecks()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, mode);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const FirmwareKeyResult r = readFirmwareKeyFile(writeKeyFile(dir, text, mode));
        QCOMPARE(r.ok, ok);
        if (ok) {
            QCOMPARE(r.key, kFipsKey);
        } else {
            QVERIFY(!r.error.isEmpty());
            // The message never carries the key.
            QVERIFY(!r.error.contains(QString::fromLatin1(kFipsKey.toHex().left(8))));
        }
        QVERIFY(!readFirmwareKeyFile(dir.filePath(QStringLiteral("missing.key"))).ok);
    }

    void sumFrames()
    {
        const QByteArray bl = BootFrames::blCommand(120, 1, 2, 3, 4, 5, 0x0102);
        QCOMPARE(bl.size(), 33);
        // After 55 AA come the 120 (0x78) and the payload length, 0x18 or 24 bytes for six 32-bit
        // words, low byte first. The words fill bytes 5 to 28 and the sum takes the last four.
        QCOMPARE(bl.left(5), QByteArray::fromHex("55aa781800"));
        QCOMPARE(bl.mid(5, 8), QByteArray::fromHex("0100000002000000"));
        QCOMPARE(bl.mid(25, 4), QByteArray::fromHex("02010000"));
        uint32_t sum = 0;
        for (int i = 0; i < 29; ++i)
            sum += uint8_t(bl[i]);
        QCOMPARE(uint32_t(uint8_t(bl[29]) | uint8_t(bl[30]) << 8 | uint8_t(bl[31]) << 16 | uint8_t(bl[32]) << 24), sum);

        const QByteArray uc = BootFrames::userConfig(120, 1.0f, -2, 7);
        // 1.0f is 00 00 80 3F, -2 is FE FF and 7 is a single byte, which makes the length 7. The
        // twelve bytes before the sum add up to 0x441, stored low byte first.
        QCOMPARE(uc, QByteArray::fromHex("55aa7807000000803ffeff0741040000"));
        const QByteArray uc41 = BootFrames::userConfig41(120, 0.0f, 0, 0);
        QCOMPARE(uc41.size(), 41);
        // The long form is the 16-byte frame followed by zeros. The padding lies behind the sum,
        // and neither the length field nor the sum includes it.
        QCOMPARE(uc41.left(16), BootFrames::userConfig(120, 0.0f, 0, 0));
        QCOMPARE(uc41.mid(16), QByteArray(25, '\0'));

        // Six values of 16 bits make a length of 12, so the sum begins at byte 17. Twenty zeros
        // then bring the frame to 41 bytes.
        const QByteArray pk = BootFrames::packedCommand(120, {1, 2, 3, 4, 5, 6});
        QCOMPARE(pk.size(), 41);
        QCOMPARE(pk.left(17), QByteArray::fromHex("55aa780c00010002000300040005000600"));
        QCOMPARE(pk.mid(17, 4), QByteArray::fromHex("98010000")); // 0x55+0xAA+0x78+0x0C+21
        QCOMPARE(pk.mid(21), QByteArray(20, '\0'));
    }

    void programPacketV1()
    {
        const QByteArray data = pattern(16);
        const QByteArray p = BootFrames::programPacketV1(16, reinterpret_cast<const uint8_t *>(data.constData()), 16);
        QCOMPARE(p.size(), 21);
        // The packet is 0x27, the running count, the data length, the data, a CRC-8 and a closing
        // 0x20. The count and the length are both 16 here; the 128-byte packets below tell them
        // apart.
        QCOMPARE(p.left(3), QByteArray::fromHex("271010"));
        QCOMPARE(p.mid(3, 16), data);
        // The CRC covers the data alone, so a damaged count or length byte does not change it.
        QCOMPARE(uint8_t(p[19]), crc8(reinterpret_cast<const uint8_t *>(data.constData()), 16));
        QCOMPARE(uint8_t(p[20]), uint8_t(0x20));
        // The running count wraps: 128, 256, 384 bytes.
        const QByteArray chunk = pattern(128);
        const auto *c = reinterpret_cast<const uint8_t *>(chunk.constData());
        QCOMPARE(uint8_t(BootFrames::programPacketV1(128, c, 128)[1]), uint8_t(0x80));
        // Only the low byte of the count is sent: 256 is 0x100 and leaves 0x00, and 384 is 0x180
        // and leaves 0x80, the same as for 128.
        QCOMPARE(uint8_t(BootFrames::programPacketV1(256, c, 128)[1]), uint8_t(0x00));
        QCOMPARE(uint8_t(BootFrames::programPacketV1(384, c, 128)[1]), uint8_t(0x80));
    }

    void programPayloadV2()
    {
        const QByteArray data = pattern(16);
        const QByteArray p = BootFrames::programPayloadV2(128, reinterpret_cast<const uint8_t *>(data.constData()), 16);
        // The data area is 64 bytes long whatever the chunk, so a short chunk is completed with
        // zeros. Seven bytes follow, starting with the offset 128 as four bytes, low byte first,
        // and then the true length 16.
        QCOMPARE(p.size(), 71);
        QCOMPARE(p.left(16), data);
        QCOMPARE(p.mid(16, 48), QByteArray(48, '\0'));
        QCOMPARE(p.mid(64), QByteArray::fromHex("80000000100000"));
    }

    // The copy lives in a private folder of its own, never in the working
    // folder; an operator's file of the same name there is left as it was.
    void scratchFileIsPrivateAndRemoved()
    {
        QTemporaryDir work;
        const QString before = QDir::currentPath();
        // A relative name would be resolved against this folder, so a copy made in the working
        // folder would hit the operator's file and be noticed.
        QVERIFY(QDir::setCurrent(work.path()));
        const QByteArray operatorBytes = pattern(64, 3);
        {
            QFile mine(QStringLiteral("test1.firmware"));
            QVERIFY(mine.open(QIODevice::WriteOnly));
            mine.write(operatorBytes);
        }
        QString copyPath, copyFolder;
        {
            ScratchFile s(QStringLiteral("test1.firmware"));
            QVERIFY(s.open());
            copyPath = QFileInfo(s.file().fileName()).absoluteFilePath();
            copyFolder = QFileInfo(copyPath).absolutePath();
            QCOMPARE(QFileInfo(copyPath).fileName(), QStringLiteral("test1.firmware"));
            // The copy keeps the requested name but must lie in another folder, which neither the
            // group nor others may read.
            QVERIFY(copyFolder != QFileInfo(work.path()).canonicalFilePath());
            QCOMPARE(QFileInfo(copyFolder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                     QFileDevice::Permissions());
            QCOMPARE(s.file().size(), qint64(0));
            s.file().write("abc");
            QVERIFY(QFile::exists(copyPath));
            QVERIFY(s.open()); // a second open starts a fresh, empty copy
            QCOMPARE(s.file().size(), qint64(0));
            // Read again because the second open may have chosen a new folder; the checks after
            // the block must look at the copy that was open last.
            copyPath = s.file().fileName();
        }
        // The end of the block has destroyed the ScratchFile, and the folder must be gone together
        // with the file.
        QVERIFY(!QFile::exists(copyPath));
        QVERIFY(!QFileInfo::exists(QFileInfo(copyPath).absolutePath()));
        QFile mine(QStringLiteral("test1.firmware"));
        QVERIFY(mine.open(QIODevice::ReadOnly));
        QCOMPARE(mine.readAll(), operatorBytes);
        // The working folder belongs to the whole process. It is put back before the temporary
        // folder is removed at the end of the function.
        QVERIFY(QDir::setCurrent(before));
    }

    // No CRC where none can be had: an empty image, or fewer decrypted bytes
    // than the length asked for (a CRC of nothing would read as 0).
    void imageCrcFailures()
    {
        qputenv("TARVOLIN_FIRMWARE_KEY", kFipsKey.toHex());
        resetFirmwareImageKey();
        QBuffer empty;
        empty.open(QIODevice::ReadOnly);
        ImageCrcRun r = decryptedImageCrc(empty, QStringLiteral("test1.firmware"), 0, 0x3C000);
        QCOMPARE(int(r.failure), int(ImageCrcRun::Empty));
        QVERIFY(!r.error.isEmpty());

        QBuffer image;
        // The encrypted image holds 32 bytes, so asking for 64 in the next call runs out of data
        // halfway.
        image.setData(cipher(pattern(32), kFipsKey, true));
        image.open(QIODevice::ReadOnly);
        r = decryptedImageCrc(image, QStringLiteral("test1.firmware"), 64, 0x3C000);
        QCOMPARE(int(r.failure), int(ImageCrcRun::Read));
        QVERIFY(!r.error.isEmpty());

        // The same device is passed again without a rewind, although the call before has read it
        // to its end. The function therefore has to start from the beginning of the device by
        // itself.
        r = decryptedImageCrc(image, QStringLiteral("test1.firmware"), 32, 0x3C000);
        QCOMPARE(int(r.failure), int(ImageCrcRun::None));
        QBuffer plain;
        plain.setData(pattern(32));
        plain.open(QIODevice::ReadOnly);
        // The CRC is taken over the decrypted bytes plus fill, so it equals that of the plain
        // image with the same length and fill.
        QCOMPARE(r.crc, paddedImageCrc(plain, 32, 0x3C000));
        qunsetenv("TARVOLIN_FIRMWARE_KEY");
        resetFirmwareImageKey();
    }
};

// The tests need an application object but no display, so they also run on a machine without a
// screen.
QTEST_GUILESS_MAIN(TestUpgradeImage)
#include "tst_upgrade_image.moc"
