// Code 6 on every make against its simulated controller, on the fast clock:
// the step lines, trigger labels and run end come out as the runs' tables
// give them whatever the make, and the waits are the runs' own plus what the
// make's return to zero takes.
#include "FastTurnTableTicker.h"
#include "SimTurntableQZ.h"
#include "SimTurntableRig.h"
#include "SimTurntableSelmora.h"
#include "SimTurntableVesko.h"
#include "SimTurntableVeskoHotheat.h"
#include "StationSettings.h"
#include "TurnTableExpectedRuns.h"
#include "TurnTableTrace.h"
#include "WorkerThread_turn_table.h"

#include <QtTest>

using namespace TurnTableExpected;

namespace {
// The labels of a trace in order, commands, returns to zero and waits left out.
QStringList labelsOf(const QStringList &events)
{
    QStringList out;
    for (const QString &e : events)
        if (!e.startsWith("cmd ") && e != "zero" && !e.startsWith("wait "))
            out << e;
    return out;
}

// The controller simulator of a turntable type.
std::unique_ptr<SimTurntable> simulatorOf(int type)
{
    switch (type) {
    case 1: return std::make_unique<SimTurntableSelmora>();
    case 2: return std::make_unique<SimTurntableVesko>();
    case 4: return std::make_unique<SimTurntableVeskoHotheat>();
    default: return std::make_unique<SimTurntableQZ>();
    }
}
} // namespace

class TestTurnTableScriptsMakes : public QObject
{
    Q_OBJECT

private slots:
    void init() { applyDwell(defaults); }
    void code6OnEveryMake_data();
    void code6OnEveryMake();
    void stopOnEveryMake_data();
    void stopOnEveryMake();
};

void TestTurnTableScriptsMakes::code6OnEveryMake_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("zeroSecs"); // seconds of one return to zero; -1: as long as the make needs
    QTest::newRow("QZ") << 0 << 1;
    QTest::newRow("selmora") << 1 << 0;
    QTest::newRow("vesko") << 2 << -1;
    QTest::newRow("vesko with chamber") << 4 << 1;
}

void TestTurnTableScriptsMakes::code6OnEveryMake()
{
    QFETCH(int, type);
    QFETCH(int, zeroSecs);
    std::unique_ptr<SimTurntable> sim = simulatorOf(type);
    sim->setStreamIntervalMs(1);
    sim->setFramesPerInterval(10); // the selmora make publishes one status per several frames
    sim->setTimeScale(300);
    QVERIFY(sim->start());
    WorkerThread_turn_table *worker = createTurnTableByType(type);
    auto *ticker = new FastTurnTableTicker(true, 500);
    worker->setTicker(std::unique_ptr<TurnTableTicker>(ticker));
    TurnTableTrace trace(worker, ticker);
    {
        SimTurntableRig rig(worker, *sim, false);
        QVERIFY(rig.startAndWaitOpen());
        QVERIFY(rig.isOpen);
        rig.run([worker] { worker->rev_common_cmd(6); });
        QVERIFY(rig.waitLabel(62, 1, 120000));
        rig.sync();
        QCOMPARE(rig.labelCount(59), 0);
        QCOMPARE(rig.logsWith(84).last(), QString("0min"));

        Expected e;
        e.label(75, "加速度计+陀螺仪标定");
        expectAccelRun(e, 0, true, defaults);
        expectGyroRun(e, 0, 100, defaults);
        e.label(62);
        const QStringList events = trace.events();
        QCOMPARE(labelsOf(events), labelsOf(e.merged()));
        const int returnsToZero = e.ev.count("zero");
        QCOMPARE(returnsToZero, 6);
        if (zeroSecs >= 0)
            QCOMPARE(TurnTableTrace::totalWait(events), 692 + 336 + returnsToZero * zeroSecs);
        else
            QVERIFY(TurnTableTrace::totalWait(events) > 692 + 336);
        QCOMPARE(sim->badFrames(), 0);
        QVERIFY(sim->commandCount() > 20);
    }
}

void TestTurnTableScriptsMakes::stopOnEveryMake_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("frames"); // port, make's command byte and ring of each frame taken
    // The return to zero's first command, then the stop in its one-second
    // wait: no second zero command, each ring stopped once.
    QTest::newRow("QZ") << 0 << QStringList{"0 17 1", "0 31 1", "0 47 2"};
    // Its own sequence begins with the inner ring's stop; the closing stop is
    // one stop command, which stops both rings.
    QTest::newRow("vesko") << 2 << QStringList{"0 2 1", "0 2 1", "0 2 2"};
    QTest::newRow("vesko with chamber") << 4 << QStringList{"0 129 1", "0 128 1", "0 128 2"};
    // The zero frames on both drives, the stop in the move time's wait.
    QTest::newRow("selmora") << 1
                             << QStringList{"0 163 1", "0 165 1", "0 167 1", "0 162 1",
                                            "1 163 2", "1 165 2", "1 167 2", "1 162 2"};
}

// A stop in the first second of code 16: what each controller takes until
// the end of the stopped run.
void TestTurnTableScriptsMakes::stopOnEveryMake()
{
    QFETCH(int, type);
    QFETCH(QStringList, frames);
    std::unique_ptr<SimTurntable> sim = simulatorOf(type);
    sim->setStreamIntervalMs(1);
    sim->setFramesPerInterval(10);
    sim->setTimeScale(300);
    QVERIFY(sim->start());
    WorkerThread_turn_table *worker = createTurnTableByType(type);
    auto *ticker = new FastTurnTableTicker(true, 500);
    ticker->onTick = [](WorkerThread_turn_table &w) { w.requestStop(); };
    worker->setTicker(std::unique_ptr<TurnTableTicker>(ticker));
    SimTurntableRig rig(worker, *sim, false);
    QVERIFY(rig.startAndWaitOpen());
    QVERIFY(rig.isOpen);
    rig.run([worker] { worker->rev_common_cmd(16); });
    QTRY_VERIFY_WITH_TIMEOUT(rig.logsWith(74).contains("运行已停止：内外框已停车"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(sim->commandCount() >= frames.size(), 10000);
    QTest::qWait(300); // a frame too many would come now
    rig.sync();
    // In order per port (the two drives' lines are read apart).
    QStringList taken;
    for (int port = 0; port < sim->portCount(); ++port)
        for (const SimTurntableCommand &c : sim->commands())
            if (c.port == port)
                taken << QString("%1 %2 %3").arg(c.port).arg(c.code).arg(c.ring);
    QCOMPARE(taken, frames);
    QCOMPARE(rig.labelCount(59), 0);
    QCOMPARE(rig.labelCount(62), 0);
    QCOMPARE(rig.labelCount(46), 0);
}

QTEST_GUILESS_MAIN(TestTurnTableScriptsMakes)
#include "tst_turntable_scripts_makes.moc"
