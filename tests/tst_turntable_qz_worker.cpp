// The QZ turntable worker against the simulated controller: the frames it
// sends for each operation, the statuses it publishes, the turntable log, the
// refusals and the open failures.
#include "SimTurntableQZ.h"
#include "SimTurntableRig.h"
#include "TurnTableWorkerTest.h"
#include "Workerthread_turn_table_QZ.h"

#include <QDir>
#include <QDirIterator>
#include <QtTest>

#include <limits>

class TestTurntableQzWorker : public TurnTableWorkerTest
{
    Q_OBJECT

private slots:
    void opensAndPublishes()
    {
        SimTurntableQZ sim;
        // Set before the start, so the first status published already carries these positions.
        sim.setPositions(90.0, -45.5);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_QZ, sim);
        QVERIFY(rig.startAndWaitOpen());
        QVERIFY(rig.isOpen);
        QVERIFY(rig.waitStatuses(3));
        // Polled with a timeout, since the baud rate may become visible on the simulator's side
        // later than the open result on this one.
        QTRY_COMPARE_WITH_TIMEOUT(sim.hostBaud(), 115200u, 5000);
        const QVariantList s = rig.statuses->last();
        // The signal carries raw protocol units: 90.0 gives 900000 and -45.5 gives -455000. Its
        // arguments run inner position, rate, status, then the outer ring from index 3.
        QCOMPARE(s.at(0).value<int32_t>(), 900000);
        QCOMPARE(s.at(1).value<int32_t>(), 0);
        QCOMPARE(s.at(3).value<int32_t>(), -455000);
        QCOMPARE(s.at(2).value<uint16_t>(), uint16_t(0x01)); // drive on, holding
        QVERIFY(rig.waitLabel(37, 3));
        QCOMPARE(rig.logsWith(37).first(), QString("turntable1_0_0"));
        // Label 59 carries the open failure message, so it must not appear after a successful
        // open.
        QCOMPARE(rig.labelCount(59), 0);

        // One log file of today, a line per status: 7 fields, each followed by ",".
        rig.sync();
        const QString folder = "log/log_TurnTable/" + QDate::currentDate().toString("yyyy_MMdd");
        QStringList files = QDir(folder).entryList({"T*.txt"}, QDir::Files);
        // Exactly one file is expected, which is why the folder is removed at the end: a file left
        // behind would break this count on the next run of the day.
        QCOMPARE(files.size(), 1);
        QFile f(folder + "/" + files.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QVERIFY(lines.size() >= 3);
        const QList<QByteArray> fields = lines.first().split(',');
        // Seven fields with a comma after each split into eight parts, the last of them empty.
        // Positions are logged in degrees, so 900000 appears as 90.
        QCOMPARE(fields.size(), 8);
        QCOMPARE(fields[1], QByteArray("90"));
        QCOMPARE(fields[2], QByteArray("0"));
        QCOMPARE(fields[3], QByteArray("1"));
        QCOMPARE(fields[4], QByteArray("-45.5"));
        QCOMPARE(fields[7], QByteArray());
        QDir(folder).removeRecursively();
    }

    // The op number picks a case in the switch of operationFrames, and the expected text is the
    // frames in sending order, joined by " | ". A new row needs a matching case there.
    void operationFrames_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("frames");
        QTest::newRow("inner to 90 at 40") << 0 << "AA A5 55 11 A0 BB 0D 00 A0 80 1A 06 00 5D";
        QTest::newRow("inner at -30") << 1 << "AA A5 55 13 20 6C FB FF A0 80 1A 06 00 7D";
        QTest::newRow("stop inner") << 2 << "AA A5 55 1F 00 00 00 00 A0 00 00 00 00 63";
        QTest::newRow("inner drive off") << 3 << "AA A5 55 1E 00 00 00 00 80 00 00 00 00 42";
        QTest::newRow("inner drive on") << 4 << "AA A5 55 1E 00 00 00 00 00 00 00 00 00 C2";
        QTest::newRow("outer drive on") << 5 << "AA A5 55 2E 00 00 00 00 00 00 00 00 00 D2";
        QTest::newRow("outer drive off") << 6 << "AA A5 55 2E 00 00 00 00 80 00 00 00 00 52";
        // Return to zero: inner to 0 at 40, a second, outer to 0 at 40.
        QTest::newRow("return to zero") << 7
                                        << "AA A5 55 11 00 00 00 00 A0 80 1A 06 00 F5 | "
                                           "AA A5 55 21 00 00 00 00 A0 80 1A 06 00 05";
        QTest::newRow("swing move") << 8 << "AA A5 55 12 A0 86 01 00 A0 E0 93 04 00 F4";
    }
    void operationFrames()
    {
        QFETCH(int, op);
        QFETCH(QString, frames);
        SimTurntableQZ sim;
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_QZ, sim);
        QVERIFY(rig.startAndWaitOpen());
        QVERIFY(rig.isOpen);
        WorkerThread_turn_table *w = rig.worker;
        // One separator means two frames, so return to zero waits for 2 and the other rows for 1.
        const int count = frames.count('|') + 1;
        QVERIFY(rig.runUntilFrames(sim, count, [w, op] {
            switch (op) {
            // The third argument is 0 here, yet the expected frame has A0 in that place: the
            // worker sends the fixed general value whatever the caller passes.
            case 0: w->on_send_turn_table_cmd_general(17, 90, 0, 40); break;
            case 1: w->on_send_turn_table_cmd_general(19, -30, 0, 40); break;
            case 2: w->on_send_turn_table_cmd_general(31, 0, 0, 0); break;
            case 3: w->unEnableTurnTableX(); break;
            case 4: w->enableTurnTableX(); break;
            case 5: w->enableTurnTableY(); break;
            case 6: w->unEnableTurnTableY(); break;
            case 7: w->turn_table_return_to_zero(); break;
            case 8: w->on_send_turn_table_cmd_general(18, 10, 0, 30); break;
            }
        }, 0));
        // The whole text is compared, so return to zero also fails if the outer ring is commanded
        // before the inner one.
        QCOMPARE(commandFrames(sim), frames);
        QCOMPARE(sim.badFrames(), 0);
    }

    // Proving that nothing was sent needs an end point, so a valid stop follows the three refused
    // calls. When it arrives as the only command, the others produced no frame.
    void refusedValuesSendNothing()
    {
        SimTurntableQZ sim;
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_QZ, sim);
        QVERIFY(rig.startAndWaitOpen());
        WorkerThread_turn_table *w = rig.worker;
        QVERIFY(rig.runUntilFrames(sim, 1, [w] {
            const float nan = std::numeric_limits<float>::quiet_NaN();
            // Straight to the make: its own checks refuse what the fields cannot carry.
            w->send_turn_table_cmd_general(17, nan, 0, 40);
            // 300000 * 10000 = 3000000000 is above the int32 maximum; the next call fails for a
            // negative move rate instead.
            w->send_turn_table_cmd_general(19, 300000.0f, 0, 40);
            w->send_turn_table_cmd_general(33, 10, 0, -40);
            w->send_turn_table_cmd_general(31, 0, 0, 0); // the marker that the rest was refused
        }, 0));
        QCOMPARE(sim.commands().size(), 1);
        QCOMPARE(sim.commands()[0].code, 31);
        // Each refusal has to leave its own log line under label 74 containing "未发送" (not sent),
        // so a command is not dropped silently.
        QCOMPARE(rig.logsWith(74).filter("未发送").size(), 3);
    }

    void corruptFramesDropped()
    {
        SimTurntableQZ sim;
        // With the simulator's own stream off, the injected bytes are the only source of statuses
        // and the count below is exact.
        sim.setStreaming(false);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_QZ, sim);
        QVERIFY(rig.startAndWaitOpen());
        // A frame built here from the table: inner 1°, outer 2°.
        const QByteArray good = TurnTableFrames::qz(10000, 0, 0, 20000, 0, 0);
        QByteArray bad = good;
        bad[21] = char(good[21] + 1);
        // A torn frame takes the next frame's bytes as its own: that one is lost too.
        sim.inject(bad + QByteArray::fromHex("AA") + good + good.left(9) + good + good);
        QVERIFY(rig.waitStatuses(1));
        // The first status alone would not reveal a frame accepted by mistake, so this leaves time
        // for a second one to show up.
        QTest::qWait(200);
        rig.sync();
        // The bad sum, the frame behind a doubled AA and the torn one are lost.
        QCOMPARE(rig.statuses->size(), 1);
        QCOMPARE(rig.statuses->first().at(0).value<int32_t>(), 10000);
        QCOMPARE(rig.statuses->first().at(3).value<int32_t>(), 20000);
    }

    // Inside a script the event loop does not run: a read still takes in what
    // the controller sent meanwhile.
    void readWhileTheLoopIsBlocked()
    {
        SimTurntableQZ sim;
        sim.setStreaming(false);
        sim.setPositions(12.5, 0);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_QZ, sim);
        QVERIFY(rig.startAndWaitOpen());
        WorkerThread_turn_table *w = rig.worker;
        // The worker's thread stores count before done, and this one reads count only after it has
        // seen done. The atomic flag orders the two, so count itself can stay a plain integer.
        std::atomic<bool> done{false};
        uint64_t count = 0;
        rig.run([&, w] {
            // The sleep holds the worker's event loop while the frames are injected from outside.
            // They have to arrive within these 300 ms, so that readDate finds them waiting.
            QThread::msleep(300);
            w->readDate();
            count = w->decodedStatusCount();
            done = true;
        });
        const QByteArray good = TurnTableFrames::qz(10000, 0, 0, 20000, 0, 0);
        sim.inject(good.repeated(3));
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
        // All three frames must come out of the one readDate call; taking a single frame per call
        // would give 1.
        QCOMPARE(count, uint64_t(3));
    }

    void openFailure()
    {
        SimTurntableRig rig(new Workerthread_turn_table_QZ, "/dev/nonexistent-turntable", QString());
        // True here only means that the worker reported a result; whether the port opened is in
        // isOpen, checked next.
        QVERIFY(rig.startAndWaitOpen());
        QVERIFY(!rig.isOpen);
        QVERIFY(rig.waitLabel(59));
        QCOMPARE(rig.logsWith(59).first(), QString("转台串口打开失败，请重新打开串口或重启软件!"));
        // Later commands are dropped without a crash.
        WorkerThread_turn_table *w = rig.worker;
        rig.run([w] { w->on_send_turn_table_cmd_general(17, 90, 0, 40); });
        rig.sync();
    }

    void emptyPortNameEmitsNothing()
    {
        SimTurntableRig rig(new Workerthread_turn_table_QZ, QString(), QString());
        // Plain start is used because no open result is expected, so there would be nothing for
        // startAndWaitOpen to wait for.
        rig.start();
        rig.sync();
        QTest::qWait(100);
        rig.sync();
        QCOMPARE(rig.opened->size(), 0);
        QCOMPARE(rig.logs->size(), 0);
    }

    // Code 6 on the fast clock: both calibration triggers, the remaining-time
    // end and the run end, and the rings moved by the script.
    void code6AgainstTheController()
    {
        SimTurntableQZ sim;
        // A status every millisecond matters at 200 times speed: one real millisecond is 0.2
        // simulated seconds, in which a ring at 40 deg/s turns 8 degrees.
        sim.setStreamIntervalMs(1);
        sim.setTimeScale(200);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_QZ, sim);
        QVERIFY(rig.startAndWaitOpen());
        QVERIFY(rig.isOpen);
        rig.runCode6();
        // A failed check inside runCode6 returns only from that helper, so the test has to stop
        // here itself before it judges an incomplete run.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(rig.logsWith(75).first(), QString("加速度计+陀螺仪标定"));
        QCOMPARE(rig.logsWith(84).last(), QString("0min"));
        const QList<int> trace = rig.labelTrace();
        QVERIFY(trace.indexOf(46) < trace.indexOf(47));
        // Label 62 has to close the trace; a message logged after the run end would fail here.
        QCOMPARE(trace.last(), 62);
        QVERIFY(sim.commandCount() > 20);
        QCOMPARE(sim.badFrames(), 0);
    }

    void closeThenCommandsDropped()
    {
        SimTurntableQZ sim;
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_QZ, sim);
        QVERIFY(rig.startAndWaitOpen());
        WorkerThread_turn_table *w = rig.worker;
        // Both calls sit in one function, so the command is certain to come after the close and
        // meets a worker without a port.
        rig.run([w] {
            w->closePort();
            w->on_send_turn_table_cmd_general(17, 90, 0, 40);
        });
        rig.sync();
        // Gives a frame sent by mistake time to reach the simulator before the count is checked
        // for zero.
        QTest::qWait(100);
        QCOMPARE(sim.commandCount(), 0);
        // The null pointer shows that closePort clears the member as well as closing the port.
        QVERIFY(w->serialPort == nullptr);
    }
};

// Worker, simulator and timed waits need a core application with its event loop, but no GUI.
QTEST_GUILESS_MAIN(TestTurntableQzWorker)
#include "tst_turntable_qz_worker.moc"
