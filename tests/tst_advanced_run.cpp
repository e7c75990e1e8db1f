// The chamber-and-turntable run without a window: its level tables, the
// turntable times and estimates, the phases of whole runs against a chamber
// that follows its set-points on a test clock, the reach band, soaks measured
// on the clock rather than in ticks, and the limits of the approaches and
// rotations.
#include "AdvancedRun.h"

#include <QtTest>

namespace {
using Action = AdvancedRun::Action;

QVector<int> targetsOf(const QVector<Action> &actions)
{
    QVector<int> out;
    for (const Action &a : actions)
        if (a.kind == Action::SetTarget)
            out << a.value;
    return out;
}

bool has(const QVector<Action> &actions, Action::Kind kind)
{
    for (const Action &a : actions)
        if (a.kind == kind)
            return true;
    return false;
}

// A chamber that jumps to each set-point the run sends, a clock that moves a
// second per tick, and a turntable that answers each rotation after `rotationSecs`.
struct Drive {
    AdvancedRun run;
    float temperature = 25.0f;
    int64_t nowMs = 0;
    // A negative value leaves a rotation unanswered, because tick() then skips the block that
    // reports its end; 0 answers it within the same tick.
    int rotationSecs = 30;
    QVector<int> targets;
    QStringList logs;
    int rotations = 0;
    int retestHalves = 0;
    bool finished = false, failed = false, chamberOff = false;
    // run.kind() as it stands when a Rotate action is handled. The kind changes between the halves
    // of a combined run, so it has to be captured then.
    QVector<uint8_t> kindsAtRotation;

    // restartLevels() hands back the first set-point instead of issuing a SetTarget action, so it
    // is recorded here by hand. The simulated temperature starts on it, replacing the 25 above,
    // and the first tick finds the set-point already reached.
    Drive(AdvancedCalibType type) : run(type, 2.0f) { targets << run.restartLevels(); temperature = targets.last(); }

    void take(const QVector<Action> &actions)
    {
        for (const Action &a : actions) {
            switch (a.kind) {
            case Action::SetTarget: targets << a.value; temperature = float(a.value); break;
            case Action::Log: logs << a.text; break;
            case Action::Rotate: ++rotations; kindsAtRotation << uint8_t(run.kind()); break;
            // The run only asks for the second half; its owner has to call restartLevels() to
            // begin it. In a combined run that puts the retest's first set-point, 100, into
            // targets straight after the calibration's last level, -40.
            case Action::RetestHalf: ++retestHalves; targets << run.restartLevels(); temperature = targets.last(); break;
            case Action::StopChamber: chamberOff = true; break;
            case Action::Finished: finished = true; break;
            case Action::Failed: failed = true; break;
            }
        }
    }
    void tick()
    {
        nowMs += 1000;
        AdvancedRun::Inputs in;
        in.hasTemperature = true;
        in.temperature = temperature;
        in.nowMs = nowMs;
        take(run.tick(in));
        // A rotation is played out inside this one call: the run is ticked once a second for
        // rotationSecs, then told that the turntable is done. With the default of 30, a call that
        // begins a rotation moves the clock on by 31 seconds.
        if (run.phase() == AdvancedRun::Rotating && rotationSecs >= 0) {
            for (int s = 0; s < rotationSecs; ++s) {
                nowMs += 1000;
                in.nowMs = nowMs;
                take(run.tick(in));
            }
            take(run.rotationDone(nowMs));
        }
    }
    // True means the run stopped within the tick cap, and a failed run counts too, so callers
    // check the failed flag separately. A calibration soaks for about 16200 ticks (two soaks of
    // 1800, twelve of 900 and the final 1800), well under the cap.
    bool runToEnd(int maxTicks = 200000)
    {
        for (int i = 0; i < maxTicks && run.isRunning(); ++i)
            tick();
        return !run.isRunning();
    }
};
} // namespace

class TestAdvancedRun : public QObject
{
    Q_OBJECT
private slots:
    void levelTables_data()
    {
        QTest::addColumn<bool>("retest");
        QTest::addColumn<QVector<float>>("setTemps");
        QTest::addColumn<QVector<float>>("leadTemps");
        // Entries of the same index make one step: the setTemps value is sent first, and the
        // leadTemps value is the level at which the turntable then rotates. Calibration step 1
        // goes to 50 and then to 60.
        QTest::newRow("calibration") << false << QVector<float>{95, 50, 30, 10, -10, -30, -30}
                                     << QVector<float>{80, 60, 40, 20, 0, -20, -40};
        QTest::newRow("retest") << true << QVector<float>{100, 55, 35, 15, -5, -20, -30}
                                << QVector<float>{85, 70, 50, 30, 10, -10, -30};
    }
    void levelTables()
    {
        QFETCH(bool, retest);
        QFETCH(QVector<float>, setTemps);
        QFETCH(QVector<float>, leadTemps);
        const AdvancedRun::Tables &t = retest ? AdvancedRun::retestTables() : AdvancedRun::calibTables();
        for (int k = 0; k < 7; ++k) {
            QCOMPARE(t.setTemps[size_t(k)], setTemps[k]);
            QCOMPARE(t.leadTemps[size_t(k)], leadTemps[k]);
        }
    }

    void estimates_data()
    {
        QTest::addColumn<uint>("move");
        QTest::addColumn<uint>("accel");
        QTest::addColumn<uint>("gyro");
        QTest::addColumn<uint>("gyroNonlinear");
        QTest::addColumn<uint>("accelNonlinear");
        QTest::addColumn<uint>("calibSecs");
        QTest::addColumn<uint>("retestSecs");
        QTest::addColumn<uint>("type1");
        QTest::addColumn<uint>("type2");
        QTest::addColumn<uint>("type3");
        // The sums noted for the rows below give 21·11 + 12·46 + 6·46 = 1059 here, and the retest
        // adds 32·11 + 24·50 + 44 + 26·46 = 2792 to reach 3851. A total is seven turntable passes
        // plus a fixed part: 7·1059 + 19680 = 27093, 7·3851 + 19680 = 46637, and for both halves
        // 7·1059 + 7·3851 + 38280 = 72650.
        QTest::newRow("defaults") << 10u << 45u << 45u << 50u << 45u << 1059u << 3851u << 27093u << 46637u << 72650u;
        // 21·11 + 12·21 + 6·21 = 609; + 32·11 + 24·30 + 44 + 26·21 = 2271
        QTest::newRow("chamber turntable defaults")
            << 10u << 20u << 20u << 30u << 20u << 609u << 2271u << 23943u << 35577u << 58440u;
        // 21 + 12 + 6 = 39; + 32 + 44 + 26 = 141
        QTest::newRow("all zero") << 0u << 0u << 0u << 0u << 0u << 39u << 141u << 19953u << 20667u << 39540u;
    }
    void estimates()
    {
        QFETCH(uint, move);
        QFETCH(uint, accel);
        QFETCH(uint, gyro);
        QFETCH(uint, gyroNonlinear);
        QFETCH(uint, accelNonlinear);
        // The braces fill AdvancedDwell by position, so the order here has to follow the order of
        // its members.
        const AdvancedDwell d{move, accel, gyro, gyroNonlinear, accelNonlinear};
        QTEST(uint(AdvancedRun::calibTurntableSeconds(d)), "calibSecs");
        QTEST(uint(AdvancedRun::retestTurntableSeconds(d)), "retestSecs");
        QTEST(uint(AdvancedRun::totalEstimate(AdvancedCalibType::Calib, d)), "type1");
        QTEST(uint(AdvancedRun::totalEstimate(AdvancedCalibType::Retest, d)), "type2");
        QTEST(uint(AdvancedRun::totalEstimate(AdvancedCalibType::CalibRetest, d)), "type3");
    }

    // Whole runs: the set-points in order, the rotations and their kinds, the
    // end at 50 °C, 30 minutes there, then the chamber off.
    void wholeRuns_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVector<int>>("targets");
        QTest::addColumn<QVector<uint8_t>>("kinds");
        // Each pair is one step, set-point then level, taken from the two tables at the same
        // index: 95 then 80, 50 then 60, down to -30 then -40. The 50 appended to the rows below
        // is the return to room temperature.
        const QVector<int> calib{95, 80, 50, 60, 30, 40, 10, 20, -10, 0, -30, -20, -30, -40};
        const QVector<int> retest{100, 85, 55, 70, 35, 50, 15, 30, -5, 10, -20, -10, -30, -30};
        // The parentheses give seven elements of value 1, one for each level's rotation; braces
        // would make a list of the two numbers.
        QTest::newRow("calibration") << 1 << (calib + QVector<int>{50}) << QVector<uint8_t>(7, 1);
        QTest::newRow("retest") << 2 << (retest + QVector<int>{50}) << QVector<uint8_t>(7, 2);
        QTest::newRow("calibration and retest")
            << 3 << (calib + retest + QVector<int>{50}) << (QVector<uint8_t>(7, 3) + QVector<uint8_t>(7, 2));
    }
    void wholeRuns()
    {
        QFETCH(int, type);
        QFETCH(QVector<int>, targets);
        QFETCH(QVector<uint8_t>, kinds);
        Drive drive{AdvancedCalibType(type)};
        QVERIFY(drive.runToEnd());
        QCOMPARE(drive.targets, targets);
        QCOMPARE(drive.kindsAtRotation, kinds);
        QCOMPARE(drive.rotations, kinds.size());
        QCOMPARE(drive.retestHalves, type == 3 ? 1 : 0);
        QVERIFY(drive.finished);
        QVERIFY(drive.chamberOff);
        QVERIFY(!drive.failed);
        QCOMPARE(drive.logs.last(), QStringLiteral("关闭温箱"));
        QVERIFY(drive.logs.contains(QStringLiteral("温度标定完毕，升温至常温状态！")));
    }

    // Step 0 soaks 30 minutes twice, every later step 15; the texts name them.
    void soaksAndTexts()
    {
        Drive drive{AdvancedCalibType::Calib};
        // The level's soak ends and its rotation begins within the same Drive::tick, so the
        // default 30 seconds of rotation would make the soak measured below 1830 s instead of
        // 1800.
        drive.rotationSecs = 0;
        drive.tick(); // 95 reached at once
        QCOMPARE(drive.run.phase(), uint8_t(AdvancedRun::SoakSetPoint));
        const int64_t reached = drive.run.reachedSetPointMs(0);
        QCOMPARE(drive.logs.last(), QStringLiteral("超期控制到达95度，目前温度：95度，开始保温30分钟。"));
        while (drive.run.phase() == AdvancedRun::SoakSetPoint)
            drive.tick();
        QCOMPARE(drive.nowMs - reached, int64_t(1800) * 1000);
        QCOMPARE(drive.logs.mid(drive.logs.size() - 2),
                 (QStringList{QStringLiteral("超前控制95度保温30分钟结束，目前温度：95度。"), QStringLiteral("前往80度。")}));
        drive.tick();
        QCOMPARE(drive.logs.last(), QStringLiteral("到达80度，目前温度：80度，开始保温30分钟。"));
        const int64_t level = drive.run.reachedLevelMs(0);
        while (drive.run.phase() == AdvancedRun::SoakLevel)
            drive.tick();
        QCOMPARE(drive.nowMs - level, int64_t(1800) * 1000);
        // Searched for and not taken from the end of the log, because the same tick goes on to log
        // the end of the rotation.
        QVERIFY(drive.logs.contains(QStringLiteral("80度保温30分钟结束，目前温度：80度。")));
        QCOMPARE(drive.run.step(), uint8_t(1));
        QCOMPARE(drive.logs.last(), QStringLiteral("恒温旋转完成,前往50度。"));
        drive.tick();
        const int64_t second = drive.run.reachedSetPointMs(1);
        while (drive.run.phase() == AdvancedRun::SoakSetPoint)
            drive.tick();
        QCOMPARE(drive.nowMs - second, int64_t(900) * 1000);
        QCOMPARE(drive.logs.at(drive.logs.size() - 2), QStringLiteral("超前控制50度保温15分钟结束，目前温度：50度。"));
    }

    // A soak ends by the clock, not by counted ticks: two ticks 30 minutes apart end it.
    void soakOnTheClock()
    {
        AdvancedRun run(AdvancedCalibType::Calib, 2.0f);
        run.restartLevels();
        AdvancedRun::Inputs in;
        in.hasTemperature = true;
        in.temperature = 95.0f;
        in.nowMs = 5000;
        run.tick(in);
        QCOMPARE(run.phase(), uint8_t(AdvancedRun::SoakSetPoint));
        // One millisecond short of 30 minutes nothing may be sent yet; the next millisecond
        // completes the soak.
        in.nowMs += 1799999;
        QVERIFY(targetsOf(run.tick(in)).isEmpty());
        in.nowMs += 1;
        QCOMPARE(targetsOf(run.tick(in)), QVector<int>{80});
        // runSeconds() goes by ticks and not by the clock: three ticks give 3, though nowMs has
        // moved on by 1800 s.
        QCOMPARE(run.runSeconds(), 3u);
    }

    void reachBand_data()
    {
        QTest::addColumn<float>("reading");
        QTest::addColumn<bool>("hasReading");
        QTest::addColumn<bool>("reached");
        // The set-point is 95 and the band reaches 1.0 either way, edges included. The 2.0f passed
        // to the run is the cooling rate and does not widen it.
        QTest::newRow("1.0 below") << 94.0f << true << true;
        QTest::newRow("1.0 above") << 96.0f << true << true;
        QTest::newRow("just outside") << 93.9f << true << false;
        // The value sits on the set-point, so only hasTemperature can keep the run from counting
        // it as reached.
        QTest::newRow("no reading yet") << 95.0f << false << false;
    }
    void reachBand()
    {
        QFETCH(float, reading);
        QFETCH(bool, hasReading);
        QFETCH(bool, reached);
        AdvancedRun run(AdvancedCalibType::Calib, 2.0f);
        run.restartLevels();
        AdvancedRun::Inputs in;
        in.hasTemperature = hasReading;
        in.temperature = reading;
        in.nowMs = 1000;
        run.tick(in);
        QCOMPARE(run.phase() == AdvancedRun::SoakSetPoint, reached);
    }

    // The limits: an approach twice its planned ramp plus 30 min (heating at
    // 10 °C/min, cooling at the station's rate), a rotation twice the level's
    // turntable time plus 10 min; each ends the run with a reason.
    void limits_data()
    {
        QTest::addColumn<int>("type");
        // Phase numbers of the run: 0 is on the way to the set-point, 2 on the way to the level
        // and 4 rotating; 1 and 3 are the soaks between them.
        QTest::addColumn<int>("phase");
        QTest::addColumn<uint>("limitSecs");
        QTest::addColumn<QString>("why");
        // 25 → 95 at 10 °C/min: 420 s planned
        QTest::newRow("first set-point") << 1 << 0 << 2640u << QStringLiteral("温箱在2640s内没有到达95度，带温箱转台的自动运行已停止");
        // 95 → 80 cooling at 2 °C/min: 450 s planned
        QTest::newRow("first level") << 1 << 2 << 2700u << QStringLiteral("温箱在2700s内没有到达80度，带温箱转台的自动运行已停止");
        // Twice the turntable times of the "defaults" row in estimates_data plus 600 s: 2·1059 +
        // 600 = 2718, and for a retest 2·3851 + 600 = 8302.
        QTest::newRow("calibration rotation") << 1 << 4 << 2718u << QStringLiteral("转台恒温旋转在2718s内没有完成，带温箱转台的自动运行已停止");
        QTest::newRow("retest rotation") << 2 << 4 << 8302u << QStringLiteral("转台恒温旋转在8302s内没有完成，带温箱转台的自动运行已停止");
    }
    void limits()
    {
        QFETCH(int, type);
        QFETCH(int, phase);
        QFETCH(uint, limitSecs);
        QFETCH(QString, why);
        AdvancedRun run(AdvancedCalibType(type), 2.0f);
        run.restartLevels();
        const AdvancedRun::Tables &t = run.tables();
        AdvancedRun::Inputs in;
        in.hasTemperature = true;
        in.temperature = 25.0f;
        in.nowMs = 1000;
        const auto at = [&](float temp, int64_t advanceMs) {
            in.nowMs += advanceMs;
            in.temperature = temp;
            run.tick(in);
        };
        if (phase >= 2) { // the set-point reached and soaked
            at(t.setTemps[0], 0);
            at(t.setTemps[0], 1800000);
        }
        if (phase >= 4) { // the level reached and soaked: the rotation begins
            at(t.leadTemps[0], 1000);
            at(t.leadTemps[0], 1800000);
        }
        QCOMPARE(int(run.phase()), phase);
        // 25 lies outside the band of either target, so an approach cannot end before its limit.
        // The first level is still planned from 95, where the chamber was: heating from 25 to 80
        // would give 2·330 + 1800 = 2460 instead of 2700.
        in.temperature = 25.0f; // from here the chamber stays where it is
        if (phase != 4)
            run.tick(in); // an approach's first tick plans it
        const int64_t entered = in.nowMs;
        QCOMPARE(uint(run.phaseLimitSeconds()), limitSecs);
        // The limit itself is still allowed; one millisecond more fails the run.
        in.nowMs = entered + int64_t(limitSecs) * 1000;
        QVERIFY(!has(run.tick(in), Action::Failed));
        in.nowMs += 1;
        const QVector<Action> out = run.tick(in);
        QVERIFY(has(out, Action::Failed));
        QCOMPARE(out.last().text, why);
        QVERIFY(!run.isRunning());
        QVERIFY(run.tick(in).isEmpty());
    }

    // A rotation's end outside a rotation changes nothing; a stopped run does nothing more.
    void strayRotationAndStop()
    {
        AdvancedRun run(AdvancedCalibType::Calib, 2.0f);
        run.restartLevels();
        QVERIFY(run.rotationDone(0).isEmpty());
        QCOMPARE(run.step(), uint8_t(0));
        run.stop();
        AdvancedRun::Inputs in;
        // A reading of 95 would count as the first set-point reached and start a soak, so the
        // empty result below is the effect of stop().
        in.hasTemperature = true;
        in.temperature = 95.0f;
        QVERIFY(run.tick(in).isEmpty());
        QVERIFY(!run.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestAdvancedRun)
#include "tst_advanced_run.moc"
