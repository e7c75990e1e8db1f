// The SELMORA turntable worker against two simulated drives on two
// pseudo-terminals: frames per port, one status per 50 good frames of both
// ports, the link label per frame, multi-turn positions, a missing second
// port, and code 6.
#include "SimTurntableRig.h"
#include "StationSettings.h"
#include "TurnTableWorkerTest.h"
#include "SimTurntableSelmora.h"
#include "Workerthread_turn_table_selmora.h"

#include <QDir>
#include <QtTest>

namespace {

QByteArray statusFrame(uint8_t status, int32_t pos, int32_t rate)
{
    return TurnTableFrames::selmora(status, pos, rate);
}

} // namespace

class TestTurntableSelmoraWorker : public TurnTableWorkerTest
{
    Q_OBJECT

private slots:
    void oneStatusPer50Frames()
    {
        SimTurntableSelmora sim;
        // Streaming is switched off before the start so that the injected frames alone are
        // counted. Streamed ones would shift the point at which the fiftieth frame falls.
        sim.setStreaming(false);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_selmora, sim);
        QVERIFY(rig.startAndWaitOpen());
        QVERIFY(rig.isOpen);
        QTRY_COMPARE_WITH_TIMEOUT(sim.hostBaud(0), 230400u, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(sim.hostBaud(1), 230400u, 5000);
        // Outer drive: 400 turns and a bit (360 × counts overflows 32 bits).
        sim.inject(statusFrame(0x02, 2048000000, -1422222).repeated(20), 1);
        // Waiting for the 20 outer labels fixes the order: 20 frames on port 1, then 30 on port 0.
        // Neither port reaches 50 by itself, so a status can appear only if the count runs over
        // both.
        QTRY_COMPARE_WITH_TIMEOUT(rig.logsWith(37).size(), 20, 10000);
        sim.inject(statusFrame(0x01, -1280000, 1422222).repeated(30), 0);
        QVERIFY(rig.waitStatuses(1));
        QTRY_COMPARE_WITH_TIMEOUT(rig.logsWith(37).size(), 50, 10000);
        rig.sync();
        // Read again once all 50 labels are in, so that a surplus status for the same frames would
        // be noticed.
        QCOMPARE(rig.statuses->size(), 1);
        QCOMPARE(rig.logsWith(37).filter("turntable2_0_0").size(), 20);
        QCOMPARE(rig.logsWith(37).filter("turntable1_0_0").size(), 30);
        const QVariantList s = rig.statuses->first();
        // Items 0 to 2 are the inner ring's position, rate and status, items 3 to 5 the outer
        // ring's. Positions are in ten-thousandths of a degree: -1280000 × 360 / 512 = -900000.
        QCOMPARE(s.at(0).value<int32_t>(), -900000);
        QCOMPARE(s.at(1).value<int32_t>(), 999999); // 1422222 × 360 / 512, truncated
        QCOMPARE(s.at(2).value<uint16_t>(), uint16_t(1));
        QCOMPARE(s.at(3).value<int32_t>(), 1440000000);
        // Truncation is toward zero for negative rates too: -999999.84 becomes -999999, not
        // -1000000.
        QCOMPARE(s.at(4).value<int32_t>(), -999999);
        QCOMPARE(s.at(5).value<uint16_t>(), uint16_t(2));
    }

    // A script blocks the event loop: the second drive's frames must still be
    // read by the script's own waits.
    void outerDriveReadDuringAScript()
    {
        SimTurntableSelmora sim;
        sim.setStreaming(false);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_selmora, sim);
        QVERIFY(rig.startAndWaitOpen());
        QVERIFY(rig.isOpen);
        WorkerThread_turn_table *w = rig.worker;
        // The script writes done last. Once the test thread reads it as true, the plain variables
        // written before it are visible as well.
        std::atomic<bool> done{false};
        uint64_t count = 0;
        float outer = 0, inner = 0;
        rig.run([&, w] {
            QThread::msleep(300); // the frames arrive while nothing reads
            w->delay(2);
            // 25 frames from each drive make the 50 that one status needs. If delay() read the
            // first port alone, the count would stay 0 and the outer position would not reach
            // 180°, which is 2560000 counts.
            count = w->decodedStatusCount();
            inner = w->innerPositionDeg;
            outer = w->outerPositionDeg;
            done = true;
        });
        sim.inject(statusFrame(0x02, 2560000, 0).repeated(25), 1);
        sim.inject(statusFrame(0x01, 1280000, 0).repeated(25), 0);
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 20000);
        QCOMPARE(count, uint64_t(1));
        QCOMPARE(inner, 90.0f);
        QCOMPARE(outer, 180.0f);
    }

    void operationFrames_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("inner to 90") << 0 << "EE A7 00 04 57 1C 9E 1E | EE A5 00 15 B3 8E 9E FB | EE A4 00 13 88 00 9E 3F"
                                     << "";
        QTest::newRow("outer to -90") << 1 << ""
                                      << "EE A7 00 04 57 1C 9E 1E | EE A5 00 15 B3 8E 9E FB | EE A4 FF EC 78 00 9E 07";
        QTest::newRow("inner at 100") << 2 << "EE A7 00 0A D9 C7 9E 51 | EE A6 00 15 B3 8E 9E FC" << "";
        // Either stop stops both drives.
        QTest::newRow("stop inner") << 3 << "EE A2 00 00 00 00 9E A2" << "EE A2 00 00 00 00 9E A2";
        QTest::newRow("return to zero") << 4 << "EE A3 00 00 00 00 9E A3 | EE A5 00 04 57 1C 9E 1C | EE A7 00 15 B3 8E 9E FD"
                                        << "EE A3 00 00 00 00 9E A3 | EE A5 00 04 57 1C 9E 1C | EE A7 00 15 B3 8E 9E FD";
    }
    void operationFrames()
    {
        QFETCH(int, op);
        QFETCH(QString, first);
        QFETCH(QString, second);
        SimTurntableSelmora sim;
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_selmora, sim);
        QVERIFY(rig.startAndWaitOpen());
        WorkerThread_turn_table *w = rig.worker;
        // These three calls come first on purpose. A frame sent by one of them would stand ahead
        // of the expected ones on its port and break the comparison.
        rig.run([w, op] {
            // Not carried: swing and drive switches.
            w->on_send_turn_table_cmd_general(18, 10, 0, 30);
            w->enableTurnTableX();
            w->unEnableTurnTableY();
            switch (op) {
            case 0: w->on_send_turn_table_cmd_general(17, 90, 0, 40); break;
            case 1: w->on_send_turn_table_cmd_general(33, -90, 0, 40); break;
            case 2: w->on_send_turn_table_cmd_general(19, 100, 0, 40); break;
            case 3: w->on_send_turn_table_cmd_general(31, 0, 0, 0); break;
            case 4: w->turn_table_return_to_zero(); break;
            }
        });
        // Frames are joined by '|', so a port expects one frame more than it has separators, and
        // none if its text is empty. "inner to 90" gives 2 + 1 + 0 = 3, "return to zero" 3 + 3 =
        // 6.
        const int count = (first.isEmpty() ? 0 : first.count('|') + 1) + (second.isEmpty() ? 0 : second.count('|') + 1);
        QVERIFY(sim.waitForCommands(count, 5000));
        // The wait above can end as soon as the expected number is reached. The extra 50 ms let a
        // surplus frame arrive and be seen in the comparison.
        QTest::qWait(50);
        rig.sync();
        QCOMPARE(commandFrames(sim, 0), first);
        QCOMPARE(commandFrames(sim, 1), second);
        QCOMPARE(sim.badFrames(), 0);
    }

    void scaleOverflowRefused()
    {
        SimTurntableSelmora sim;
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_selmora, sim);
        QVERIFY(rig.startAndWaitOpen());
        WorkerThread_turn_table *w = rig.worker;
        // The stop acts as a marker: it sends one frame to each drive. Two frames in total, the
        // first with code A2, show that the refused move put nothing on the line.
        QVERIFY(rig.runUntilFrames(sim, 2, [w] {
            w->send_turn_table_cmd_general(17, 160000, 0, 40); // 2.27e9 counts
            w->on_send_turn_table_cmd_general(47, 0, 0, 0);
        }));
        QCOMPARE(sim.commandCount(), 2);
        QCOMPARE(sim.commands()[0].code, 0xA2);
        // The filter text means "not sent", so the refusal has to be logged exactly once.
        QCOMPARE(rig.logsWith(74).filter("未发送").size(), 1);
    }

    void emptySecondPortFailsButInnerRingMoves()
    {
        SimTurntableSelmora sim;
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_selmora, sim.portName(0), QString());
        QVERIFY(rig.startAndWaitOpen());
        // startAndWaitOpen() returns true here although the opening failed; isOpen holds the
        // outcome. Tests that need both ports have to check it separately.
        QVERIFY(!rig.isOpen);
        QVERIFY(rig.waitLabel(59));
        QCOMPARE(rig.logsWith(59).first(), QString("转台串口打开失败，请重新打开串口或重启软件!"));
        WorkerThread_turn_table *w = rig.worker;
        rig.run([w] { w->on_send_turn_table_cmd_general(17, 90, 0, 40); });
        QVERIFY(sim.waitForCommands(3, 5000));
        // A move to an angle is three frames (A7, A5, A4), hence two separators.
        QCOMPARE(commandFrames(sim, 0).count('|'), 2);
        // The inner drive's statuses still arrive and are labelled.
        QVERIFY(rig.waitLabel(37, 5));
        QCOMPARE(rig.logsWith(37).filter("turntable2_0_0").size(), 0);
    }

    void code6AgainstTheDrives()
    {
        SimTurntableSelmora sim;
        sim.setStreamIntervalMs(1);
        // Ten frames per 1 ms interval mean that the 50 frames for a status take five intervals at
        // most, which keeps statuses coming while the simulated time runs faster.
        sim.setFramesPerInterval(10);
        sim.setTimeScale(300);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_selmora, sim);
        QVERIFY(rig.startAndWaitOpen());
        QVERIFY(rig.isOpen);
        rig.runCode6();
        // A failed check inside runCode6() returns from that helper only. Without this test the
        // function would carry on after the failure.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!commandFrames(sim, 0).isEmpty());
        QVERIFY(!commandFrames(sim, 1).isEmpty());
        QCOMPARE(sim.badFrames(), 0);
    }

    // Both drives at 5 frames a second, script seconds of 250 ms: one status
    // comes in every 20 script seconds, frames every second. The watch counts
    // frames, so a 24-second code 17 ends as it should.
    void slowStreamIsNotLost()
    {
        // Both times are globals shared with other code, so their values are kept here and put
        // back once the script has ended or timed out.
        const uint8_t move = turnTableMoveTime.load(), gyro = gyroDwellTime.load();
        turnTableMoveTime = 1;
        gyroDwellTime = 2;
        SimTurntableSelmora sim;
        sim.setStreamIntervalMs(200);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_selmora, sim, false);
        // Script seconds of 250 ms turn the 24-second script into about 6 s. The two drives
        // together send 10 frames a second, so a status takes 5 s, and few can appear before the
        // end.
        rig.worker->setTicker(std::make_unique<PacedTurnTableTicker>(250));
        QVERIFY(rig.startAndWaitOpen());
        QVERIFY(rig.isOpen);
        WorkerThread_turn_table *w = rig.worker;
        rig.run([w] { w->rev_common_cmd(17); });
        const bool ended = rig.waitLabel(62, 1, 60000);
        // Put back before QVERIFY(ended), because a failing QVERIFY returns at once and the short
        // times would stay set.
        turnTableMoveTime = move;
        gyroDwellTime = gyro;
        QVERIFY(ended);
        rig.sync();
        QCOMPARE(rig.labelCount(59), 0);
        QCOMPARE(rig.labelCount(47), 1);
        // With a move time of 1 s and a dwell of 2 s this is 6 × 1 + 6 × 2 + 3 × 2 = 24.
        QVERIFY(rig.labelCount(83) >= 24); // 6 moves, 6 rate holds of 2 s, 3 stops of 2 s
        QVERIFY(!w->trackingError);
        QVERIFY(rig.statuses->size() <= 3);
    }
};

QTEST_GUILESS_MAIN(TestTurntableSelmoraWorker)
#include "tst_turntable_selmora_worker.moc"
