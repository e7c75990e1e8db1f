// Checksums of the device protocol against known frames and standard check values.
#include "Crc.h"

#include <QByteArray>
#include <QtTest>

namespace {

const uint8_t *bytes(const QByteArray &data)
{
    return reinterpret_cast<const uint8_t *>(data.constData());
}

// Deterministic filler, long enough to run the eight-byte loop many times.
QByteArray pattern(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 37 + 11) & 0xFF);
    return data;
}

} // namespace

class TestCrc : public QObject
{
    Q_OBJECT
private slots:
    void crc32_data();
    void crc32();
    void crc8_data();
    void crc8();
};

void TestCrc::crc32_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint32>("expected");

    QByteArray counting(40, Qt::Uninitialized);
    for (int i = 0; i < counting.size(); ++i)
        counting[i] = char(i);

    QTest::newRow("abc from 1") << quint32(1) << QByteArray("abc") << quint32(0xCBA7F2E7);
    QTest::newRow("abc from 0") << quint32(0) << QByteArray("abc") << quint32(0xCA6598D0);
    QTest::newRow("nothing keeps the seed") << quint32(0x12345678) << QByteArray() << quint32(0x12345678);
    // With inversion added at both ends this is the usual CRC-32: check value 0xCBF43926.
    QTest::newRow("check value") << quint32(0xFFFFFFFF) << QByteArray("123456789") << (0xCBF43926u ^ 0xFFFFFFFFu);
    QTest::newRow("identity request frame")
        << quint32(1) << (QByteArray::fromHex("55AA01001800") + QByteArray(24, '\0')) << quint32(0x3431DBBD);
    // Sent on the wire lowest byte first: 7E E4 78 AA.
    QTest::newRow("acknowledgement frame") << quint32(1) << QByteArray::fromHex("55AA3D75040034750500")
                                           << quint32(0xAA78E47E);
    QTest::newRow("40 counting bytes from 0") << quint32(0) << counting << quint32(0xE44A138D);
    QTest::newRow("40 counting bytes from 1") << quint32(1) << counting << quint32(0x4B0E81CA);
    QTest::newRow("300 bytes") << quint32(0x5A5A5A5A) << pattern(300) << quint32(0xEFD316F5);
}

void TestCrc::crc32()
{
    QFETCH(quint32, seed);
    QFETCH(QByteArray, data);
    QFETCH(quint32, expected);
    const uint32_t n = uint32_t(data.size());

    QCOMPARE(crc32Update(seed, bytes(data), n), expected);
    QCOMPARE(crc32UpdateInitLast(bytes(data), n, seed), expected);

    // Frames arrive in parts; continuing at any split point, aligned to the
    // eight-byte loop or not, must give the one-shot value.
    for (uint32_t split = 0; split <= n; ++split) {
        const uint32_t head = crc32Update(seed, bytes(data), split);
        QVERIFY2(crc32Update(head, bytes(data) + split, n - split) == expected,
                 qPrintable(QStringLiteral("split at %1").arg(split)));
    }
    uint32_t stepwise = seed;
    for (uint32_t i = 0; i < n; ++i)
        stepwise = crc32UpdateInitLast(bytes(data) + i, 1, stepwise);
    QCOMPARE(stepwise, expected);
}

void TestCrc::crc8_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint8>("expected");

    QTest::newRow("empty") << QByteArray() << quint8(0);
    QTest::newRow("single 01") << QByteArray::fromHex("01") << quint8(0x07);
    QTest::newRow("check value") << QByteArray("123456789") << quint8(0xF4);
    // The count is a byte, so 255 is the longest block.
    QTest::newRow("255 bytes") << pattern(255) << quint8(0xD6);
}

void TestCrc::crc8()
{
    QFETCH(QByteArray, data);
    QFETCH(quint8, expected);
    QVERIFY(data.size() <= 255);

    QCOMPARE(::crc8(bytes(data), uint8_t(data.size())), expected);
    // Without a final XOR a block followed by its own CRC leaves zero, which is
    // how a receiver may check it.
    if (data.size() < 255) {
        const QByteArray sealed = data + char(expected);
        QCOMPARE(::crc8(bytes(sealed), uint8_t(sealed.size())), quint8(0));
    }
}

QTEST_GUILESS_MAIN(TestCrc)
#include "tst_crc.moc"
