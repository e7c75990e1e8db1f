// The turntable scripts' traces (commands, returns to zero, step lines,
// trigger labels, waits) against the positions, rates and waits of the
// calibration, nonlinearity and scale-factor runs, on a virtual ticker.
#include "FastTurnTableTicker.h"
#include "RecordingTurnTable.h"
#include "StationSettings.h"
#include "TurnTableTrace.h"

#include <QtTest>

namespace {

// Builds an expected trace step by step, in the runs' own words.
struct Expected
{
    QStringList ev;
    void cmd(int id, double p1, double p3) { ev << TurnTableTrace::command(id, p1, p3); }
    void line(const QString &text) { ev << "74 " + text; }
    void lineSecs(const QString &text, int secs) { line(text + QString::number(secs) + "s"); }
    void label(int label, const QString &text = QString()) { ev << QString::number(label) + " " + text; }
    void wait(int secs) { ev << QString("wait %1").arg(secs); }
    void zero() { ev << "zero"; }
    void centre(int t1)
    {
        zero();
        lineSecs("内外框回中，等待", t1);
        wait(t1);
    }
    QStringList merged() const { return TurnTableTrace::merged(ev); }
};

struct Dwell
{
    int t1, t2, t3, t4, t5;
};
const Dwell defaults{10, 45, 45, 50, 45};
const Dwell chamberDefaults{10, 20, 20, 30, 20};

void applyDwell(const Dwell &d)
{
    turnTableMoveTime = uint8_t(d.t1);
    accelDwellTime = uint8_t(d.t2);
    gyroDwellTime = uint8_t(d.t3);
    gyroNonlinearDwellTime = uint8_t(d.t4);
    accelNonlinearDwellTime = uint8_t(d.t5);
}

QString byMode(int mode, const char *calib, const char *retest, const char *rotate)
{
    return QString::fromUtf8(mode == 0 ? calib : mode == 1 ? retest : rotate);
}

// 12-position accelerometer run A(m).
void expectAccelRun(Expected &e, int mode, bool runActive, const Dwell &d)
{
    if (runActive)
        e.line("\n\n");
    else
        e.label(75);
    e.line(byMode(mode, "开始加表12位置标定", "开始加表12位置复测", "开始加表12位置转动"));
    e.centre(d.t1);
    if (mode == 0) {
        e.line("发送加表校准命令，等待10s");
        e.label(46);
    } else if (mode == 1) {
        e.line("发送加表复测命令，等待10s");
        e.label(65);
    }
    e.wait(d.t1);
    struct Row
    {
        const char *commands; // "", "o90", "i90", "i180,o0"
        const char *move;
        const char *rest;
        bool lineFirst;
    };
    const Row rows[12] = {
        {"", "第一个位置，内框0度，外框0度，等待", "第一个位置，静止", false},
        {"o90", "第二个位置，内框0度，外框90度，等待", "第二个位置，静止", false},
        {"o180", "第三个位置，内框0度，外框180度，等待", "第三个位置，静止", true},
        {"o270", "第四个位置，内框0度，外框270度，等待", "第四个位置，静止", false},
        {"i90", "第五个位置，内框90度，外框270度，等待", "第五个位置，静止", false},
        {"i270", "第六个位置，内框270度，外框270度，等待", "第六个位置，静止", false},
        {"i180,o0", "第七个位置，内框180度，外框0度，等待", "第七个位置，静止", false},
        {"o270", "第八个位置，内框180度，外框270度，等待", "第八个位置，静止", true},
        {"o180", "第九个位置，内框180度，外框180度，等待", "第九个位置，静止", false},
        {"o90", "第十个位置，内框180度，外框90度，等待", "第十个位置，静止", false},
        {"i270", "第十一个位置，内框270度，外框90度，等待", "第十一个位置，静止", false},
        {"i90", "第十二个位置，内框90度，外框90度，等待", "第十二个位置，静止", false},
    };
    for (const Row &r : rows) {
        if (r.lineFirst)
            e.lineSecs(r.move, d.t1);
        const QStringList commands = QString(r.commands).split(',', Qt::SkipEmptyParts);
        for (int i = 0; i < commands.size(); ++i) {
            if (i > 0)
                e.wait(2);
            e.cmd(commands[i][0] == 'i' ? 17 : 33, commands[i].mid(1).toDouble(), 40);
        }
        if (!r.lineFirst)
            e.lineSecs(r.move, d.t1);
        e.wait(d.t1);
        e.lineSecs(r.rest, d.t2);
        e.wait(d.t2);
    }
    e.centre(d.t1);
    e.line(byMode(mode, "加表校准完毕", "加表复测完毕", "加表转动完毕"));
}

// Gyro rate run G(m) at rate r.
void expectGyroRun(Expected &e, int mode, double r, const Dwell &d)
{
    e.line("\n\n");
    e.line(byMode(mode, "开始陀螺标定", "开始陀螺复测", "开始陀螺转动"));
    e.centre(d.t1);
    if (mode == 0) {
        e.line("发送陀螺校准命令，等待10s");
        e.label(47);
    } else if (mode == 1) {
        e.line("发送陀螺复测命令，等待10s");
        e.label(66);
    }
    e.wait(d.t1);
    e.lineSecs("内框转动+x轴，转动", d.t3);
    e.cmd(19, r, 40);
    e.wait(d.t3);
    e.lineSecs("内框转动-x轴，转动", d.t3);
    e.cmd(19, -r, 40);
    e.wait(d.t3);
    e.cmd(31, 0, 0);
    e.line("内框停车");
    e.wait(2);
    e.centre(d.t1);
    e.cmd(35, r, 40);
    e.lineSecs("外框转动+y轴，转动", d.t3);
    e.wait(d.t3);
    e.cmd(35, -r, 40);
    e.lineSecs("外框转动-y轴，转动", d.t3);
    e.wait(d.t3);
    e.cmd(47, 0, 0);
    e.line("外框停车");
    e.wait(2);
    e.centre(d.t1);
    e.cmd(17, 90, 40);
    e.lineSecs("内框转动90度，等待", d.t1);
    e.wait(d.t1);
    e.cmd(35, r, 40);
    e.lineSecs("外框转动+z轴，转动", d.t3);
    e.wait(d.t3);
    e.cmd(35, -r, 40);
    e.lineSecs("外框转动-z轴，转动", d.t3);
    e.wait(d.t3);
    e.cmd(47, 0, 0);
    e.line("外框停车");
    e.wait(2);
    e.centre(d.t1);
    e.line(byMode(mode, "陀螺校准完毕", "陀螺复测完毕", "陀螺转动完毕"));
}

void nonlinearOpening(Expected &e, bool accel, int mode, bool runActive, const Dwell &d)
{
    if (runActive)
        e.line("\n\n");
    else
        e.label(75);
    if (accel)
        e.line(byMode(mode, "开始加表非线性标定", "开始加表非线性复测", "开始加表非线性转动"));
    else
        e.line(byMode(mode, "开始陀螺非线性标定", "开始陀螺非线性复测", "开始陀螺非线性转动"));
    e.centre(d.t1);
    if (mode <= 1) {
        e.line(accel ? "发送加表非线性命令，等待10s" : "发送陀螺非线性标定命令，等待10s");
        e.label(accel ? (mode == 0 ? 51 : 68) : (mode == 0 ? 50 : 67));
    }
    e.wait(d.t1);
}

void expectAccelNonlinear(Expected &e, int mode, bool runActive, const Dwell &d)
{
    nonlinearOpening(e, true, mode, runActive, d);
    for (int k = 1; k <= 26; ++k) {
        const int inner = k <= 13 ? 0 : 90;
        const int outer = 30 * ((k - 1) % 13);
        if (k == 14) {
            e.cmd(17, 90, 40);
            e.wait(1);
            e.cmd(33, 0, 40);
            e.wait(d.t1);
            e.lineSecs("第14个位置，内框90度，外框0度，等待", d.t1);
            e.wait(d.t1);
        } else {
            e.cmd(33, outer, 40);
            e.lineSecs(QString("第%1个位置，内框%2度，外框%3度，等待").arg(k).arg(inner).arg(outer), d.t1);
            e.wait(d.t1);
        }
        e.lineSecs(QString("第%1个位置，静止").arg(k), d.t5);
        e.wait(d.t5);
    }
    e.centre(d.t1);
    e.line("加表非线性完毕");
}

void gyroPhase(Expected &e, int cmd, const QString &plus, const QString &minus, bool lineFirst, bool advanced,
               const int levels[4], const Dwell &d)
{
    for (int i = 0; i < 4; ++i) {
        for (int sign : {1, -1}) {
            const QString line = (sign > 0 ? plus : minus) + QString::number(levels[i]) + "deg/s，转动"
                                 + QString::number(d.t4) + "s";
            if (lineFirst)
                e.line(line);
            e.cmd(cmd, sign * levels[i], 40);
            if (!lineFirst)
                e.line(line);
            e.wait(d.t4);
            if (advanced && sign > 0 && i == 2)
                e.wait(2);
            if (advanced && sign > 0 && i == 3)
                e.wait(5);
        }
    }
}

void expectGyroNonlinear(Expected &e, int mode, bool runActive, bool advanced, const Dwell &d,
                   const int levels[4] = nullptr)
{
    static const int standard[4] = {60, 120, 180, 240};
    if (!levels)
        levels = standard;
    nonlinearOpening(e, false, mode, runActive, d);
    gyroPhase(e, 19, "内框转动+x轴：", "内框转动-x轴：", true, advanced, levels, d);
    e.cmd(31, 0, 0);
    e.line("内框停车");
    e.wait(2);
    e.centre(d.t1);
    gyroPhase(e, 35, "外框转动+y轴：", "外框转动-y轴：", false, advanced, levels, d);
    e.cmd(47, 0, 0);
    e.line("外框停车");
    e.wait(2);
    e.centre(d.t1);
    e.cmd(17, 90, 40);
    e.lineSecs("内框90度，等待", d.t1);
    e.wait(d.t1);
    gyroPhase(e, 35, "外框转动+y轴：", "外框转动-y轴：", false, advanced, levels, d);
    e.cmd(47, 0, 0);
    e.line("外框停车");
    e.wait(2);
    e.centre(d.t1);
    e.line("陀螺非线性完毕");
}

void expectScaleFactor(Expected &e, const Dwell &d)
{
    const int rates[9] = {1, 2, 5, 10, 20, 50, 100, 150, 200};
    auto phase = [&](bool inner) {
        for (int r : rates) {
            for (int sign : {1, -1}) {
                const QString axis = inner ? (sign > 0 ? "内框转动+x轴：" : "内框转动-x轴：")
                                           : (sign > 0 ? "外框转动+y轴：" : "外框转动-y轴：");
                const QString line = axis + QString::number(sign * r) + "deg/s，转动" + QString::number(d.t4) + "s";
                if (inner)
                    e.line(line);
                e.cmd(inner ? 19 : 35, sign * r, 180);
                if (!inner)
                    e.line(line);
                e.wait(d.t4);
            }
        }
    };
    e.line("标度因子非线性测试");
    e.centre(d.t1);
    phase(true);
    e.cmd(31, 0, 0);
    e.line("内框停车");
    e.wait(2);
    e.cmd(17, 0, 180);
    e.wait(1);
    e.lineSecs("内框回中，等待", d.t1);
    e.wait(d.t1);
    phase(false);
    e.cmd(47, 0, 0);
    e.line("外框停车");
    e.wait(2);
    e.cmd(17, 0, 180);
    e.wait(1);
    e.lineSecs("内框回中，等待", d.t1);
    e.wait(d.t1);
    e.cmd(17, 90, 180);
    e.wait(1);
    e.lineSecs("内框90度，等待", d.t1);
    e.wait(d.t1);
    phase(false);
    e.cmd(47, 0, 0);
    e.line("外框停车");
    e.wait(2);
    e.centre(d.t1);
    e.line("标度因子测试结束");
}

// A worker of the recording make on a virtual ticker, traced.
struct Rig
{
    RecordingTurnTable worker;
    FastTurnTableTicker *ticker = new FastTurnTableTicker();
    TurnTableTrace trace{&worker, ticker};
    Rig()
    {
        worker.setTicker(std::unique_ptr<TurnTableTicker>(ticker));
        worker.setTrace(&trace);
    }
};

} // namespace

Q_DECLARE_METATYPE(Dwell)

class TestTurnTableScripts : public QObject
{
    Q_OBJECT

private slots:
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
    QTest::addColumn<int>("ownWaits");
    QTest::newRow("calibrate, in a code") << 0 << true << defaults << 692;
    QTest::newRow("retest, in a code") << 1 << true << defaults << 692;
    QTest::newRow("mode 2 rotates only") << 2 << true << defaults << 692;
    QTest::newRow("rotate only, outside a code") << 3 << false << defaults << 692;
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
    rig.worker.runActive = runActive;
    rig.worker.on_clicked_pushButton_turn_table_accel_auto_calib_retest(0, uint8_t(mode));
    Expected e;
    expectAccelRun(e, mode, runActive, dwell);
    QCOMPARE(rig.trace.events(), e.merged());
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
    QVERIFY(rig.trace.events().contains("74 内框转动-x轴：-1deg/s，转动50s") || dwell.t4 != 50);
}

void TestTurnTableScripts::zeroMoveTimeKeepsFixedWaits()
{
    const Dwell d{0, 0, 0, 0, 0};
    applyDwell(d);
    Rig rig;
    rig.worker.on_clicked_pushButton_turn_table_accel_auto_calib_retest(0, 0);
    QCOMPARE(TurnTableTrace::totalWait(rig.trace.events()), 2); // position 7
    rig.trace.clear();
    rig.worker.on_clicked_pushButton_turn_table_gyro_auto_calib_retest(100, 0);
    QCOMPARE(TurnTableTrace::totalWait(rig.trace.events()), 6); // three stops
    rig.trace.clear();
    rig.worker.on_clicked_pushButton_turn_table_accel_nolinear_advanced(0);
    QCOMPARE(TurnTableTrace::totalWait(rig.trace.events()), 1); // position 14
    QVERIFY(rig.trace.events().contains("74 第14个位置，内框90度，外框0度，等待0s"));
}

void TestTurnTableScripts::gyroNonlinearFollowsItsLevels()
{
    Rig rig;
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
    rig.worker.set_advanced_gyro_nonlinear_vel(7);
    QCOMPARE(rig.worker.gyroNonlinearRates[3], uint16_t(240));
}

void TestTurnTableScripts::factoryCodeWaitsItsScriptsNotItsEstimate()
{
    Rig rig;
    QStringList remaining;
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
    expectAccelRun(e, 1, true, defaults);
    expectAccelNonlinear(e, 1, true, defaults);
    expectGyroRun(e, 1, 100, defaults);
    expectGyroNonlinear(e, 1, true, true, defaults);
    e.label(62);
    QCOMPARE(rig.trace.events(), e.merged());
    QCOMPARE(TurnTableTrace::totalWait(rig.trace.events()), 7572);
    QCOMPARE(rig.worker.runPlannedSecs, uint32_t(5594));
    // The remaining time counts down from the estimate, stays at 0 past it, and ends at "0min".
    QCOMPARE(remaining.first(), QString("93min"));
    QCOMPARE(remaining.at(5594 - 1), QString("0min"));
    QCOMPARE(remaining.at(5594 - 61), QString("1min"));
    QCOMPARE(remaining.size(), 7572 + 1);
    QCOMPARE(remaining.last(), QString("0min"));
}

QTEST_GUILESS_MAIN(TestTurnTableScripts)
#include "tst_turntable_scripts.moc"
