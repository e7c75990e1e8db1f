// SELMORA turntable frames byte for byte, the per-port receiver's edge cases
// and the count arithmetic on multi-turn positions.
#include "TurntableProtocolSelmora.h"

#include <QtTest>

#include <limits>

namespace {

using P = TurntableProtocolSelmora;

// Frames as "port:hex" lines joined by blanks.
QString trace(const std::vector<P::Output> &out)
{
    QStringList l;
    for (const auto &o : out)
        l << QString::number(o.port) + ":" +
                 QByteArray(reinterpret_cast<const char *>(o.frame.data()), int(o.frame.size())).toHex(' ').toUpper();
    return l.join(" | ");
}

QByteArray statusFrame(uint8_t status, int32_t pos, int32_t rate, uint8_t trailer = 0x9E)
{
    QByteArray f;
    f.append(char(0xEE)).append(char(status));
    for (int32_t v : {pos, rate})
        for (int i = 0; i < 4; ++i)
            f.append(char(uint32_t(v) >> (24 - 8 * i)));
    uint8_t sum = 0;
    for (int i = 2; i < 10; ++i)
        sum = uint8_t(sum + uint8_t(f[i]));
    f.append(char(trailer)).append(char(sum));
    return f;
}

int receive(const QByteArray &in, P::DriveStatus *last = nullptr)
{
    P rx;
    int n = 0;
    for (char c : in)
        if (rx.push(uint8_t(c))) {
            ++n;
            if (last)
                *last = rx.status();
        }
    return n;
}

} // namespace

class TestTurntableSelmoraProtocol : public QObject
{
    Q_OBJECT
private slots:
    void codeFrames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("inner to 90") << 17 << 90.0f
                                     << "0:EE A7 00 04 57 1C 9E 1E | 0:EE A5 00 15 B3 8E 9E FB | 0:EE A4 00 13 88 00 9E 3F";
        QTest::newRow("outer to -90") << 33 << -90.0f
                                      << "1:EE A7 00 04 57 1C 9E 1E | 1:EE A5 00 15 B3 8E 9E FB | 1:EE A4 FF EC 78 00 9E 07";
        QTest::newRow("inner at 100") << 19 << 100.0f << "0:EE A7 00 0A D9 C7 9E 51 | 0:EE A6 00 15 B3 8E 9E FC";
        QTest::newRow("outer at 100") << 35 << 100.0f << "1:EE A7 00 0A D9 C7 9E 51 | 1:EE A6 00 15 B3 8E 9E FC";
        QTest::newRow("stop inner") << 31 << 0.0f << "0:EE A2 00 00 00 00 9E A2";
        QTest::newRow("stop outer") << 47 << 0.0f << "1:EE A2 00 00 00 00 9E A2";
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
        QVERIFY(P::codeFrames(uint8_t(code), value, &out));
        QCOMPARE(trace(out), expected);
    }

    void scale()
    {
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
        QTest::newRow("angle beyond the scale") << 33 << 151000.0f;
        QTest::newRow("rate beyond the scale") << 19 << -151000.0f;
    }
    void refused()
    {
        QFETCH(int, code);
        QFETCH(float, value);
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
        QTest::newRow("largest") << std::numeric_limits<int32_t>::max() << 1509949439;
        QTest::newRow("smallest") << std::numeric_limits<int32_t>::min() << -1509949440;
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

QTEST_APPLESS_MAIN(TestTurntableSelmoraProtocol)
#include "tst_turntable_selmora_protocol.moc"
