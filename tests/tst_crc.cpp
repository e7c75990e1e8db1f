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

// The CRC one bit at a time, straight from the polynomial: the reference for
// runs of every length, whichever way the function computes them.
uint32_t bitwiseCrc(uint32_t crc, const uint8_t *data, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

} // namespace

class TestCrc : public QObject
{
    Q_OBJECT
private slots:
    void crc32_data();
    void crc32();
    void everyLengthAsTheReference();
    void splitPoints_data();
    void splitPoints();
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

void TestCrc::everyLengthAsTheReference()
{
    // Short runs take the table, long ones zlib: every length up to a board
    // frame's and beyond, at every alignment of the start, is the same CRC.
    const QByteArray data = pattern(20000);
    for (uint32_t n = 0; n <= 20000; n += (n < 4200 ? 1 : 97)) {
        const uint32_t off = n % 8;
        if (n + off > uint32_t(data.size()))
            break;
        const uint32_t seed = n % 3 == 0 ? 1u : n % 3 == 1 ? 0u : 0xDEADBEEFu;
        const uint32_t expected = bitwiseCrc(seed, bytes(data) + off, n);
        if (crc32Update(seed, bytes(data) + off, n) != expected)
            QFAIL(qPrintable(QStringLiteral("length %1 at offset %2").arg(n).arg(off)));
    }
}

void TestCrc::splitPoints_data()
{
    // A frame arrives in reads of any size: the pieces of one run, in bytes.
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<int>>("pieces"); // the last piece takes the rest
    QTest::newRow("header, then a board payload") << 16686 << QList<int>{6, 16680};
    QTest::newRow("byte by byte into a long run") << 3000 << QList<int>{1, 1, 1, 1, 1, 1, 2994};
    QTest::newRow("reads of 4096") << 16690 << QList<int>{4096, 4096, 4096, 4096, 306};
    QTest::newRow("short, long, short") << 20000 << QList<int>{7, 15000, 3, 4990};
    QTest::newRow("either side of the zlib length") << 6000 << QList<int>{1535, 1, 1536, 1537, 1391};
    QTest::newRow("odd pieces") << 9999 << QList<int>{13, 511, 17, 2049, 1, 4095, 3313};
    QTest::newRow("empty pieces between") << 5000 << QList<int>{0, 2500, 0, 0, 2500};
    QTest::newRow("all in one") << 17000 << QList<int>{17000};
}

void TestCrc::splitPoints()
{
    QFETCH(int, total);
    QFETCH(QList<int>, pieces);
    const QByteArray data = pattern(total);
    int sum = 0;
    for (int p : pieces)
        sum += p;
    QCOMPARE(sum, total);
    for (uint32_t seed : {1u, 0u}) {
        const uint32_t whole = crc32Update(seed, bytes(data), uint32_t(total));
        QCOMPARE(whole, bitwiseCrc(seed, bytes(data), size_t(total)));
        uint32_t crc = seed;
        int at = 0;
        for (int p : pieces) {
            crc = crc32Update(crc, bytes(data) + at, uint32_t(p));
            at += p;
        }
        QCOMPARE(crc, whole);
    }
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
