// The turntable scripts' traces (commands, returns to zero, step lines,
// trigger labels, waits) against the positions, rates and waits of the
// calibration, nonlinearity and scale-factor runs, on a virtual ticker.
#include "FastTurnTableTicker.h"
#include "RecordingTurnTable.h"
#include "StationSettings.h"
#include "TurnTableExpectedRuns.h"
#include "TurnTableTrace.h"

#include <QtTest>

using namespace TurnTableExpected;

namespace {

// A worker of the recording make on a virtual ticker, traced.
struct Rig
{
    // Members are built in this order: the trace takes the addresses of the worker and the ticker,
    // so both must stand above it. They also go in reverse, so the trace is destroyed while the
    // worker still exists.
    RecordingTurnTable worker;
    // A raw pointer that the rig never deletes: the constructor body hands ownership to the
    // worker, and this copy only serves to give the trace its ticker.
    FastTurnTableTicker *ticker = new FastTurnTableTicker();
    TurnTableTrace trace{&worker, ticker};
    Rig()
    {
        worker.setTicker(std::unique_ptr<TurnTableTicker>(ticker));
        worker.setTrace(&trace);
    }
};

} // namespace

// Lets a Dwell travel through the test data table as a QVariant, which addColumn and QFETCH need.
// It has to stand outside any namespace and before the first use of the type in a data function.
Q_DECLARE_METATYPE(Dwell)

class TestTurnTableScripts : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs this before each data row, not just once per test. The dwell times are shared
    // station settings, so without the reset a chamber row or the all-zero dwell would leak into a
    // test that relies on the defaults, such as the factory code's.
    void init() { applyDwell(defaults); }
    void cleanupTestCase() { applyDwell(defaults); }

    void accelRun_data();
    void accelRun();
    void gyroRun_data();
    void gyroRun();
    void accelNonlinearRun_data();
    void accelNonlinearRun();
    void gyroNonlinearRun_data();
    void gyroNonlinearRun();
    void scaleFactorTest_data();
    void scaleFactorTest();
    void zeroMoveTimeKeepsFixedWaits();
    void gyroNonlinearFollowsItsLevels();
    void factoryCodeWaitsItsScriptsNotItsEstimate();
};

void TestTurnTableScripts::accelRun_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("runActive");
    QTest::addColumn<Dwell>("dwell");
    // Seconds the script itself waits. The recording make adds nothing for a return to zero, so
    // the traced total must equal this number exactly.
    QTest::addColumn<int>("ownWaits");
    QTest::newRow("calibrate, in a code") << 0 << true << defaults << 692;
    QTest::newRow("retest, in a code") << 1 << true << defaults << 692;
    QTest::newRow("mode 2 rotates only") << 2 << true << defaults << 692;
    QTest::newRow("rotate only, outside a code") << 3 << false << defaults << 692;
    // Same script with shorter dwells: 692 - 392 = 300 s less. The rows above differ in mode and
    // runActive only, and neither changes the time.
    QTest::newRow("calibrate, chamber defaults") << 0 << true << chamberDefaults << 392;
}

void TestTurnTableScripts::accelRun()
{
    QFETCH(int, mode);
    QFETCH(bool, runActive);
    QFETCH(Dwell, dwell);
    QFETCH(int, ownWaits);
    applyDwell(dwell);
    Rig rig;
    // The handler is called directly here instead of through rev_common_cmd, so the flag that
    // tells a run inside a code from a lone one is set by hand.
    rig.worker.runActive = runActive;
    // Runs the whole script on this thread before it returns, as the ticker is virtual; the trace
    // is therefore complete on the next line.
    rig.worker.on_clicked_pushButton_turn_table_accel_auto_calib_retest(0, uint8_t(mode));
    Expected e;
    expectAccelRun(e, mode, runActive, dwell);
    QCOMPARE(rig.trace.events(), e.merged());
    // The literal total checks the waits apart from the expectation tables: a dwell changed by
    // mistake in both the script and the tables would pass the comparison above but fail here.
    QCOMPARE(TurnTableTrace::totalWait(rig.trace.events()), ownWaits);
    QCOMPARE(rig.worker.runElapsedSecs, uint32_t(ownWaits));
}

void TestTurnTableScripts::gyroRun_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("rate");
    QTest::addColumn<Dwell>("dwell");
    QTest::addColumn<int>("ownWaits");
    QTest::newRow("calibrate at 100") << 0 << 100.0 << defaults << 336;
    QTest::newRow("retest at 100") << 1 << 100.0 << defaults << 336;
    // A lower rate with the same 336 s: the waits come from the dwell times, not from how fast the
    // table turns.
    QTest::newRow("rotate at 60") << 3 << 60.0 << defaults << 336;
    QTest::newRow("calibrate, chamber defaults") << 0 << 100.0 << chamberDefaults << 186;
}

void TestTurnTableScripts::gyroRun()
{
    QFETCH(int, mode);
    QFETCH(double, rate);
    QFETCH(Dwell, dwell);
    QFETCH(int, ownWaits);
    applyDwell(dwell);
    Rig rig;
    rig.worker.runActive = false; // G opens with two line feeds whatever runActive holds
    rig.worker.on_clicked_pushButton_turn_table_gyro_auto_calib_retest(float(rate), uint8_t(mode));
    Expected e;
    expectGyroRun(e, mode, rate, dwell);
    QCOMPARE(rig.trace.events(), e.merged());
    QCOMPARE(TurnTableTrace::totalWait(rig.trace.events()), ownWaits);
}

void TestTurnTableScripts::accelNonlinearRun_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<bool>("runActive");
    QTest::addColumn<Dwell>("dwell");
    QTest::addColumn<int>("ownWaits");
    QTest::newRow("advanced calibrate") << 0 << true << true << defaults << 1471;
    QTest::newRow("advanced retest") << 1 << true << true << defaults << 1471;
    QTest::newRow("advanced rotate, outside a code") << 3 << true << false << defaults << 1471;
    QTest::newRow("auto mode 2") << 2 << false << true << defaults << 1471;
    QTest::newRow("advanced, chamber defaults") << 0 << true << true << chamberDefaults << 821;
}

void TestTurnTableScripts::accelNonlinearRun()
{
    QFETCH(int, mode);
    QFETCH(bool, advanced);
    QFETCH(bool, runActive);
    QFETCH(Dwell, dwell);
    QFETCH(int, ownWaits);
    applyDwell(dwell);
    Rig rig;
    rig.worker.runActive = runActive;
    if (advanced)
        rig.worker.on_clicked_pushButton_turn_table_accel_nolinear_advanced(uint8_t(mode));
    else
        rig.worker.on_clicked_pushButton_turn_table_accel_nolinear_auto(uint8_t(mode));
    Expected e;
    expectAccelNonlinear(e, mode, runActive, dwell);
    QCOMPARE(rig.trace.events(), e.merged());
    QCOMPARE(TurnTableTrace::totalWait(rig.trace.events()), ownWaits);
}

void TestTurnTableScripts::gyroNonlinearRun_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<Dwell>("dwell");
    QTest::addColumn<int>("ownWaits");
    QTest::newRow("auto calibrate") << 0 << false << defaults << 1266;
    // The advanced run takes 21 s longer than the auto run. The chamber rows keep the same gap,
    // 807 - 786 = 21, so it does not depend on which of the two dwell sets is applied.
    QTest::newRow("advanced calibrate") << 0 << true << defaults << 1287;
    QTest::newRow("advanced retest") << 1 << true << defaults << 1287;
    QTest::newRow("advanced mode 2") << 2 << true << defaults << 1287;
    QTest::newRow("auto, chamber defaults") << 0 << false << chamberDefaults << 786;
    QTest::newRow("advanced, chamber defaults") << 1 << true << chamberDefaults << 807;
}

void TestTurnTableScripts::gyroNonlinearRun()
{
    QFETCH(int, mode);
    QFETCH(bool, advanced);
    QFETCH(Dwell, dwell);
    QFETCH(int, ownWaits);
    applyDwell(dwell);
    Rig rig;
    rig.worker.runActive = true;
    if (advanced)
        rig.worker.on_clicked_pushButton_turn_table_gyro_nolinear_advanced(uint8_t(mode));
    else
        rig.worker.on_clicked_pushButton_turn_table_gyro_nolinear_auto(uint8_t(mode));
    Expected e;
    expectGyroNonlinear(e, mode, true, advanced, dwell);
    QCOMPARE(rig.trace.events(), e.merged());
    QCOMPARE(TurnTableTrace::totalWait(rig.trace.events()), ownWaits);
}

void TestTurnTableScripts::scaleFactorTest_data()
{
    QTest::addColumn<Dwell>("dwell");
    QTest::addColumn<int>("ownWaits");
    QTest::newRow("defaults") << defaults << 2759;
    QTest::newRow("chamber defaults") << chamberDefaults << 1679;
}

void TestTurnTableScripts::scaleFactorTest()
{
    QFETCH(Dwell, dwell);
    QFETCH(int, ownWaits);
    applyDwell(dwell);
    Rig rig;
    rig.worker.on_clicked_scale_factor_test();
    Expected e;
    expectScaleFactor(e, dwell);
    QCOMPARE(rig.trace.events(), e.merged());
    QCOMPARE(TurnTableTrace::totalWait(rig.trace.events()), ownWaits);
    // The expected text has 50 s written into it, so the check counts only for a row whose t4 is
    // 50; any other dwell passes through the second condition.
    QVERIFY(rig.trace.events().contains("74 内框转动-x轴：-1deg/s，转动50s") || dwell.t4 != 50);
}

void TestTurnTableScripts::zeroMoveTimeKeepsFixedWaits()
{
    // With each configurable time at zero, what remains in the total is the seconds fixed in the
    // scripts themselves.
    const Dwell d{0, 0, 0, 0, 0};
    applyDwell(d);
    Rig rig;
    rig.worker.on_clicked_pushButton_turn_table_accel_auto_calib_retest(0, 0);
    QCOMPARE(TurnTableTrace::totalWait(rig.trace.events()), 2); // position 7
    // One worker plays three runs in turn and the trace accumulates, so it is emptied between
    // them; otherwise the gyro total would read 2 + 6 = 8.
    rig.trace.clear();
    rig.worker.on_clicked_pushButton_turn_table_gyro_auto_calib_retest(100, 0);
    QCOMPARE(TurnTableTrace::totalWait(rig.trace.events()), 6); // three stops
    rig.trace.clear();
    rig.worker.on_clicked_pushButton_turn_table_accel_nolinear_advanced(0);
    QCOMPARE(TurnTableTrace::totalWait(rig.trace.events()), 1); // position 14
    // The step line prints the configured dwell, so it says 0s although the run still waits one
    // second.
    QVERIFY(rig.trace.events().contains("74 第14个位置，内框90度，外框0度，等待0s"));
}

void TestTurnTableScripts::gyroNonlinearFollowsItsLevels()
{
    Rig rig;
    // Four different values, so that a level skipped, repeated or taken out of order changes the
    // trace. The same four go to the expectation as levels.
    rig.worker.gyroNonlinearRates[0] = 10;
    rig.worker.gyroNonlinearRates[1] = 20;
    rig.worker.gyroNonlinearRates[2] = 30;
    rig.worker.gyroNonlinearRates[3] = 40;
    rig.worker.runActive = true;
    rig.worker.on_clicked_pushButton_turn_table_gyro_nolinear_advanced(0);
    const int levels[4] = {10, 20, 30, 40};
    Expected e;
    expectGyroNonlinear(e, 0, true, true, defaults, levels);
    QCOMPARE(rig.trace.events(), e.merged());
    QVERIFY(rig.trace.events().contains("74 内框转动-x轴：30deg/s，转动50s"));
    QVERIFY(rig.trace.events().contains(TurnTableTrace::command(19, -30, 40)));
    // Called after the trace checks, so that the changed fourth rate cannot affect the run above.
    rig.worker.set_advanced_gyro_nonlinear_vel(7);
    QCOMPARE(rig.worker.gyroNonlinearRates[3], uint16_t(240));
}

void TestTurnTableScripts::factoryCodeWaitsItsScriptsNotItsEstimate()
{
    Rig rig;
    QStringList remaining;
    // The direct connection runs the lambda inside the emit, so each text is stored in order,
    // without an event loop.
    QObject::connect(&rig.worker, &WorkerThread_turn_table::signal_log, &rig.worker,
                     [&](uint8_t label, const QString &text) {
                         if (label == 84)
                             remaining << text;
                     },
                     Qt::DirectConnection);
    rig.worker.rev_common_cmd(2);

    Expected e;
    e.label(75, "一键转台标定-835x生产");
    expectAccelRun(e, 0, true, defaults);
    expectGyroRun(e, 0, 100, defaults);
    expectGyroNonlinear(e, 0, true, true, defaults);
    expectAccelNonlinear(e, 0, true, defaults);
    // The retest pass is not a copy of the calibration pass: here the accelerometer's nonlinearity
    // run comes second, while in the first pass it comes last.
    expectAccelRun(e, 1, true, defaults);
    expectAccelNonlinear(e, 1, true, defaults);
    expectGyroRun(e, 1, 100, defaults);
    expectGyroNonlinear(e, 1, true, true, defaults);
    e.label(62);
    QCOMPARE(rig.trace.events(), e.merged());
    // One pass is 692 + 336 + 1287 + 1471 = 3786 s, and the code makes two, 7572 s. That is 1978 s
    // more than the estimate below, which therefore drives the displayed time but does not cut the
    // run short.
    QCOMPARE(TurnTableTrace::totalWait(rig.trace.events()), 7572);
    QCOMPARE(rig.worker.runPlannedSecs, uint32_t(5594));
    // The remaining time counts down from the estimate, stays at 0 past it, and ends at "0min".
    QCOMPARE(remaining.first(), QString("93min"));
    // Whole minutes, rounded down: 5594 s starts as 93min, and within the last minute of the
    // estimate the text is already 0min.
    QCOMPARE(remaining.at(5594 - 1), QString("0min"));
    QCOMPARE(remaining.at(5594 - 61), QString("1min"));
    // One text for each second waited, plus the closing one.
    QCOMPARE(remaining.size(), 7572 + 1);
    QCOMPARE(remaining.last(), QString("0min"));
}

// Starts the tests with a core application, no display needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTurnTableScripts)
#include "tst_turntable_scripts.moc"
