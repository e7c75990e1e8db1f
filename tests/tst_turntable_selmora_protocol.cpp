// SELMORA turntable frames byte for byte, the per-port receiver's edge cases
// and the count arithmetic on multi-turn positions.
#include "TurntableCommandMapping.h"
#include "TurntableProtocolSelmora.h"
#include "support/TurnTableFrames.h"

#include <QtTest>

#include <limits>

namespace {

using P = TurntableProtocolSelmora;

// Frames as "port:hex" lines joined by blanks.
QString trace(const std::vector<P::Output> &out)
{
    // Each frame becomes its port number, a colon and upper-case hex bytes, so one string
    // comparison covers port, bytes and order together. An empty vector gives an empty string,
    // which is what the row for a code without frames expects.
    QStringList l;
    for (const auto &o : out)
        l << QString::number(o.port) + ":" +
                 QByteArray(reinterpret_cast<const char *>(o.frame.data()), int(o.frame.size())).toHex(' ').toUpper();
    return l.join(" | ");
}

QByteArray statusFrame(uint8_t status, int32_t pos, int32_t rate, uint8_t trailer = 0x9E)
{
    return TurnTableFrames::selmora(status, pos, rate, trailer);
}

int receive(const QByteArray &in, P::DriveStatus *last = nullptr) { return TurnTableFrames::receiveCount<P>(in, last); }

} // namespace

class TestTurntableSelmoraProtocol : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before codeFrames() and then runs the test once per row. The columns must
    // keep the names and types that QFETCH asks for; code is an int column because the rows stream
    // plain int literals.
    void codeFrames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("expected");
        // A frame is EE, a command byte, a signed 32-bit count with the high byte first, 9E, and
        // the low byte of the sum of command and count bytes. For A4, 90° is 1280000 counts = 00
        // 13 88 00, and A4 + 13 + 88 = 13F leaves 3F.
        QTest::newRow("inner to 90") << 17 << 90.0f
                                     << "0:EE A7 00 04 57 1C 9E 1E | 0:EE A5 00 15 B3 8E 9E FB | 0:EE A4 00 13 88 00 9E 3F";
        QTest::newRow("outer to -90") << 33 << -90.0f
                                      << "1:EE A7 00 04 57 1C 9E 1E | 1:EE A5 00 15 B3 8E 9E FB | 1:EE A4 FF EC 78 00 9E 07";
        QTest::newRow("inner at 100") << 19 << 100.0f << "0:EE A7 00 0A D9 C7 9E 51 | 0:EE A6 00 15 B3 8E 9E FC";
        QTest::newRow("outer at 100") << 35 << 100.0f << "1:EE A7 00 0A D9 C7 9E 51 | 1:EE A6 00 15 B3 8E 9E FC";
        QTest::newRow("stop inner") << 31 << 0.0f << "0:EE A2 00 00 00 00 9E A2";
        QTest::newRow("stop outer") << 47 << 0.0f << "1:EE A2 00 00 00 00 9E A2";
        // Order across the ports matters: A3 goes to both, then A5 to both, then A7 to both. The
        // worker test compares each port separately, so it would not notice a changed
        // interleaving.
        QTest::newRow("zero sequence") << 163 << 0.0f
                                       << "0:EE A3 00 00 00 00 9E A3 | 1:EE A3 00 00 00 00 9E A3 | "
                                          "0:EE A5 00 04 57 1C 9E 1C | 1:EE A5 00 04 57 1C 9E 1C | "
                                          "0:EE A7 00 15 B3 8E 9E FD | 1:EE A7 00 15 B3 8E 9E FD";
        QTest::newRow("swing sends nothing") << 18 << 10.0f << "";
    }
    void codeFrames()
    {
        QFETCH(int, code);
        QFETCH(float, value);
        QFETCH(QString, expected);
        std::vector<P::Output> out;
        // True means the code was accepted, not that a frame was made: code 18 returns true and
        // leaves the list empty.
        QVERIFY(P::codeFrames(uint8_t(code), value, &out));
        QCOMPARE(trace(out), expected);
    }

    // The vocabulary as the vesko, vesko-with-chamber and selmora makes carry it.
    void sharedMapping_data()
    {
        QTest::addColumn<int>("cmdId");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("stop inner stops both, inner first") << 31 << QList<int>{31, 47};
        QTest::newRow("stop outer stops both, inner first") << 47 << QList<int>{31, 47};
        QTest::newRow("inner to angle") << 17 << QList<int>{17};
        QTest::newRow("inner at rate") << 19 << QList<int>{19};
        QTest::newRow("outer to angle") << 33 << QList<int>{33};
        QTest::newRow("outer at rate") << 35 << QList<int>{35};
        QTest::newRow("swing move") << 18 << QList<int>{};
        QTest::newRow("drive switch byte") << 0x1E << QList<int>{};
    }
    void sharedMapping()
    {
        QFETCH(int, cmdId);
        QFETCH(QList<int>, codes);
        QList<int> got;
        // The codes are widened to int to compare with the column's QList<int>. Commands without a
        // code here must give an empty list.
        for (uint8_t c : TurntableCommandMapping::codes(uint8_t(cmdId)))
            got << c;
        QCOMPARE(got, codes);
    }

    void stopOfEitherRingOnBothPortsFirstPortFirst()
    {
        std::vector<P::Output> all, out;
        for (uint8_t code : TurntableCommandMapping::codes(47)) {
            QVERIFY(P::codeFrames(code, 0, &out));
            // out is not cleared between the two calls, so codeFrames() has to replace its
            // contents. If it appended, port 0's frame would show up twice.
            all.insert(all.end(), out.begin(), out.end());
        }
        QCOMPARE(trace(all), QString("0:EE A2 00 00 00 00 9E A2 | 1:EE A2 00 00 00 00 9E A2"));
    }

    void scale()
    {
        // A turn is 5120000 counts, about 14222.22 per degree. Hence 20° is 284444, 50° is 711111
        // and 100° is 1422222 counts, seen in the frames above as 04 57 1C, 0A D9 C7 and 15 B3 8E.
        int32_t c = 0;
        QVERIFY(P::toCounts(90.0f, &c));
        QCOMPARE(c, 1280000);
        QVERIFY(P::toCounts(-90.0f, &c));
        QCOMPARE(c, -1280000);
        QVERIFY(P::toCounts(100.0f, &c));
        QCOMPARE(c, P::k100Deg);
        QVERIFY(P::toCounts(20.0f, &c));
        QCOMPARE(c, P::k20Deg);
        QVERIFY(P::toCounts(50.0f, &c));
        QCOMPARE(c, P::k50Deg);
    }

    void refused_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<float>("value");
        // 2^31 counts are 150994.9°.
        QTest::newRow("NaN angle") << 17 << std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("infinite rate") << 35 << std::numeric_limits<float>::infinity();
        // 151000 × 14222.22 is about 2147555555, just above the 32-bit maximum of 2147483647.
        QTest::newRow("angle beyond the scale") << 33 << 151000.0f;
        QTest::newRow("rate beyond the scale") << 19 << -151000.0f;
    }
    void refused()
    {
        QFETCH(int, code);
        QFETCH(float, value);
        // The vector starts with one element, so the last check shows that a refusal empties the
        // list and does not leave earlier frames for a caller to send.
        std::vector<P::Output> out(1);
        QVERIFY(!P::codeFrames(uint8_t(code), value, &out));
        QVERIFY(out.empty());
    }

    void multiTurnArithmetic_data()
    {
        QTest::addColumn<int>("counts");
        QTest::addColumn<int>("tenThousandths");
        QTest::newRow("90 deg") << 1280000 << 900000;
        QTest::newRow("-90 deg") << -1280000 << -900000;
        // 400 turns: 360 × counts overflows 32 bits; the result does not.
        QTest::newRow("400 turns") << 2048000000 << 1440000000;
        // 2147483647 × 360 / 512 = 1509949439.3, and the fraction is dropped. The smallest count
        // divides without a remainder.
        QTest::newRow("largest") << std::numeric_limits<int32_t>::max() << 1509949439;
        QTest::newRow("smallest") << std::numeric_limits<int32_t>::min() << -1509949440;
        // -1 × 360 / 512 is about -0.7. Rounding down, as an arithmetic right shift does, would
        // give -1 instead of 0.
        QTest::newRow("truncated toward zero") << -1 << 0;
    }
    void multiTurnArithmetic()
    {
        QFETCH(int, counts);
        QFETCH(int, tenThousandths);
        QCOMPARE(P::toTenThousandthDeg(counts), tenThousandths);
    }

    void degrees()
    {
        QCOMPARE(P::toDegrees(1280000), 90.0f);
        QCOMPARE(P::toDegrees(2048000000), 144000.0f);
    }

    void statusDecoded()
    {
        P::DriveStatus s;
        QCOMPARE(receive(statusFrame(0x05, -1280000, 1422222), &s), 1);
        QCOMPARE(s.status, uint8_t(0x05));
        QCOMPARE(s.position, -1280000);
        QCOMPARE(s.rate, 1422222);
    }

    void receiverEdges_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("frames");
        const QByteArray good = statusFrame(0x01, 1280000, 0);
        QByteArray badSum = good;
        // Index 11 is the frame's last byte, its check. In the row that puts this frame before a
        // good one, the receiver must drop it and still recognise the frame right behind it.
        badSum[11] = char(uint8_t(badSum[11]) + 1);
        QTest::newRow("good") << good << 1;
        QTest::newRow("bad trailer") << statusFrame(0x01, 1280000, 0, 0x9F) << 0;
        QTest::newRow("bad sum then good") << (badSum + good) << 1;
        // The status byte is outside the sum: any value passes.
        QTest::newRow("status FF") << statusFrame(0xFF, 5, 6) << 1;
        QTest::newRow("two in a row") << (good + good) << 2;
    }
    void receiverEdges()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, frames);
        QCOMPARE(receive(stream), frames);
    }
};

// The tests call plain functions and need no event loop, so no application object is created. The
// moc include has to follow because the Q_OBJECT class is defined in this .cpp.
QTEST_APPLESS_MAIN(TestTurntableSelmoraProtocol)
#include "tst_turntable_selmora_protocol.moc"
