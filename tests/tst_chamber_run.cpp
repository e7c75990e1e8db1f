// The normal chamber run without a window: its time plan, the order of its
// set-points and supply codes over whole runs, its early end, its limits.
#include "ChamberRun.h"

#include <QtTest>

namespace {
using Kind = ChamberRun::Action::Kind;

// A chamber that reaches each new target `delay` ticks after it was set.
struct Trace {
    QStringList events; // "slope 10", "target -40", "dc 56001", "clear", "end", "failed"
    QVector<uint32_t> at; // the tick of each event
    uint32_t ticks = 0;
};

Trace runWith(const ChamberRunParams &p, bool tempCycling, uint32_t delay, uint32_t maxTicks = 200000,
              std::function<bool(const ChamberRun &)> early = nullptr, float startTemp = 25.0f)
{
    const ChamberTimePlan plan = ChamberTimePlan::make(p, QString::number(double(startTemp)), 1.0f, 2.0f);
    ChamberRun run(p, plan);
    float T = startTemp;
    float target = startTemp;
    int64_t reachAt = -1;
    Trace tr;
    for (uint32_t t = 1; t <= maxTicks && !run.isOver(); ++t) {
        if (reachAt >= 0 && int64_t(t) >= reachAt) {
            T = target;
            reachAt = -1;
        }
        ChamberRun::Inputs in;
        in.temperature = T;
        in.slope = 1;
        in.tempCycling = tempCycling;
        if (early)
            in.allImusPastStop = [&] { return early(run); };
        for (const ChamberRun::Action &a : run.tick(in)) {
            QString e;
            switch (a.kind) {
            case Kind::SetSlope: e = QStringLiteral("slope %1").arg(a.value); break;
            case Kind::SetTarget:
                e = QStringLiteral("target %1").arg(a.value);
                target = float(a.value);
                reachAt = t + delay;
                break;
            case Kind::DcCode: e = QStringLiteral("dc %1").arg(a.value); break;
            case Kind::ClearTables: e = QStringLiteral("clear"); break;
            case Kind::Finished: e = QStringLiteral("end"); break;
            case Kind::Failed: e = QStringLiteral("failed"); break;
            default: break;
            }
            if (!e.isEmpty()) {
                tr.events << e;
                tr.at << t;
            }
        }
        tr.ticks = t;
    }
    return tr;
}

const QStringList kLoopCalib = {"slope 10", "target -40", "clear", "dc 56001", "slope 1", "target 85", "slope 10",
                                "dc 56003"};
const QStringList kLoopRetest = {"slope 10", "target -40", "clear", "dc 58001", "slope 1", "target 85", "slope 10",
                                 "dc 58003"};
const QStringList kEnd = {"target 25", "end"};
} // namespace

class TestChamberRun : public QObject
{
    Q_OBJECT
private slots:
    void timePlan_data()
    {
        QTest::addColumn<int>("loops");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("stop");
        QTest::addColumn<int>("soakA");
        QTest::addColumn<int>("soakZ");
        QTest::addColumn<QString>("startText");
        QTest::addColumn<float>("rate");
        QTest::addColumn<float>("cooling");
        QTest::addColumn<uint>("loopTime");
        QTest::addColumn<uint>("total");
        QTest::addColumn<QString>("text");
        // The form's defaults from 25 °C: B 1950, then 20400, 36900, + 1800.
        QTest::newRow("defaults") << 2 << -40 << 85 << 60 << 60 << "25" << 1.0f << 2.0f << 18450u << 38700u
                                  << "10小时45分钟";
        QTest::newRow("empty reading is 25") << 2 << -40 << 85 << 60 << 60 << "" << 1.0f << 2.0f << 18450u << 38700u
                                             << "10小时45分钟";
        // One loop: B = 1950 → int(3600 + int(3600 + 1950 + 7500) + 1800) = 18450.
        QTest::newRow("one loop") << 1 << -40 << 85 << 60 << 60 << "25" << 1.0f << 2.0f << 18450u << 20250u
                                  << "5小时37分钟";
        // 10 → 40 °C at 3 °C/min, cooling 1.5, soaks 20 and 10 min: h 600, k 1200, a 1200, z 600;
        // loop int(600 + int(1200 + 600) + 1200) = 3600; B 600, then 4200, 7800; the last loop
        // int(600 + int(1200 + 7800 + 600) + 15 / 1.5 * 60) = 10800; total 12600.
        QTest::newRow("three loops") << 3 << 10 << 40 << 20 << 10 << "25" << 3.0f << 1.5f << 3600u << 12600u
                                     << "3小时30分钟";
        // From -20 to 0 °C, soaks of 0, 2 °C/min, cooling 4: h 1800, k 900; B 300; the last loop
        // int(0 + int(300 + 1800) + 35 / 4 * 60) = 2625; total 4425.
        QTest::newRow("no soaks") << 1 << 0 << 60 << 0 << 0 << "-20" << 2.0f << 4.0f << 2700u << 4425u
                                  << "1小时13分钟";
    }
    void timePlan()
    {
        QFETCH(int, loops);
        QFETCH(int, start);
        QFETCH(int, stop);
        QFETCH(int, soakA);
        QFETCH(int, soakZ);
        QFETCH(QString, startText);
        QFETCH(float, rate);
        QFETCH(float, cooling);
        QFETCH(uint, loopTime);
        QFETCH(uint, total);
        QFETCH(QString, text);
        const ChamberRunParams p{loops, start, stop, soakA, soakZ};
        const ChamberTimePlan plan = ChamberTimePlan::make(p, startText, rate, cooling);
        QCOMPARE(plan.loopTime, loopTime);
        QCOMPARE(plan.totalEstimate, total);
        QCOMPARE(hoursMinutesText(plan.totalEstimate), text);
    }

    void runOrder_data()
    {
        QTest::addColumn<int>("loops");
        QTest::addColumn<bool>("cycling");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("one loop") << 1 << false << (kLoopCalib + kEnd);
        QTest::newRow("two loops") << 2 << false << (kLoopCalib + kLoopRetest + kEnd);
        QTest::newRow("three loops") << 3 << false << (kLoopCalib + kLoopRetest + kLoopCalib + kEnd);
        QStringList noCodes = kLoopCalib + kLoopRetest + kEnd;
        noCodes.removeAll(QStringLiteral("dc 56001"));
        noCodes.removeAll(QStringLiteral("dc 56003"));
        noCodes.removeAll(QStringLiteral("dc 58001"));
        noCodes.removeAll(QStringLiteral("dc 58003"));
        QTest::newRow("temperature cycling") << 2 << true << noCodes;
    }
    void runOrder()
    {
        QFETCH(int, loops);
        QFETCH(bool, cycling);
        QFETCH(QStringList, events);
        const Trace tr = runWith({loops, -40, 85, 1, 1}, cycling, 5);
        QCOMPARE(tr.events, events);
    }

    // Set-points at the second second of a ramp, each soak counted from the
    // tick its temperature is reached, 1800 s at 25 °C.
    void runTiming()
    {
        const Trace tr = runWith({1, -40, 85, 1, 2}, false, 10);
        QCOMPARE(tr.events, kLoopCalib + kEnd);
        // slope and target at tick 2; reached at 12; soak 60 s → 72.
        QCOMPARE(tr.at[0], 2u);
        QCOMPARE(tr.at[1], 2u);
        QCOMPARE(tr.at[2], 72u); // clear
        QCOMPARE(tr.at[3], 72u); // 56001
        QCOMPARE(tr.at[4], 74u); // slope 1, two seconds into the ramp
        QCOMPARE(tr.at[5], 74u);
        QCOMPARE(tr.at[6], 84u + 120u); // reached at 84, soaked 120 s
        QCOMPARE(tr.at[8], 204u);       // 25 °C at once
        QCOMPARE(tr.at[9], 214u + 1800u);
    }

    // Soaks of 0 leave at the tick the temperature is reached, and the stop
    // soak's end acts once even when the early end holds in that tick.
    void zeroSoaks()
    {
        const Trace tr = runWith({1, -40, 85, 0, 0}, false, 3, 200000, [](const ChamberRun &) { return true; });
        QCOMPARE(tr.events, kLoopCalib + kEnd);
        QCOMPARE(tr.events.count(QStringLiteral("dc 56003")), 1);
        QCOMPARE(tr.at[2], 5u); // reached at 5, soak 0
    }

    void earlyEnd()
    {
        // The stop soak of 60 min ends at its first tick once every live IMU is past it.
        int asked = 0;
        const Trace tr = runWith({1, -40, 85, 1, 60}, false, 4, 200000, [&](const ChamberRun &r) {
            ++asked;
            return r.state() == ChamberRun::SoakStop;
        });
        QCOMPARE(tr.events, kLoopCalib + kEnd);
        const int stop = tr.events.indexOf(QStringLiteral("dc 56003"));
        QCOMPARE(tr.at[stop], 2u + 4u + 60u + 2u + 4u); // the tick 85 °C is reached
        QVERIFY(asked >= 1);
    }

    void reachedBand_data()
    {
        QTest::addColumn<float>("reading");
        QTest::addColumn<bool>("reached");
        QTest::newRow("86.0") << 86.0f << true;
        QTest::newRow("84.0") << 84.0f << true;
        QTest::newRow("83.9") << 83.9f << false;
        QTest::newRow("86.1") << 86.1f << false;
    }
    void reachedBand()
    {
        QFETCH(float, reading);
        QFETCH(bool, reached);
        ChamberRunParams p{1, 85, 90, 1, 1};
        ChamberRun run(p, ChamberTimePlan::make(p, QStringLiteral("25"), 1.0f, 2.0f));
        ChamberRun::Inputs in;
        in.temperature = reading;
        run.tick(in);
        QCOMPARE(run.state() == ChamberRun::SoakStart, reached);
    }

    void labels()
    {
        ChamberRunParams p{1, 24, 26, 0, 0};
        ChamberTimePlan plan = ChamberTimePlan::make(p, QStringLiteral("25"), 1.0f, 2.0f);
        ChamberRun run(p, plan);
        QCOMPARE(run.loopText(), QStringLiteral("温补"));
        ChamberRun::Inputs in;
        in.temperature = 25.0f;
        for (int t = 0; t < 4000 && !run.isOver(); ++t) {
            run.tick(in);
            QVERIFY(!run.leftTimeText().contains(QLatin1Char('-')));
        }
        QVERIFY(run.isOver());
        QCOMPARE(run.leftTimeText(), QStringLiteral("剩余时间：0小时0分钟"));
        QCOMPARE(run.loopText(), QStringLiteral("2"));
        QCOMPARE(ChamberRun::loopNumberOf(QStringLiteral("复测")), 0);
        QCOMPARE(ChamberRun::loopNumberOf(QStringLiteral("2")), 2);
        QCOMPARE(run.runTimeText(), QStringLiteral("运行时间：0小时%1分钟").arg(run.runSeconds() / 60));
    }

    // A ramp that takes more than twice its plan and 30 min gives up; so does
    // a silent chamber.
    void limits()
    {
        ChamberRunParams p{1, -40, 85, 1, 1};
        ChamberTimePlan plan = ChamberTimePlan::make(p, QStringLiteral("25"), 1.0f, 2.0f);
        ChamberRun run(p, plan);
        ChamberRun::Inputs in;
        in.temperature = 25.0f; // never moves
        QVector<ChamberRun::Action> last;
        uint32_t t = 0;
        while (!run.isOver() && t < 100000) {
            last = run.tick(in);
            ++t;
        }
        // 65 °C at 2 °C/min: 1950 s planned, limit 3900 + 1800.
        QCOMPARE(run.rampLimitSeconds(), 5700u);
        QCOMPARE(t, 5701u);
        QCOMPARE(last.last().kind, Kind::Failed);

        ChamberRun quiet(p, plan);
        in.chamberSilent = true;
        last = quiet.tick(in);
        QVERIFY(quiet.isOver());
        QCOMPARE(last.last().kind, Kind::Failed);
        QVERIFY(quiet.tick(in).isEmpty());
    }

    void earlyEndRule()
    {
        ImuStatusTable table;
        std::array<bool, 16> linked{};
        QVERIFY(!allLiveImusPastStop(table, linked, 85.0f, false)); // no board linked
        linked[2] = true;
        QVERIFY(!allLiveImusPastStop(table, linked, 85.0f, false)); // no live IMU
        table.update(2, [](ImuStatusTable::Board &b) {
            b.imu[0].time_ms = 5;
            b.imu[0].calib_status = 56001;
            b.imu[0].temp = 85.0f;
            b.imu[1].time_ms = 5;
            b.imu[1].calib_status = 56000; // not in a step: never holds the soak
            b.imu[1].temp = 20.0f;
        });
        QVERIFY(!allLiveImusPastStop(table, linked, 85.0f, false)); // at the stop temperature
        table.update(2, [](ImuStatusTable::Board &b) { b.imu[0].temp = 85.5f; });
        QVERIFY(allLiveImusPastStop(table, linked, 85.0f, false));
        QVERIFY(!allLiveImusPastStop(table, linked, 85.0f, true)); // the peer station is heard
        table.update(2, [](ImuStatusTable::Board &b) {
            b.imu[0].calib_status = 58003;
            b.imu[0].temp = 80.0f;
        });
        QVERIFY(!allLiveImusPastStop(table, linked, 85.0f, false));
    }
};

QTEST_APPLESS_MAIN(TestChamberRun)
#include "tst_chamber_run.moc"
