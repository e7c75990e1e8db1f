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
} // namespace

class TestTurnTableScriptsMakes : public QObject
{
    Q_OBJECT

private slots:
    void init() { applyDwell(defaults); }
    void code6OnEveryMake_data();
    void code6OnEveryMake();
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
    std::unique_ptr<SimTurntable> sim;
    switch (type) {
    case 1: sim.reset(new SimTurntableSelmora); break;
    case 2: sim.reset(new SimTurntableVesko); break;
    case 4: sim.reset(new SimTurntableVeskoHotheat); break;
    default: sim.reset(new SimTurntableQZ); break;
    }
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

QTEST_GUILESS_MAIN(TestTurnTableScriptsMakes)
#include "tst_turntable_scripts_makes.moc"
