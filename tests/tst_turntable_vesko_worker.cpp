// The VK turntable worker against its simulated controller (100 Hz status
// with a frame counter): frames of each operation, derived rates, the
// repeated-counter case, the return to zero and its failure, and code 6.
#include "SimTurntableRig.h"
#include "TurnTableWorkerTest.h"
#include "SimTurntableVesko.h"
#include "Workerthread_turn_table_vesko.h"

#include <QDir>
#include <QtTest>

namespace {

// A status frame from the field table.
QByteArray statusFrame(uint8_t counter, uint32_t ip, uint32_t op)
{
    // Positions are in 1e-4 degrees, so 10000 stands for 1°. The worker derives its rates from
    // successive positions, so a frame needs nothing in the two fields that are passed as zero.
    return TurnTableFrames::vesko(counter, 0, ip, 0, op);
}

// Reads a flag in the thread that owns it, so the test does not race with the worker. The call
// waits in the worker's event queue, which also means that work queued there earlier has been done
// before the flag is read. It must be called from the test thread: a blocking queued call into the
// caller's own thread would deadlock.
bool readOnWorker(SimTurntableRig &rig, bool WorkerThread_turn_table::*member)
{
    bool v = false;
    WorkerThread_turn_table *w = rig.worker;
    // Capturing by reference is sound only because the call blocks until the lambda has run. If
    // the call could not be delivered, v would stay false.
    QMetaObject::invokeMethod(w, [&] { v = w->*member; }, Qt::BlockingQueuedConnection);
    return v;
}

} // namespace

// Each test builds a simulated controller first and the rig second, so the rig is destroyed before
// the controller. Requests are run on the worker through the rig, and the results are read from
// the frames the controller received and from the statuses and labelled log lines the rig
// collected.
class TestTurntableVeskoWorker : public TurnTableWorkerTest
{
    Q_OBJECT

private slots:
    void opensAndDerivesRates()
    {
        SimTurntableVesko sim;
        sim.setPositions(90.0, 180.0);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_vesko, sim);
        QVERIFY(rig.startAndWaitOpen());
        QVERIFY(rig.isOpen);
        QVERIFY(rig.waitStatuses(2));
        QTRY_COMPARE_WITH_TIMEOUT(sim.hostBaud(), 115200u, 5000);
        // Status values 0 and 3 are the inner and outer positions in 1e-4 degrees, 1 and 4 their
        // rates in 1e-4 deg/s: 90.0° reads as 900000.
        QCOMPARE(rig.statuses->last().at(0).value<int32_t>(), 900000);
        QCOMPARE(rig.statuses->last().at(3).value<int32_t>(), 1800000);
        QVERIFY(rig.waitLabel(37));
        QCOMPARE(rig.logsWith(37).first(), QString("turntable1_0_0"));

        // The inner ring at 10 deg/s: the filtered rate settles at 100000 (1e-4 deg/s).
        WorkerThread_turn_table *w = rig.worker;
        rig.run([w] { w->on_send_turn_table_cmd_general(19, 10, 0, 40); });
        QVERIFY(sim.waitForCommands(1, 5000));
        // Counted after the command has arrived, so the next 150 statuses, about 1.5 s at 100 Hz,
        // belong to the moving ring. With nine tenths of the old rate kept at each step, nothing
        // noticeable of the standstill remains by then.
        const int seen = rig.statuses->size();
        QVERIFY(rig.waitStatuses(seen + 150));
        const int rate = rig.statuses->last().at(1).value<int32_t>();
        // The margin of 3000 is 0.3 deg/s, or 3 % of the commanded rate. The outer ring was not
        // commanded, and its rate must be exactly zero.
        QVERIFY2(qAbs(rate - 100000) < 3000, qPrintable(QString::number(rate)));
        QCOMPARE(rig.statuses->last().at(4).value<int32_t>(), 0);
    }

    void operationFrames_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("expected");
        // 0D BB A0 is 900000, the angle in 1e-4 degrees, and 00 28 is the 40 from the call. The
        // last two bytes are the sum of the bytes after 55 AA: 01+04+0D+BB+A0+01+86+A0+28 = 02BC
        // in hex.
        QTest::newRow("inner to 90") << 0 << "55 AA 01 04 00 0D BB A0 01 86 A0 00 28 00 02 BC";
        // The sign has its own byte, so -100 goes out as 01 with a positive magnitude. 01 86 A0 is
        // 100000: a commanded rate counts in 1e-3 deg/s, unlike the angles and the published
        // rates.
        QTest::newRow("inner at -100") << 1 << "55 AA 01 05 01 00 00 00 01 86 A0 00 28 00 01 56";
        // A stop of either ring stops both, inner first.
        QTest::newRow("stop inner")
            << 2 << "55 AA 01 02 00 00 00 00 00 00 00 00 00 00 00 03 | 55 AA 02 02 00 00 00 00 00 00 00 00 00 00 00 04";
        QTest::newRow("stop outer")
            << 3 << "55 AA 01 02 00 00 00 00 00 00 00 00 00 00 00 03 | 55 AA 02 02 00 00 00 00 00 00 00 00 00 00 00 04";
        // -90°: sign 01, magnitude 900000.
        QTest::newRow("outer to -90") << 4 << "55 AA 02 04 01 0D BB A0 01 86 A0 00 28 00 02 BE";
    }
    void operationFrames()
    {
        QFETCH(int, op);
        QFETCH(QString, expected);
        SimTurntableVesko sim;
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_vesko, sim);
        QVERIFY(rig.startAndWaitOpen());
        WorkerThread_turn_table *w = rig.worker;
        // The number of frames to wait for follows from the expected text: a stop row holds one
        // separator and so waits for two frames, the other rows for one.
        QVERIFY(rig.runUntilFrames(sim, expected.count('|') + 1, [w, op] {
            // Not carried by this make: swing, drive switches; the marker stop comes last.
            w->on_send_turn_table_cmd_general(18, 10, 0, 30);
            w->enableTurnTableX();
            w->unEnableTurnTableY();
            switch (op) {
            case 0: w->on_send_turn_table_cmd_general(17, 90, 0, 40); break;
            case 1: w->on_send_turn_table_cmd_general(19, -100, 0, 40); break;
            case 2: w->on_send_turn_table_cmd_general(31, 0, 0, 0); break;
            case 3: w->on_send_turn_table_cmd_general(47, 0, 0, 0); break;
            case 4: w->on_send_turn_table_cmd_general(33, -90, 0, 40); break;
            }
        }));
        // The whole list is compared, so a frame caused by the swing or the drive switches would
        // show up here as an extra one.
        QCOMPARE(commandFrames(sim), expected);
        QCOMPARE(sim.badFrames(), 0);
    }

    void wrappedMagnitudeRefused()
    {
        SimTurntableVesko sim;
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_vesko, sim);
        QVERIFY(rig.startAndWaitOpen());
        WorkerThread_turn_table *w = rig.worker;
        QVERIFY(rig.runUntilFrames(sim, 1, [w] {
            // The largest 24-bit magnitude is 16777215, which is 1677.7215° for an angle. Cut to
            // 24 bits, 17000000 would become 222784, a move to about 22.28° instead of 1700°.
            w->on_send_turn_table_cmd_general(17, 1700, 0, 40);  // 17000000 > 24 bits
            // Rates count in 1e-3 deg/s, so their limit lies at 16777.215 deg/s, ten times the
            // number that limits an angle.
            w->on_send_turn_table_cmd_general(35, 20000, 0, 40); // 20000000 > 24 bits
            w->on_send_turn_table_cmd_general(17, 10, 0, 40);
        }));
        QCOMPARE(sim.commandCount(), 1);
        // The one command that arrived is the third request, so neither refused value was sent in
        // a shortened form. Each refusal leaves its own log line.
        QCOMPARE(sim.commands()[0].value, 10.0);
        QCOMPARE(rig.logsWith(74).filter("未发送").size(), 2);
    }

    void repeatedCounterKeepsPublishing()
    {
        SimTurntableVesko sim;
        // The controller's own stream is off, so the five injected frames are the only ones and
        // their counters and positions are fully known.
        sim.setStreaming(false);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_vesko, sim);
        QVERIFY(rig.startAndWaitOpen());
        // 1° a frame (100 deg/s); then the counter repeats with a new position.
        QByteArray in;
        for (int i = 1; i <= 3; ++i)
            in += statusFrame(uint8_t(i), uint32_t(i * 10000), 0);
        in += statusFrame(3, 50000, 0);
        in += statusFrame(4, 60000, 0);
        // All five frames go out as one block, so the worker has to find the frame boundaries
        // itself.
        sim.inject(in);
        QVERIFY(rig.waitStatuses(5));
        rig.sync();
        const auto &s = *rig.statuses;
        QCOMPARE(s.size(), 5);
        // Positions always go out.
        QCOMPARE(s[3].at(0).value<int32_t>(), 50000);
        QCOMPARE(s[4].at(0).value<int32_t>(), 60000);
        // The repeated counter keeps the rate; the next step counts from its position.
        QCOMPARE(s[3].at(1).value<int32_t>(), s[2].at(1).value<int32_t>());
        // From 50000 to 60000 is 1° in one 10 ms frame, or 100 deg/s, which enters the filter with
        // a weight of 0.1. Had the step been counted from 30000, the last position before the
        // repeat, it would be 300 deg/s and the result 20 deg/s higher, far outside the margin.
        const double expected = 0.9 * s[2].at(1).value<int32_t>() / 10000.0 + 0.1 * 100.0;
        QVERIFY(qAbs(s[4].at(1).value<int32_t>() / 10000.0 - expected) < 0.01);
    }

    void returnToZero()
    {
        SimTurntableVesko sim;
        sim.setPositions(90.0, 200.0);
        sim.setTimeScale(300);
        sim.setStreamIntervalMs(2);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_vesko, sim);
        QVERIFY(rig.startAndWaitOpen());
        QVERIFY(rig.waitStatuses(1));
        WorkerThread_turn_table *w = rig.worker;
        // The rings run 300 times faster than real time here, so both are home soon after their
        // move commands. A ring still away from zero would bring another round of four frames and
        // break the exact comparison below.
        QVERIFY(rig.runUntilFrames(sim, 4, [w] { w->turn_table_return_to_zero(); }, 300));
        // Stop inner, stop outer, inner to 0, outer to 0: one round, the rings are home.
        QCOMPARE(commandFrames(sim), QString("55 AA 01 02 00 00 00 00 00 00 00 00 00 00 00 03 | "
                                      "55 AA 02 02 00 00 00 00 00 00 00 00 00 00 00 04 | "
                                      "55 AA 01 04 00 00 00 00 01 86 A0 00 28 00 01 54 | "
                                      "55 AA 02 04 00 00 00 00 01 86 A0 00 28 00 01 55"));
        QVERIFY(qAbs(sim.innerPosition()) < 1e-6);
        QVERIFY(!readOnWorker(rig, &WorkerThread_turn_table::trackingError));
        QCOMPARE(rig.logsWith(74).filter("回零失败").size(), 0);
    }

    void returnToZeroGivesUp()
    {
        SimTurntableVesko sim;
        sim.setPositions(90.0, 0.0);
        // At scale 0 the controller still receives commands and sends statuses, but the positions
        // stay put. This tests a ring that does not move, not a lost connection.
        sim.setTimeScale(0); // the rings never move
        sim.setStreamIntervalMs(2);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_vesko, sim);
        QVERIFY(rig.startAndWaitOpen());
        QVERIFY(rig.waitStatuses(1));
        WorkerThread_turn_table *w = rig.worker;
        rig.run([w] { w->turn_table_return_to_zero(); });
        QVERIFY(rig.waitLabel(74, 1, 30000));
        rig.sync();
        // The first round and five repeats, then the report and the tracking error.
        QCOMPARE(sim.commandCount(), 6 * 4);
        QCOMPARE(rig.logsWith(74).filter("回零失败").size(), 1);
        QVERIFY(readOnWorker(rig, &WorkerThread_turn_table::trackingError));
    }

    // A turntable that never reaches zero fails the run: no run end.
    void code6FailsWhenZeroIsNeverReached()
    {
        SimTurntableVesko sim;
        sim.setPositions(90.0, 0.0);
        sim.setTimeScale(0);
        sim.setStreamIntervalMs(1);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_vesko, sim);
        QVERIFY(rig.startAndWaitOpen());
        WorkerThread_turn_table *w = rig.worker;
        rig.run([w] { w->rev_common_cmd(6); });
        // The absence of labels 62 and 46 means something only after the run has come to its end,
        // so the test first waits for label 59.
        QVERIFY(rig.waitLabel(59, 1, 60000));
        rig.sync();
        QCOMPARE(rig.logsWith(74).filter("回零失败").size(), 1);
        QCOMPARE(rig.labelCount(62), 0);
        QCOMPARE(rig.labelCount(46), 0);
    }

    void code6AgainstTheController()
    {
        SimTurntableVesko sim;
        sim.setStreamIntervalMs(1);
        sim.setTimeScale(300);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_vesko, sim);
        QVERIFY(rig.startAndWaitOpen());
        rig.runCode6();
        // A failed check inside runCode6 returns only from that function. Without this test the
        // checks below would go on with a run that has already failed.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(rig.logsWith(74).filter("回零失败").size(), 0);
        QVERIFY(sim.commandCount() > 20);
        QCOMPARE(sim.badFrames(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTurntableVeskoWorker)
#include "tst_turntable_vesko_worker.moc"
