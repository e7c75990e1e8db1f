// Frames of the VK turntable with chamber byte for byte, and the status
// receiver's edge cases.
#include "TurntableProtocolVeskoHotheat.h"
#include "support/TurnTableFrames.h"

#include <QtTest>

#include <limits>

namespace {

using P = TurntableProtocolVeskoHotheat;

QByteArray join(const std::vector<CMMD_STRUCT_VESKO> &frames)
{
    QByteArray out;
    // bytes is an array, so sizeof gives the whole frame: 17 bytes, with the check at index 16.
    // Frames are joined without a separator.
    for (const auto &f : frames)
        out.append(reinterpret_cast<const char *>(f.bytes), int(sizeof f.bytes));
    return out;
}

QByteArray statusFrame(uint16_t isw, int32_t ip, int32_t ir, uint16_t osw, int32_t op, int32_t orate)
{
    return TurnTableFrames::veskoHotheat(isw, ip, ir, osw, op, orate);
}

int receive(const QByteArray &in, P::Status *last = nullptr) { return TurnTableFrames::receiveCount<P>(in, last); }

} // namespace

class TestTurntableVeskoHotheatProtocol : public QObject
{
    Q_OBJECT
private slots:
    void codeFrames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<float>("value");
        QTest::addColumn<QByteArray>("expected");
        // Position and rate are signed 32-bit values with the low byte first, in ten-thousandths:
        // 90° is 900000 = A0 BB 0D 00, and 1000000 is 40 42 0F 00. The last byte is the low byte
        // of the sum of bytes 2 to 15, here 0x2F0, so F0.
        QTest::newRow("inner to 90") << 17 << 90.0f << QByteArray::fromHex("EB990701 81A0BB0D0040420F004E2000F0");
        QTest::newRow("outer at -100") << 35 << -100.0f << QByteArray::fromHex("EB99070282 00000000C0BDF0FF00138892");
        // One call gives two frames, inner ring first, each a move to position 0 with a rate of
        // 500000 (20 A1 07 00). They differ in the ring byte and therefore by one in the check.
        QTest::newRow("zero both") << 163 << 0.0f
                                   << QByteArray::fromHex("EB990701810000000020A1070007D00028"
                                                          "EB990702810000000020A1070007D00029");
        QTest::newRow("stop inner") << 31 << 0.0f << QByteArray::fromHex("EB990701800000000000000000000000 88");
        QTest::newRow("inner drive on") << 166 << 0.0f << QByteArray::fromHex("EB990701910000000000000000000000 99");
        QTest::newRow("outer drive on") << 167 << 0.0f << QByteArray::fromHex("EB990702910000000000000000000000 9A");
        QTest::newRow("inner drive off") << 164 << 0.0f << QByteArray::fromHex("EB990701900000000000000000000000 98");
        QTest::newRow("outer drive off") << 165 << 0.0f << QByteArray::fromHex("EB990702900000000000000000000000 99");
        // -90°: -900000 = FF F2 44 60 little-endian 60 44 F2 FF.
        QTest::newRow("inner to -90") << 17 << -90.0f << QByteArray::fromHex("EB990701816044F2FF40420F004E2000 ");
        QTest::newRow("swing sends nothing") << 18 << 10.0f << QByteArray();
    }
    void codeFrames()
    {
        QFETCH(int, code);
        QFETCH(float, value);
        QFETCH(QByteArray, expected);
        std::vector<CMMD_STRUCT_VESKO> frames;
        QVERIFY(P::codeFrames(uint8_t(code), value, &frames));
        QByteArray got = join(frames);
        // A row of exactly 16 bytes leaves its check to be filled in. Complete rows have 17 or 34
        // bytes and the swing row none, so they pass unchanged. For "inner to -90" the sum is
        // 0x41D and 1D is appended.
        if (expected.size() == 16) {
            // Sum not written out in the row: bytes 2-15 summed here.
            uint8_t sum = 0;
            for (int i = 2; i < 16; ++i)
                sum = uint8_t(sum + uint8_t(expected[i]));
            expected.append(char(sum));
        }
        QCOMPARE(got, expected);
        // Tests checksum() by itself against the byte in the frame, apart from the comparison with
        // the expected text.
        for (const auto &f : frames)
            QCOMPARE(P::checksum(f), f.bytes[16]);
    }

    void refused_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<float>("value");
        QTest::newRow("NaN angle") << 17 << std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("infinite rate") << 19 << std::numeric_limits<float>::infinity();
        // At 10000 units per degree, 32 bits end at 214748.3647°, so 214749 is the first whole
        // number that does not fit, with either sign.
        QTest::newRow("angle beyond 32 bits") << 33 << 214749.0f;
        QTest::newRow("rate beyond 32 bits") << 35 << -214749.0f;
    }
    void refused()
    {
        QFETCH(int, code);
        QFETCH(float, value);
        // Starts with one element so that the check for an empty list proves that a refusal clears
        // it.
        std::vector<CMMD_STRUCT_VESKO> frames(1);
        QVERIFY(!P::codeFrames(uint8_t(code), value, &frames));
        QVERIFY(frames.empty());
    }

    void statusDecoded()
    {
        P::Status s;
        // Every field has a different value, so swapped rings or fields would show. 0x1281 has two
        // different bytes, which catches a wrong byte order, and -5 checks the sign of a small
        // number.
        QCOMPARE(receive(statusFrame(0x1281, -900000, 1000000, 0x0003, 1800000, -5), &s), 1);
        QCOMPARE(s.innerStatusWord, uint16_t(0x1281));
        QCOMPARE(s.innerPosition, -900000);
        QCOMPARE(s.innerRate, 1000000);
        QCOMPARE(s.outerStatusWord, uint16_t(0x0003));
        QCOMPARE(s.outerPosition, 1800000);
        QCOMPARE(s.outerRate, -5);
    }

    void receiverEdges_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("frames");
        const QByteArray good = statusFrame(0x80, 1, 2, 0x80, 3, 4);
        QByteArray bad = good;
        // Index 23 is the frame's last byte, its check. The good frame that follows the spoiled
        // one must still be counted.
        bad[23] = char(uint8_t(bad[23]) + 1);
        QTest::newRow("good") << good << 1;
        QTest::newRow("bad sum then good") << (bad + good) << 1;
        // After EB the receiver waits for 93 however long it takes.
        QTest::newRow("EB, 300 other bytes, then 93 body")
            << (QByteArray::fromHex("EB") + QByteArray(300, char(0x11)) + good.mid(1)) << 1;
        // The frames follow each other without a gap, so the receiver has to be ready for a new
        // header straight after each check byte.
        QTest::newRow("ten good frames") << good.repeated(10) << 10;
    }
    void receiverEdges()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, frames);
        QCOMPARE(receive(stream), frames);
    }
};

QTEST_APPLESS_MAIN(TestTurntableVeskoHotheatProtocol)
#include "tst_turntable_vesko_hotheat_protocol.moc"
