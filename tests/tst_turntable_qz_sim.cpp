// The simulated QZ controller against the program's frames: commands with a
// good sum move its rings at the commanded rate, bad ones are counted and
// ignored, and its status stream decodes.
#include "SimTurntableQZ.h"
#include "TurntableProtocolQZ.h"

#include <QSerialPort>
#include <QtTest>

namespace {

using P = TurntableProtocolQZ;

// Returns false both when the values do not fit the frame and when the write does not finish
// within a second; in the first case nothing reaches the port.
bool sendGeneral(QSerialPort &port, uint8_t cmd, float p1, float p3)
{
    int32_t a = 0;
    uint32_t b = 0;
    if (!P::generalParams(p1, p3, &a, &b))
        return false;
    const auto f = P::commandFrame(cmd, a, P::kGeneralParam2, b);
    port.write(reinterpret_cast<const char *>(f.data()), qint64(f.size()));
    return port.waitForBytesWritten(1000);
}

// Reads the port until a status arrives that satisfies pred, or the time is up.
template <typename Pred>
bool waitStatus(QSerialPort &port, P &rx, Pred pred, int timeoutMs)
{
    // The wait functions of QSerialPort work without a running event loop, so this can block
    // inside a test slot. A read that times out after 50 ms just leads to another pass.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        port.waitForReadyRead(50);
        const QByteArray in = port.readAll();
        // Returning at the match keeps that frame in rx, so the caller can check its other fields
        // through rx.status().
        for (char c : in)
            if (rx.push(uint8_t(c)) && pred(rx.status()))
                return true;
    }
    return false;
}

} // namespace

class TestTurntableQzSim : public QObject
{
    Q_OBJECT
private slots:
    void movesAndStreams()
    {
        SimTurntableQZ sim;
        QVERIFY(sim.start());
        // At 20 times real speed the 2.25 s move below takes about 0.11 s.
        sim.setTimeScale(20.0);
        QSerialPort port(sim.portName());
        port.setBaudRate(115200);
        QVERIFY(port.open(QIODevice::ReadWrite));
        P rx;
        // Any status will do here; it proves the stream is running before the first command is
        // sent.
        QVERIFY(waitStatus(port, rx, [](const P::Status &) { return true; }, 5000));

        // 90° at 40 deg/s: 2.25 simulated seconds.
        QVERIFY(sendGeneral(port, 17, 90, 40));
        QVERIFY(sim.waitForCommands(1, 5000));
        // The match is exact, in units of 1/10000 degree, so the ring has to stop on its target
        // and not merely pass near it.
        QVERIFY(waitStatus(port, rx, [](const P::Status &s) { return s.innerPosition == 900000; }, 10000));
        QCOMPARE(rx.status().innerRate, 0);

        QVERIFY(sendGeneral(port, 35, -30, 40));
        // Command 35 sets a continuous rate, so the test waits for -30 * 10000 in the rate field
        // and not for a position.
        QVERIFY(waitStatus(port, rx, [](const P::Status &s) { return s.outerRate == -300000; }, 10000));
        QVERIFY(sendGeneral(port, 47, 0, 0));
        QVERIFY(waitStatus(port, rx, [](const P::Status &s) { return s.outerRate == 0; }, 10000));

        const auto cmds = sim.commands();
        QCOMPARE(cmds.size(), 3);
        QCOMPARE(cmds[0].code, 17);
        QCOMPARE(cmds[0].ring, 1);
        // The simulator reports degrees again, so 900000 on the wire reads back as 90.0.
        QCOMPARE(cmds[0].value, 90.0);
        QCOMPARE(cmds[0].moveRate, 40.0);
        QCOMPARE(cmds[0].param2, 0xA0);
        QCOMPARE(cmds[1].code, 35);
        QCOMPARE(cmds[1].ring, 2);
        QCOMPARE(cmds[1].value, -30.0);
        QCOMPARE(cmds[2].code, 47);
        QCOMPARE(sim.badFrames(), 0);
        QVERIFY(sim.hostBaud() == 115200);
    }

    void badSumIgnored()
    {
        SimTurntableQZ sim;
        QVERIFY(sim.start());
        QSerialPort port(sim.portName());
        QVERIFY(port.open(QIODevice::ReadWrite));
        auto f = P::commandFrame(17, 900000, 0xA0, 400000);
        // Only the sum byte changes, 5D to 5E, so the move itself would be valid if the check were
        // skipped.
        f[13] = uint8_t(f[13] + 1);
        port.write(reinterpret_cast<const char *>(f.data()), qint64(f.size()));
        // This valid frame follows the bad one on the same port. Once it has been counted, the bad
        // frame has been handled too, and the checks below need no delay.
        const auto drive = P::commandFrame(P::kDriveX, 0, P::kDriveOff, 0);
        port.write(reinterpret_cast<const char *>(drive.data()), qint64(drive.size()));
        QVERIFY(port.waitForBytesWritten(1000));
        QVERIFY(sim.waitForCommands(1, 5000));
        QCOMPARE(sim.badFrames(), 1);
        QCOMPARE(sim.commands()[0].code, 0x1E);
        QVERIFY(!sim.innerEnabled());
        QVERIFY(sim.outerEnabled());
        // A ring still at zero shows that the rejected move to 90 had no effect.
        QCOMPARE(sim.innerPosition(), 0.0);
    }
};

// QSerialPort relies on an event dispatcher, so a core application is created, without any GUI.
QTEST_GUILESS_MAIN(TestTurntableQzSim)
#include "tst_turntable_qz_sim.moc"
