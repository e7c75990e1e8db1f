// The worker of the VK turntable with chamber against its simulated
// controller: frames of each operation and drive switch, every second status
// published, no link label, and code 6.
#include "SimTurntableRig.h"
#include "TurnTableWorkerTest.h"
#include "SimTurntableVeskoHotheat.h"
#include "Workerthread_turn_table_vesko_hotheat.h"

#include <QDir>
#include <QtTest>

namespace {

QByteArray statusFrame(uint16_t isw, int32_t ip, int32_t ir, uint16_t osw, int32_t op, int32_t orate)
{
    return TurnTableFrames::veskoHotheat(isw, ip, ir, osw, op, orate);
}

} // namespace

class TestTurntableVeskoHotheatWorker : public TurnTableWorkerTest
{
    Q_OBJECT

private slots:
    void everySecondStatusPublished()
    {
        SimTurntableVeskoHotheat sim;
        // With streaming off, the ten injected frames are the only ones, and the choice of every
        // second one starts from a known count.
        sim.setStreaming(false);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_vesko_hotheat, sim);
        QVERIFY(rig.startAndWaitOpen());
        QVERIFY(rig.isOpen);
        QTRY_COMPARE_WITH_TIMEOUT(sim.hostBaud(), 115200u, 5000);
        QByteArray in;
        // Each frame carries its own number in the inner position. A published status therefore
        // tells which frame it came from: -899998 is frame 2.
        for (int i = 1; i <= 10; ++i)
            in += statusFrame(0x1280, -900000 + i, 1000000, 0x0003, 1800000, -5);
        sim.inject(in);
        QVERIFY(rig.waitStatuses(5));
        // Five statuses are already there. The pause gives a sixth time to turn up, which would
        // mean that more than every second frame is published.
        QTest::qWait(200);
        rig.sync();
        QCOMPARE(rig.statuses->size(), 5);
        // The second, fourth, ... frame; the status's low byte.
        const QVariantList s = rig.statuses->first();
        QCOMPARE(s.at(0).value<int32_t>(), -900000 + 2);
        QCOMPARE(s.at(1).value<int32_t>(), 1000000);
        // The published status is the low byte of the word: 0x1280 becomes 0x80. The log below has
        // the full word as decimal 4736.
        QCOMPARE(s.at(2).value<uint16_t>(), uint16_t(0x80));
        QCOMPARE(s.at(3).value<int32_t>(), 1800000);
        QCOMPARE(s.at(5).value<uint16_t>(), uint16_t(0x03));
        QCOMPARE(rig.labelCount(37), 0);

        // The log keeps the whole status words.
        const QString folder = "log/log_TurnTable/" + QDate::currentDate().toString("yyyy_MMdd");
        const QStringList files = QDir(folder).entryList({"T*.txt"}, QDir::Files);
        // The check needs a single log file for the day, which is why the folder is removed at the
        // end of the test. Files left behind would make the count wrong on the next run.
        QCOMPARE(files.size(), 1);
        QFile f(folder + "/" + files.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> fields = f.readLine().trimmed().split(',');
        QCOMPARE(fields.size(), 8);
        QCOMPARE(fields[2], QByteArray("1000000"));
        QCOMPARE(fields[3], QByteArray("4736")); // 0x1280
        // The log holds the outer position in degrees, 1800000 / 10000 = 180, whereas the rate in
        // field 2 keeps its raw units.
        QCOMPARE(fields[4], QByteArray("180"));
        QDir(folder).removeRecursively();
    }

    // op selects a case of the switch in operationFrames(). In the last row the check is computed
    // from the bytes that are not zero: the sum is 0x41D, of which 1D remains. Padding to two
    // digits keeps the text in step with the frame dump even for a sum below 0x10.
    void operationFrames_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("expected");
        QTest::newRow("inner to 90") << 0 << "EB 99 07 01 81 A0 BB 0D 00 40 42 0F 00 4E 20 00 F0";
        QTest::newRow("outer at -100") << 1 << "EB 99 07 02 82 00 00 00 00 C0 BD F0 FF 00 13 88 92";
        QTest::newRow("stop outer")
            << 2 << "EB 99 07 01 80 00 00 00 00 00 00 00 00 00 00 00 88 | EB 99 07 02 80 00 00 00 00 00 00 00 00 00 00 00 89";
        // The X switch addresses the inner drive (ring byte 01) and the Y switch the outer one
        // (02). Command 91 switches on, 90 off.
        QTest::newRow("inner drive on") << 3 << "EB 99 07 01 91 00 00 00 00 00 00 00 00 00 00 00 99";
        QTest::newRow("outer drive on") << 4 << "EB 99 07 02 91 00 00 00 00 00 00 00 00 00 00 00 9A";
        QTest::newRow("inner drive off") << 5 << "EB 99 07 01 90 00 00 00 00 00 00 00 00 00 00 00 98";
        QTest::newRow("outer drive off") << 6 << "EB 99 07 02 90 00 00 00 00 00 00 00 00 00 00 00 99";
        // The QZ body through the shared mapping: two moves to 0 with 1000000.
        QTest::newRow("return to zero")
            << 7 << "EB 99 07 01 81 00 00 00 00 40 42 0F 00 4E 20 00 88 | EB 99 07 02 81 00 00 00 00 40 42 0F 00 4E 20 00 89";
        // -90°: -900000 as a signed 32-bit value.
        QTest::newRow("inner to -90") << 8 << "EB 99 07 01 81 60 44 F2 FF 40 42 0F 00 4E 20 00 " + QString("%1").arg(
            (0x07 + 0x01 + 0x81 + 0x60 + 0x44 + 0xF2 + 0xFF + 0x40 + 0x42 + 0x0F + 0x4E + 0x20) & 0xFF, 2, 16, QChar('0')).toUpper();
    }
    void operationFrames()
    {
        QFETCH(int, op);
        QFETCH(QString, expected);
        SimTurntableVeskoHotheat sim;
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_vesko_hotheat, sim);
        QVERIFY(rig.startAndWaitOpen());
        WorkerThread_turn_table *w = rig.worker;
        // The number of frames to wait for is the number of '|' separators plus one; no row here
        // is empty. Were the swing to send anything, its frame would come first and spoil the
        // comparison.
        QVERIFY(rig.runUntilFrames(sim, expected.count('|') + 1, [w, op] {
            w->on_send_turn_table_cmd_general(18, 10, 0, 30); // the swing: nothing
            switch (op) {
            case 0: w->on_send_turn_table_cmd_general(17, 90, 0, 40); break;
            case 1: w->on_send_turn_table_cmd_general(35, -100, 0, 40); break;
            case 2: w->on_send_turn_table_cmd_general(47, 0, 0, 0); break;
            case 3: w->enableTurnTableX(); break;
            case 4: w->enableTurnTableY(); break;
            case 5: w->unEnableTurnTableX(); break;
            case 6: w->unEnableTurnTableY(); break;
            case 7: w->turn_table_return_to_zero(); break;
            case 8: w->on_send_turn_table_cmd_general(17, -90, 0, 40); break;
            }
        }));
        QCOMPARE(commandFrames(sim), expected);
        QCOMPARE(sim.badFrames(), 0);
    }

    void driveSwitchesReachTheDrives()
    {
        SimTurntableVeskoHotheat sim;
        sim.setStreamIntervalMs(5);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_vesko_hotheat, sim);
        QVERIFY(rig.startAndWaitOpen());
        WorkerThread_turn_table *w = rig.worker;
        // Codes 32 and 33 through the dispatcher: both drives off, bit 7 clear.
        rig.run([w] {
            // These numbers belong to rev_common_cmd(), not to on_send_turn_table_cmd_general(),
            // where 33 moves the outer ring to an angle.
            w->rev_common_cmd(32);
            w->rev_common_cmd(33);
        });
        QVERIFY(sim.waitForCommands(2, 5000));
        // Statuses from before the switches may still be arriving with bit 7 set, so the latest
        // one is polled until the bit is clear for both rings. The isEmpty() test must stay first
        // because last() needs an element.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.statuses->isEmpty() && (rig.statuses->last().at(2).value<uint16_t>() & 0x80) == 0
                                     && (rig.statuses->last().at(5).value<uint16_t>() & 0x80) == 0,
                                 5000);
        QVERIFY(!sim.innerEnabled());
        QVERIFY(!sim.outerEnabled());
    }

    void code6AgainstTheController()
    {
        SimTurntableVeskoHotheat sim;
        sim.setStreamIntervalMs(1);
        sim.setTimeScale(300);
        QVERIFY(sim.start());
        SimTurntableRig rig(new Workerthread_turn_table_vesko_hotheat, sim);
        QVERIFY(rig.startAndWaitOpen());
        rig.runCode6();
        // A failure inside runCode6() ends only that helper, so the test has to stop here itself.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(sim.commandCount() > 20);
        QCOMPARE(sim.badFrames(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTurntableVeskoHotheatWorker)
#include "tst_turntable_vesko_hotheat_worker.moc"
