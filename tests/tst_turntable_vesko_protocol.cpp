// VK turntable frames byte for byte, the status receiver's edge cases and the
// rate filter.
#include "TurntableProtocolVesko.h"
#include "TurntableVeskoRateFilter.h"
#include "support/TurnTableFrames.h"

#include <QtTest>

#include <cmath>
#include <limits>

namespace {

using P = TurntableProtocolVesko;

QByteArray join(const std::vector<P::CommandFrame> &frames)
{
    // Frames are put together without separators, so a code that makes two frames is compared with
    // one string of 32 bytes.
    QByteArray out;
    for (const auto &f : frames)
        out.append(reinterpret_cast<const char *>(f.data()), int(f.size()));
    return out;
}

// A status frame from the field table: the check is the 8-bit sum of bytes 2-10,
// sent as two bytes (high first) unless checkHigh says otherwise.
QByteArray statusFrame(uint8_t counter, uint8_t is, uint32_t ip, uint8_t os, uint32_t op, int checkHigh = 0)
{
    return TurnTableFrames::vesko(counter, is, ip, os, op, checkHigh);
}

// Returns the decoded statuses themselves, not just their number, so the tests can check both the
// count and the fields.
QVector<P::Status> receive(const QByteArray &in) { return TurnTableFrames::receiveAll<P>(in); }

} // namespace

class TestTurntableVeskoProtocol : public QObject
{
    Q_OBJECT
private slots:
    void codeFrames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<float>("value");
        QTest::addColumn<QByteArray>("expected");
        // A frame has 16 bytes: 55 AA, ring, command, sign, a 24-bit position and a 24-bit rate
        // with the high byte first, three more bytes and a 16-bit sum of bytes 2 to 13. 90° is
        // 900000 = 0D BB A0, 100 deg/s is 100000 = 01 86 A0, and the sum is 0x2BC.
        QTest::newRow("inner to 90") << 17 << 90.0f << QByteArray::fromHex("55AA0104000DBBA00186A000280002BC");
        // The sign has a byte of its own (01) and the rate is sent as a magnitude, so -100 and 100
        // share the bytes 01 86 A0.
        QTest::newRow("inner at -100") << 19 << -100.0f << QByteArray::fromHex("55AA0105010000000186A00028000156");
        QTest::newRow("stop inner") << 31 << 0.0f << QByteArray::fromHex("55AA0102000000000000000000000003");
        // -90°: sign 01, magnitude 900000 = 0D BB A0; sum 0x2BD.
        QTest::newRow("outer to -90") << 33 << -90.0f << QByteArray::fromHex("55AA0204010DBBA00186A000280002BE");
        QTest::newRow("zero both") << 163 << 0.0f
                                   << QByteArray::fromHex("55AA0103000000000000000000000004"
                                                          "55AA0203000000000000000000000005");
        QTest::newRow("swing sends nothing") << 18 << 10.0f << QByteArray();
        // Drive codes are accepted but give no frame on this turntable. The return value is still
        // true, so callers cannot take it as proof that something was sent.
        QTest::newRow("drive switch sends nothing") << 166 << 0.0f << QByteArray();
    }
    void codeFrames()
    {
        QFETCH(int, code);
        QFETCH(float, value);
        QFETCH(QByteArray, expected);
        std::vector<P::CommandFrame> frames;
        QVERIFY(P::codeFrames(uint8_t(code), value, &frames));
        QCOMPARE(join(frames), expected);
    }

    void outerZeroExample()
    {
        std::vector<P::CommandFrame> frames;
        QVERIFY(P::codeFrames(163, 0, &frames));
        QCOMPARE(frames.size(), size_t(2));
        QCOMPARE(join({frames[1]}), QByteArray::fromHex("55AA0203000000000000000000000005"));
        QCOMPARE(P::checksum(frames[1].data()), uint16_t(5));
    }

    void refused_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<float>("value");
        QTest::newRow("NaN angle") << 17 << std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("infinite rate") << 35 << -std::numeric_limits<float>::infinity();
        // 24 bits hold 1677.7215° and 16777.215 deg/s.
        QTest::newRow("angle wrapped by 24 bits") << 33 << 1677.8f;
        // The limit applies to the magnitude: 1700° would be 17000000 units, more than the
        // 16777215 that 24 bits hold. Without the refusal the top bits would be cut off and the
        // ring sent to a different angle.
        QTest::newRow("negative angle wrapped") << 17 << -1700.0f;
        QTest::newRow("rate wrapped by 24 bits") << 19 << 16778.0f;
    }
    void refused()
    {
        QFETCH(int, code);
        QFETCH(float, value);
        std::vector<P::CommandFrame> frames(1);
        QVERIFY(!P::codeFrames(uint8_t(code), value, &frames));
        QVERIFY(frames.empty());
    }

    void largestCarried()
    {
        // Both values lie just under the limits: 1677° is 16770000 units and 16777 deg/s is
        // 16777000. The sign byte at index 4 is read after the second call and must be 1, which
        // also shows that the call replaced the first, positive frame.
        std::vector<P::CommandFrame> frames;
        QVERIFY(P::codeFrames(17, 1677.0f, &frames));
        QVERIFY(P::codeFrames(19, -16777.0f, &frames));
        QCOMPARE(int(frames[0][4]), 1);
    }

    void statusDecoded()
    {
        // Positions are unsigned 24-bit values here, and 3599000 stands for 359.9°, so the range
        // runs up to a full turn instead of going negative.
        const auto got = receive(statusFrame(42, 0x11, 900000, 0x22, 3599000));
        QCOMPARE(got.size(), 1);
        QCOMPARE(got[0].counter, uint8_t(42));
        QCOMPARE(got[0].innerStatus, uint8_t(0x11));
        QCOMPARE(got[0].innerPosition, 900000u);
        QCOMPARE(got[0].outerStatus, uint8_t(0x22));
        QCOMPARE(got[0].outerPosition, 3599000u);
    }

    void receiverEdges_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("frames");
        // A nine-byte sum of 0x17A: check 01 7A dropped, 00 7A accepted.
        const QByteArray a = QByteArray::fromHex("55AA7A8000008000000000007A");
        // Bytes 2 to 10 are the same as in the row before; only the high check byte differs. The
        // receiver compares against the 8-bit sum 7A, so a correct 16-bit sum of 0x17A is what
        // gets this frame dropped.
        const QByteArray b = QByteArray::fromHex("55AA7A8000008000000000017A");
        QTest::newRow("check 00 7A for 0x17A accepted") << a << 1;
        QTest::newRow("check 01 7A for 0x17A dropped") << b << 0;
        const QByteArray good = statusFrame(1, 2, 3, 4, 5);
        QByteArray bad = good;
        // Index 12 is the low check byte. Flipping its lowest bit is certain to change it, and the
        // good frame behind it must still be found.
        bad[12] = char(uint8_t(bad[12]) ^ 1);
        QTest::newRow("good") << good << 1;
        QTest::newRow("bad check then good") << (bad + good) << 1;
        // A lone 55 not followed by AA must send the receiver back to looking for a header without
        // losing the frame behind it.
        QTest::newRow("55 then other") << (QByteArray::fromHex("5500") + good) << 1;
        QTest::newRow("two in a row") << (good + good) << 2;
    }
    void receiverEdges()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, frames);
        QCOMPARE(receive(stream).size(), frames);
    }

    void sum17aIsTheCase()
    {
        const QByteArray a = QByteArray::fromHex("55AA7A8000008000000000007A");
        int full = 0;
        for (int i = 2; i < 11; ++i)
            full += uint8_t(a[i]);
        // Confirms that the test bytes really add up past 8 bits: 7A + 80 + 80 = 17A. With a sum
        // below 0x100 the two rows above would not tell an 8-bit check from a 16-bit one.
        QCOMPARE(full, 0x17A);
    }

    void positionSteps_data()
    {
        QTest::addColumn<float>("from");
        QTest::addColumn<float>("to");
        QTest::addColumn<float>("step");
        // The step takes the short way round through zero. Plain subtraction would give -359.8°
        // here, which the filter would turn into a huge false rate.
        QTest::newRow("359.9 to 0.1") << 359.9f << 0.1f << 0.2f;
        QTest::newRow("0.1 to 359.9") << 0.1f << 359.9f << -0.2f;
        QTest::newRow("10 to 20") << 10.0f << 20.0f << 10.0f;
    }
    void positionSteps()
    {
        QFETCH(float, from);
        QFETCH(float, to);
        QFETCH(float, step);
        // The tolerance absorbs float rounding, since 359.9 and 0.1 have no exact binary form.
        QVERIFY(std::fabs(TurntableVeskoRateFilter::step(from, to) - step) < 1e-3f);
    }

    void counterWrapsAt100()
    {
        // 98 to 3 is a step of 5: 1° in 5 frames is 20 deg/s, filtered to 2.
        TurntableVeskoRateFilter f;
        QVERIFY(f.update(98, 10.0f, 0.0f));
        TurntableVeskoRateFilter g = f;
        const float before = g.innerRate();
        // The counter runs from 0 to 99, so 98 to 3 is 3 - 98 + 100 = 5 frames. At 100 frames a
        // second 1° in 5 frames is 20 deg/s, and the new rate is nine tenths of the old one plus
        // 2.
        QVERIFY(g.update(3, 11.0f, 0.0f));
        QVERIFY(std::fabs(g.innerRate() - float(0.9 * before + 0.1 * 20.0)) < 1e-4f);
    }

    void filterSmooths()
    {
        TurntableVeskoRateFilter f;
        // Steady 0.5° per frame (50 deg/s) from 0°: the filter climbs toward 50.
        for (int i = 1; i <= 200; ++i)
            QVERIFY(f.update(uint8_t(i % 100), float(std::fmod(0.5 * i, 360.0)), 0.0f));
        // Each update leaves nine tenths of the distance to 50. From a rate of zero it takes 81
        // updates to come within 0.01, so 200 leave a wide margin, and the counter passes its wrap
        // on the way.
        QVERIFY(std::fabs(f.innerRate() - 50.0f) < 0.01f);
        QVERIFY(std::fabs(f.outerRate()) < 1e-6f);
    }

    void repeatedCounterKeepsRates()
    {
        TurntableVeskoRateFilter f;
        QVERIFY(f.update(1, 1.0f, 2.0f));
        const float in = f.innerRate(), out = f.outerRate();
        QVERIFY(std::isfinite(in));
        // Same counter: no division by zero, rates unchanged and finite.
        QVERIFY(!f.update(1, 5.0f, 6.0f));
        // A repeated counter means zero frames between the two positions, so no rate can be
        // formed. update() reports this with false and both rates must stay exactly as they were.
        QCOMPARE(f.innerRate(), in);
        QCOMPARE(f.outerRate(), out);
        // The next step counts from the repeated frame's positions.
        QVERIFY(f.update(2, 5.0f, 6.0f));
        // The position was taken over from the refused update, so the step is now 0 and the rate
        // only decays to nine tenths. Had 1.0 been kept, the 4° step would count as 400 deg/s and
        // add 40.
        QCOMPARE(f.innerRate(), float(0.9 * in));
    }
};

// The protocol and the filter are plain calculations without timers or ports, so the tests run
// without an application object.
QTEST_APPLESS_MAIN(TestTurntableVeskoProtocol)
#include "tst_turntable_vesko_protocol.moc"
