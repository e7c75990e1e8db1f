// QZ turntable frames byte for byte, and the status receiver's edge cases.
#include "TurntableProtocolQZ.h"
#include "support/TurnTableFrames.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

using P = TurntableProtocolQZ;

// Copying the frame into a QByteArray lets QCOMPARE match it against fromHex data and print both
// sides when they differ.
QByteArray bytes(const P::CommandFrame &f)
{
    return QByteArray(reinterpret_cast<const char *>(f.data()), int(f.size()));
}

// A status frame put together here from the field table, with its sum.
QByteArray statusFrame(int32_t ip, int32_t ir, uint8_t is, int32_t op, int32_t orate, uint8_t os)
{
    return TurnTableFrames::qz(ip, ir, is, op, orate, os);
}

// The result holds one element per accepted frame, so tests can tell a dropped frame from a
// decoded one by the count alone.
QVector<P::Status> receive(const QByteArray &in) { return TurnTableFrames::receiveAll<P>(in); }

} // namespace

class TestTurntableQzProtocol : public QObject
{
    Q_OBJECT
private slots:
    // Angles and rates travel as degrees times 10000, low byte first: 90 becomes 900000 =
    // 0x000DBBA0, sent as A0 BB 0D 00, and 40 becomes 80 1A 06 00. The last byte is the low byte
    // of the sum of the 13 before it, header included; in the first row that sum is 0x45D, hence
    // 5D.
    void generalFrames_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<float>("param1");
        QTest::addColumn<float>("param3");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("inner to 90 at 40") << 17 << 90.0f << 40.0f << QByteArray::fromHex("AAA55511A0BB0D00A0801A06005D");
        QTest::newRow("inner at -30") << 19 << -30.0f << 40.0f << QByteArray::fromHex("AAA55513206CFBFFA0801A06007D");
        // A stop still carries A0 between its two zero values, so the sum is 0x1A4 for the header
        // + 0x1F + 0xA0 = 0x263, which leaves 63.
        QTest::newRow("stop inner") << 31 << 0.0f << 0.0f << QByteArray::fromHex("AAA5551F00000000A00000000063");
        // Swing move: command byte 0x12, target 10 deg, 30 deg/s = 300000.
        QTest::newRow("swing to 10") << 18 << 10.0f << 30.0f << QByteArray::fromHex("AAA55512A0860100A0E0930400F4");
    }
    void generalFrames()
    {
        QFETCH(int, cmd);
        QFETCH(float, param1);
        QFETCH(float, param3);
        QFETCH(QByteArray, expected);
        int32_t p1 = 0;
        uint32_t p3 = 0;
        // The conversion has to succeed before a frame is built, because p1 and p3 are written
        // only when the values fit.
        QVERIFY(P::generalParams(param1, param3, &p1, &p3));
        QCOMPARE(bytes(P::commandFrame(uint8_t(cmd), p1, P::kGeneralParam2, p3)), expected);
    }

    // Param1 is signed and param3 is not: -30 gives -300000, which goes out as 20 6C FB FF, while
    // the move rate stays a positive count.
    void negativeRateIsTwosComplement()
    {
        int32_t p1 = 0;
        uint32_t p3 = 0;
        QVERIFY(P::generalParams(-30.0f, 40.0f, &p1, &p3));
        QCOMPARE(p1, -300000);
        QCOMPARE(p3, 400000u);
    }

    // Drive on and off share one command byte per ring and differ only in param2, 00 for on and 80
    // for off. The sums therefore differ by 0x80 as well, 42 against C2 for the inner ring.
    void driveFrames_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("param2");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("inner drive off") << int(P::kDriveX) << int(P::kDriveOff) << QByteArray::fromHex("AAA5551E00000000800000000042");
        QTest::newRow("inner drive on") << int(P::kDriveX) << int(P::kDriveOn) << QByteArray::fromHex("AAA5551E000000000000000000C2");
        QTest::newRow("outer drive on") << int(P::kDriveY) << int(P::kDriveOn) << QByteArray::fromHex("AAA5552E000000000000000000D2");
        QTest::newRow("outer drive off") << int(P::kDriveY) << int(P::kDriveOff) << QByteArray::fromHex("AAA5552E00000000800000000052");
    }
    void driveFrames()
    {
        QFETCH(int, cmd);
        QFETCH(int, param2);
        QFETCH(QByteArray, expected);
        QCOMPARE(bytes(P::commandFrame(uint8_t(cmd), 0, uint8_t(param2), 0)), expected);
    }

    // Each row has one bad value beside a good one, so a refusal can be traced to a single check.
    void refusedValues_data()
    {
        QTest::addColumn<float>("param1");
        QTest::addColumn<float>("param3");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        QTest::newRow("NaN angle") << nan << 40.0f;
        QTest::newRow("infinite angle") << inf << 40.0f;
        // 214749 * 10000 = 2147490000, just over the int32 maximum of 2147483647; 214748 would
        // still fit.
        QTest::newRow("angle beyond 32 bits") << 214749.0f << 40.0f;
        QTest::newRow("negative angle beyond 32 bits") << -214749.0f << 40.0f;
        QTest::newRow("NaN move rate") << 10.0f << nan;
        QTest::newRow("negative move rate") << 10.0f << -40.0f;
        // Param3 is unsigned, so its limit is 4294967295, and 429497 * 10000 = 4294970000 is just
        // past it.
        QTest::newRow("move rate beyond 32 bits") << 10.0f << 429497.0f;
    }
    void refusedValues()
    {
        QFETCH(float, param1);
        QFETCH(float, param3);
        // Starting from 7 instead of 0 shows that a refusal leaves both outputs untouched, even
        // when only one of the values was bad.
        int32_t p1 = 7;
        uint32_t p3 = 7;
        QVERIFY(!P::generalParams(param1, param3, &p1, &p3));
        QCOMPARE(p1, 7);
        QCOMPARE(p3, 7u);
    }

    // The move rate of 4000000000 fits uint32 but not int32, so this fails if param3 is ever
    // converted through a signed 32-bit type.
    void largestValuesPass()
    {
        int32_t p1 = 0;
        uint32_t p3 = 0;
        QVERIFY(P::generalParams(-200000.0f, 400000.0f, &p1, &p3));
        QCOMPARE(p1, -2000000000);
        QCOMPARE(p3, 4000000000u);
    }

    void statusDecoded()
    {
        // The values differ from field to field, so swapped fields would show, and 0x83 has its
        // top bit set to catch sign extension of a status byte.
        const QByteArray f = statusFrame(900000, -300000, 0x01, 1800000, 0, 0x83);
        QCOMPARE(f.size(), int(P::kStatusSize));
        const auto got = receive(f);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].innerPosition, 900000);
        QCOMPARE(got[0].innerRate, -300000);
        QCOMPARE(got[0].innerStatus, uint8_t(0x01));
        QCOMPARE(got[0].outerPosition, 1800000);
        QCOMPARE(got[0].outerRate, 0);
        QCOMPARE(got[0].outerStatus, uint8_t(0x83));
        // The builder the simulator uses gives the same bytes.
        P::Status s = got[0];
        const auto built = P::statusFrame(s);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(built.data()), int(built.size())), f);
    }

    void receiverEdges_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("frames");
        const QByteArray good = statusFrame(123456, 7, 2, -654321, -8, 3);
        QByteArray badSum = good;
        // Byte 21 is the sum, the last of the 22 bytes, so the fields stay intact and only the
        // check can reject the frame.
        badSum[21] = char(uint8_t(badSum[21]) + 1);
        QTest::newRow("one frame") << good << 1;
        QTest::newRow("garbage before") << (QByteArray::fromHex("0011AA00A555") + good) << 1;
        // The second AA breaks the header in state 1 and is consumed with it.
        QTest::newRow("AA AA A5 55 body") << (QByteArray::fromHex("AA") + good) << 0;
        QTest::newRow("AA A5 then AA") << (QByteArray::fromHex("AAA5") + good) << 0;
        QTest::newRow("wrong sum dropped") << badSum << 0;
        QTest::newRow("wrong sum then good") << (badSum + good) << 1;
        QTest::newRow("three in a row") << (good + good + good) << 3;
        // The 10 torn bytes need 12 more to make 22, and the receiver takes them from the good
        // frame. The sum then fails, and the 10 bytes left over contain no header.
        QTest::newRow("torn frame then good") << (good.left(10) + good) << 0;
        // Here the 12 zeros complete the torn frame instead; it is dropped on its sum, and the
        // good frame starts with the receiver looking for a header again.
        QTest::newRow("torn frame, header, good") << (good.left(10) + QByteArray(12, 0) + good) << 1;
    }
    void receiverEdges()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, frames);
        QCOMPARE(receive(stream).size(), frames);
    }

    void sumTakenModulo256()
    {
        // Fields chosen so that the 21-byte sum is far above 255.
        const QByteArray f = statusFrame(-1, -1, 0xFF, -1, -1, 0xFF);
        int full = 0;
        // The cast matters because char may be signed, and FF would then add -1. The header gives
        // 420 and the 18 field bytes 18 * 255 = 4590, in total 5010 = 0x1392, so the sum byte is
        // 92.
        for (int i = 0; i < 21; ++i)
            full += uint8_t(f[i]);
        QVERIFY(full > 255);
        QCOMPARE(uint8_t(f[21]), uint8_t(full & 0xFF));
        QCOMPARE(receive(f).size(), 1);
    }
};

// No application object is created, as these tests work on bytes in memory and need no event loop.
QTEST_APPLESS_MAIN(TestTurntableQzProtocol)
#include "tst_turntable_qz_protocol.moc"
