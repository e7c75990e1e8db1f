// The turntable dispatcher: each code's title, runs and end; the wait and its
// minute labels; the factory estimate; the self-test and g-value positions;
// the stop request; a run that loses its turntable; the swing; operator
// values; the turntable log file.
#include "FastTurnTableTicker.h"
#include "RecordingTurnTable.h"
#include "StationSettings.h"
#include "StationWorkerLifecycle.h"
#include "ThreadSpy.h"
#include "TurnTableTrace.h"

#include "AppSettings.h"

#include <QPointer>
#include <QSettings>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {

// Writes the five shared timing values that the worker's scripts read. Each argument is cut to 8
// bits, so only 0 to 255 arrives unchanged. The values outlive a test, which is why init() puts
// the defaults back.
void applyDwell(int t1, int t2, int t3, int t4, int t5)
{
    turnTableMoveTime = uint8_t(t1);
    accelDwellTime = uint8_t(t2);
    gyroDwellTime = uint8_t(t3);
    gyroNonlinearDwellTime = uint8_t(t4);
    accelNonlinearDwellTime = uint8_t(t5);
}
void applyDefaults() { applyDwell(10, 45, 45, 50, 45); }

// Every label with its text, in the worker's own order.
struct LabelLog
{
    // Tests read this list without the lock only when the worker lives on the test thread, as it
    // does in a Rig. For a worker on another thread, go through the mutex.
    QList<QPair<int, QString>> all;
    QMutex mutex;
    explicit LabelLog(WorkerThread_turn_table *w)
    {
        // The direct connection runs the lambda inside the emission, on the emitting thread, so a
        // label is in the list before the script's next step. The lambda keeps this, so the log
        // must exist for as long as the worker can emit.
        QObject::connect(
            w, &WorkerThread_turn_table::signal_log, w,
            [this](uint8_t label, const QString &text) {
                QMutexLocker lock(&mutex);
                all << qMakePair(int(label), text);
            },
            Qt::DirectConnection);
    }
    // Counts exact matches of label and text together; the same text under another label does not
    // count.
    int count(int label, const QString &text)
    {
        QMutexLocker lock(&mutex);
        return int(std::count(all.begin(), all.end(), qMakePair(label, text)));
    }
};

// One worker with its fake clock and both recorders, all on the test thread. A call to a slot
// returns after the script has finished, so a test can read the events straight away.
struct Rig
{
    // Declared before trace and labels because both take its address while they are being
    // constructed; the member order matters.
    RecordingTurnTable worker;
    // Not owned here: the constructor hands the ticker to the worker through a unique_ptr. The raw
    // pointer stays so that tests can set onTick and read the seconds counter, and it is valid
    // only as long as the worker keeps this ticker.
    FastTurnTableTicker *ticker;
    TurnTableTrace trace;
    LabelLog labels{&worker};
    // The trace receives the raw ticker pointer before ownership moves to the worker. The pointer
    // itself does not change, so trace and worker share the same clock.
    explicit Rig(FastTurnTableTicker *t = new FastTurnTableTicker()) : ticker(t), trace(&worker, t)
    {
        worker.setTicker(std::unique_ptr<TurnTableTicker>(ticker));
        worker.setTrace(&trace);
    }
};

// The runs a trace went through, by their opening lines and actions.
QStringList runsOf(const QStringList &events)
{
    // The keys are whole trace lines, label number included, so a similar title does not count as
    // a run: "74 开始陀螺标定" gives "G0", while "75 陀螺非线性标定" is skipped. An opening whose wording
    // changes drops out of the result without any error here, so the table must follow the
    // worker's texts.
    static const QMap<QString, QString> openings = {
        {"74 开始加表12位置标定", "A0"},   {"74 开始加表12位置复测", "A1"},   {"74 开始加表12位置转动", "A3"},
        {"74 开始陀螺标定", "G0"},         {"74 开始陀螺复测", "G1"},         {"74 开始陀螺转动", "G3"},
        {"74 开始陀螺非线性标定", "GN0"},  {"74 开始陀螺非线性复测", "GN1"},  {"74 开始陀螺非线性转动", "GN3"},
        {"74 开始加表非线性标定", "AN0"},  {"74 开始加表非线性复测", "AN1"},  {"74 开始加表非线性转动", "AN3"},
        {"74 标度因子非线性测试", "SF"},    {"74 测试转台完成", "selftest"},   {"enableX", "enableX"},
        {"enableY", "enableY"},            {"unEnableX", "unEnableX"},        {"unEnableY", "unEnableY"},
    };
    QStringList runs;
    for (const QString &e : events)
        if (openings.contains(e))
            runs << openings.value(e);
    return runs;
}

// The rate of every gyro rate run: the first inner-ring rate command after its opening.
QList<double> gyroRatesOf(const QStringList &events)
{
    QList<double> rates;
    // Armed by a gyro opening and disarmed by the first "cmd 19" after it. With an opening, "cmd
    // 19 100 40" and a later "cmd 19 0 40", only 100 is taken; the next rate needs a new opening.
    bool inGyro = false;
    for (const QString &e : events) {
        if (e == "74 开始陀螺标定" || e == "74 开始陀螺复测" || e == "74 开始陀螺转动")
            inGyro = true;
        else if (inGyro && e.startsWith("cmd 19 ")) {
            // Fields are separated by single spaces and counted from 0: "cmd", the command number,
            // the value, the speed. Field 2 is therefore the rate.
            rates << e.section(' ', 2, 2).toDouble();
            inGyro = false;
        }
    }
    return rates;
}

} // namespace

// Stands in for the station page's teardown signal of the turntable worker.
class TurnTableTeardownRelay : public QObject
{
    Q_OBJECT
signals:
    void deleteObjAndNewNext_Worker_turn_table();
};

// The tests drive the worker in two ways. With a Rig they call its slots directly and compare the
// finished trace. Where a stop, a queue or a teardown matters, the worker moves to its own thread,
// codes arrive as queued calls, and the test polls the trace with a timeout.
class TestTurnTableDispatch : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row as well as before each plain test, so a row that
    // changed the dwell times cannot influence the next one.
    void init() { applyDefaults(); }
    void cleanupTestCase() { applyDefaults(); }

    void codeTable_data();
    void codeTable();
    void codeOutsideTableOnlyEnds_data();
    void codeOutsideTableOnlyEnds();
    void factoryEstimate_data();
    void factoryEstimate();
    void waitLabels();
    void selfTestFollowsItsSteps();
    void gPositions_data();
    void gPositions();
    void scriptsDriveTheirOwnWorker();
    void codesSentDuringARunRunAfterIt();
    void stopEndsTheRunAtOnce();
    void stopOnTheRealTimeTicker();
    void teardownEndsTheQueuedScriptsToo();
    void stopCoversWhatWasSentBefore_data();
    void stopCoversWhatWasSentBefore();
    void lostTurntableFailsTheRun_data();
    void lostTurntableFailsTheRun();
    void turntablePauseUpToFiveSecondsIsTolerated_data();
    void turntablePauseUpToFiveSecondsIsTolerated();
    void failedReturnToZeroFailsTheRun();
    void swingTicks_data();
    void swingTicks();
    void swingStops();
    void operatorValuesAreChecked_data();
    void operatorValuesAreChecked();
    void constantHeatRotation_data();
    void constantHeatRotation();
    void constantHeatRotationIsWatched();
    void turntableLogIsAppendedAndFlushed();
    void makeOfEachType_data();
    void makeOfEachType();
    void workerOfTheConfiguredType();
};

// One row per code. An empty title means the code shows no title of its own, and an empty rate
// list switches the rate check off for that row.
void TestTurnTableDispatch::codeTable_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("runs");
    QTest::addColumn<QList<double>>("gyroRates");
    QTest::addColumn<QString>("end");      // "none", "run end", "0min + run end"
    QTest::addColumn<int>("plannedSecs");  // -1: unchanged
    const QList<double> none;
    QTest::newRow("1") << 1 << "一键转台测试" << QStringList{"A3", "G3", "GN3", "AN3"} << QList<double>{100} << "run end" << -1;
    // The planned time is worked out for dwell times of 0, which codeTable() sets: 2 * (42 + 12 +
    // 12 + 61) = 254 seconds. Changing the dwell times there means changing this sum too.
    QTest::newRow("2") << 2 << "一键转台标定-835x生产"
                       << QStringList{"A0", "G0", "GN0", "AN0", "A1", "AN1", "G1", "GN1"} << QList<double>{100, 100}
                       << "0min + run end" << 2 * (42 * 1 + 12 * 1 + 12 * 1 + 61);
    QTest::newRow("3") << 3 << "一键转台标定" << QStringList{"A0", "G0", "GN0", "AN0"} << QList<double>{100} << "run end" << -1;
    QTest::newRow("4") << 4 << "一键转台复测" << QStringList{"A1", "AN1", "G1", "GN1"} << QList<double>{100} << "run end" << -1;
    QTest::newRow("5") << 5 << "标度因子测试" << QStringList{"SF"} << none << "run end" << -1;
    // Codes 6 and 7 plan 1020 seconds although the test sets all dwell times to 0. They differ in
    // the end: only code 6 shows "0min" just before the run end.
    QTest::newRow("6") << 6 << "加速度计+陀螺仪标定" << QStringList{"A0", "G0"} << QList<double>{100} << "0min + run end" << 1020;
    QTest::newRow("7") << 7 << "加速度计+陀螺仪复测" << QStringList{"A1", "G1"} << QList<double>{100} << "run end" << 1020;
    QTest::newRow("8") << 8 << "陀螺非线性标定" << QStringList{"GN0"} << none << "run end" << -1;
    QTest::newRow("9") << 9 << "陀螺非线性复测" << QStringList{"GN1"} << none << "run end" << -1;
    QTest::newRow("10") << 10 << "加表非线性标定" << QStringList{"AN0"} << none << "run end" << -1;
    QTest::newRow("11") << 11 << "加表非线性复测" << QStringList{"AN1"} << none << "run end" << -1;
    // From here on the codes have no title. Those marked "none" must also leave the run open,
    // which codeTable() checks through runActive.
    QTest::newRow("12") << 12 << "" << QStringList{} << none << "none" << -1;
    QTest::newRow("15") << 15 << "" << QStringList{} << none << "none" << -1;
    QTest::newRow("16 only A(0), still a run end") << 16 << "" << QStringList{"A0"} << none << "run end" << -1;
    QTest::newRow("17") << 17 << "" << QStringList{"G0"} << QList<double>{100} << "run end" << -1;
    QTest::newRow("30") << 30 << "" << QStringList{"enableX"} << none << "none" << -1;
    QTest::newRow("31") << 31 << "" << QStringList{"enableY"} << none << "none" << -1;
    QTest::newRow("32") << 32 << "" << QStringList{"unEnableX"} << none << "none" << -1;
    QTest::newRow("33") << 33 << "" << QStringList{"unEnableY"} << none << "none" << -1;
    QTest::newRow("40") << 40 << "" << QStringList{"selftest"} << none << "none" << -1;
}

void TestTurnTableDispatch::codeTable()
{
    QFETCH(int, code);
    QFETCH(QString, title);
    QFETCH(QStringList, runs);
    QFETCH(QList<double>, gyroRates);
    QFETCH(QString, end);
    QFETCH(int, plannedSecs);
    // Zero dwell times are what the planned time in row 2 is calculated with.
    applyDwell(0, 0, 0, 0, 0);
    Rig rig;
    // A value that no row expects as a plan. If it is still 777 afterwards, the code left the plan
    // alone; a reset to 0 would show up as a difference.
    rig.worker.runPlannedSecs = 777;
    rig.worker.rev_common_cmd(uint8_t(code));
    const QStringList events = rig.trace.events();

    // An untitled code may still write label 75 lines of its own. The self-test does so with its
    // first wait, so the check for an empty title forbids only an empty first title, not the label
    // itself.
    const QStringList titles = events.filter(QRegularExpression("^75 "));
    if (title.isEmpty())
        QVERIFY(titles.isEmpty() || titles.first() != "75 " + title);
    else
        QCOMPARE(events.first(), "75 " + title);
    // Compares the complete sequence, so a missing, extra or swapped run fails the row.
    QCOMPARE(runsOf(events), runs);
    // Compares only as many rates as the row lists, starting from the first. Further gyro runs
    // would pass here but would already have failed the run comparison above.
    if (!gyroRates.isEmpty())
        QCOMPARE(gyroRatesOf(events).mid(0, gyroRates.size()), gyroRates);
    // A planned value of -1 in the row stands for "unchanged" and is turned back into the 777 set
    // before the call.
    QCOMPARE(rig.worker.runPlannedSecs, uint32_t(plannedSecs < 0 ? 777 : plannedSecs));

    const auto &all = rig.labels.all;
    // The run end is label 62 with an empty text, and it has to be the very last label. Anything
    // emitted after it makes this false.
    const bool runEnd = !all.isEmpty() && all.last() == qMakePair(62, QString());
    // Looks at the label just before the last one, so it means something only when a run end
    // follows. The size check keeps the index from going below 0 when fewer than two labels came.
    const bool zeroMinBefore = all.size() >= 2 && all.at(all.size() - 2) == qMakePair(84, QString("0min"));
    if (end == "none") {
        QVERIFY(!runEnd);
        // A code without a run end leaves the run marked active, even after its slot has returned.
        QVERIFY(rig.worker.runActive);
    } else {
        QVERIFY(runEnd);
        // Works in both directions: rows with "0min + run end" need the extra label, and rows with
        // plain "run end" must not have it directly before the end.
        QCOMPARE(zeroMinBefore, end == "0min + run end");
        QVERIFY(!rig.worker.runActive);
    }
    QCOMPARE(rig.labels.count(59, "转台跟踪异常，取消标定!"), 0);
}

void TestTurnTableDispatch::codeOutsideTableOnlyEnds_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("0") << 0;
    QTest::newRow("18") << 18;
    QTest::newRow("255") << 255;
}

void TestTurnTableDispatch::codeOutsideTableOnlyEnds()
{
    QFETCH(int, code);
    Rig rig;
    rig.worker.rev_common_cmd(uint8_t(code));
    // The trace writes the label, a space and the text, so a run end with empty text reads "62 "
    // with a trailing space. No title, command or wait may come with it.
    QCOMPARE(rig.trace.events(), QStringList{"62 "});
    QCOMPARE(rig.labels.all.size(), 1);
}

void TestTurnTableDispatch::factoryEstimate_data()
{
    QTest::addColumn<int>("t1");
    QTest::addColumn<int>("t2");
    QTest::addColumn<int>("t3");
    QTest::addColumn<int>("t4");
    QTest::addColumn<int>("t5");
    QTest::addColumn<uint32_t>("planned");
    // The result is in seconds: 5594 is a little over 93 minutes, and the shorter dwell times of
    // the next row bring it down to 3374, about 56 minutes.
    QTest::newRow("defaults") << 10 << 45 << 45 << 50 << 45 << uint32_t(5594);
    QTest::newRow("types 3 and 4") << 10 << 20 << 20 << 30 << 20 << uint32_t(3374);
}

void TestTurnTableDispatch::factoryEstimate()
{
    QFETCH(int, t1);
    QFETCH(int, t2);
    QFETCH(int, t3);
    QFETCH(int, t4);
    QFETCH(int, t5);
    QFETCH(uint32_t, planned);
    applyDwell(t1, t2, t3, t4, t5);
    Rig rig;
    // Calls the estimate directly, without a code, so the dispatcher takes no part and the dwell
    // times set above are the only thing that differs between the rows.
    rig.worker.calc_calib_time_for_factory(7);
    QCOMPARE(rig.worker.runPlannedSecs, planned);
}

// Each simulated second of a wait emits two labels: 83 with the elapsed minutes, then 84 with the
// remaining ones. Second s of the first wait therefore sits at index 2 * (s - 1) and the one after
// it, which puts second 60 at 118 and 119.
void TestTurnTableDispatch::waitLabels()
{
    Rig rig;
    rig.worker.rev_common_cmd(0); // a fresh code: elapsed back to 0, plan still 0
    // Drops the run-end label of code 0, so that the indexes below start with the first second of
    // the wait.
    rig.labels.all.clear();
    rig.worker.delay(0);
    QVERIFY(rig.labels.all.isEmpty());
    rig.worker.delay(61);
    // 61 seconds with two labels each make 122. The wait of 0 seconds before it added nothing.
    QCOMPARE(rig.labels.all.size(), 122);
    QCOMPARE(rig.labels.all.at(116), qMakePair(83, QString("0min"))); // 59 s
    QCOMPARE(rig.labels.all.at(118), qMakePair(83, QString("1min"))); // 60 s
    QCOMPARE(rig.labels.all.at(120), qMakePair(83, QString("1min"))); // 61 s
    // The odd places hold the remaining time. With a plan of 0 the elapsed time is already past it
    // from the first second, and the label has to stay at "0min" instead of going negative or
    // wrapping round.
    for (int i = 1; i < rig.labels.all.size(); i += 2)
        QCOMPARE(rig.labels.all.at(i), qMakePair(84, QString("0min")));
    QCOMPARE(rig.worker.runElapsedSecs, 61u);
    // The elapsed time carries on from one wait to the next: 61 seconds plus 1 make 62, which
    // leaves 88 of the 150 planned seconds. Minutes are cut, not rounded, so the label reads
    // "1min".
    rig.worker.runPlannedSecs = 150;
    rig.labels.all.clear();
    rig.worker.delay(1);
    QCOMPARE(rig.labels.all.at(1), qMakePair(84, QString("1min"))); // (150 - 62) / 60
}

void TestTurnTableDispatch::selfTestFollowsItsSteps()
{
    Rig rig;
    rig.worker.rev_common_cmd(40);
    // The whole trace in order. The inner ring is stopped with command 31 and given 2 seconds
    // before command 33 turns the outer ring, and both rings are sent back to zero at the start
    // and at the end. A reordered step fails the test even if the same commands are sent.
    const QStringList expected = {
        "zero", "75 内外框回中，等待10s", "wait 10", "74 内框转动+x轴，转动10s", TurnTableTrace::command(19, 30, 40),
        "wait 10", TurnTableTrace::command(31, 0, 0), "74 内框停车", "wait 2", TurnTableTrace::command(33, 180, 40),
        "74 外框180度，等待10s", "wait 10", "zero", "74 内外框回中，等待10s", "wait 10", "74 测试转台完成",
    };
    QCOMPARE(rig.trace.events(), expected);
    // The self-test has no run end, so the run stays marked active after its last line.
    QVERIFY(rig.worker.runActive);
}

void TestTurnTableDispatch::gPositions_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<double>("inner");
    QTest::addColumn<double>("outer");
    QTest::newRow("1") << 12 << 270.0 << 270.0;
    QTest::newRow("2") << 13 << 90.0 << 270.0;
    QTest::newRow("3") << 14 << 90.0 << 0.0;
    QTest::newRow("4") << 15 << 270.0 << 180.0;
}

void TestTurnTableDispatch::gPositions()
{
    QFETCH(int, code);
    QFETCH(double, inner);
    QFETCH(double, outer);
    Rig rig;
    rig.worker.rev_common_cmd(uint8_t(code));
    // The inner ring moves first with command 17, then come 2 seconds, then the outer ring moves
    // with command 33, both at speed 30. Code 13, for example, gives 90 for the inner ring and 270
    // for the outer one.
    QCOMPARE(rig.trace.events(),
             (QStringList{TurnTableTrace::command(17, inner, 30), "wait 2", TurnTableTrace::command(33, outer, 30)}));
    rig.trace.clear();
    // A fractional value such as 2.5 selects no position. It must not be cut to 2: nothing is
    // sent, and no message appears either.
    rig.worker.on_clicked_turn_table_g_calib(2.5f);
    QVERIFY(rig.trace.events().isEmpty());
}

// Two workers exist, and the shared pointer names the other one. Whatever is called on the first
// must reach only the first, so a script that went through currentTurnTable would show up in the
// other's trace.
void TestTurnTableDispatch::scriptsDriveTheirOwnWorker()
{
    applyDwell(0, 0, 0, 0, 0);
    Rig rig;
    Rig other;
    currentTurnTable = &other.worker;
    rig.worker.rev_common_cmd(6);
    rig.worker.rev_common_cmd(30);
    rig.worker.rev_common_cmd(40);
    rig.worker.on_send_turn_table_cmd_general(17, 45, 160, 20);
    rig.worker.turn_table_return_to_zero_cmd();
    // Reset before the checks, because a failed check leaves the function at once. The pointer
    // would then still name a worker on this stack frame.
    currentTurnTable = nullptr;
    QVERIFY(other.trace.events().isEmpty());
    QVERIFY(rig.trace.events().contains("enableX"));
    // Of the four values passed, the trace shows the command, the first and the last; 160 does not
    // appear in it.
    QVERIFY(rig.trace.events().contains(TurnTableTrace::command(17, 45, 20)));
    QCOMPARE(rig.trace.events().last(), QString("zero"));
}

void TestTurnTableDispatch::codesSentDuringARunRunAfterIt()
{
    // Dwell times of 1 keep the simulated waits few while each run still waits.
    applyDwell(1, 1, 1, 1, 1);
    // Created without a parent on the heap because it moves to another thread. The ticker and the
    // trace are attached before the thread starts, so nothing runs while they are being set.
    auto *worker = new RecordingTurnTable;
    auto *ticker = new FastTurnTableTicker();
    worker->setTicker(std::unique_ptr<TurnTableTicker>(ticker));
    TurnTableTrace trace(worker, ticker);
    worker->setTrace(&trace);
    QThread thread;
    worker->moveToThread(&thread);
    thread.start();
    // Queued calls are taken one at a time by the worker thread's event loop. The second code
    // starts only when the slot of the first has returned, which is what makes the runs follow
    // each other instead of nesting.
    for (uint8_t code : {uint8_t(8), uint8_t(10), uint8_t(5)})
        QMetaObject::invokeMethod(worker, "rev_common_cmd", Qt::QueuedConnection, Q_ARG(uint8_t, code));
    QTRY_COMPARE_WITH_TIMEOUT(trace.events().filter(QRegularExpression("^62 ")).size(), 3, 30000);
    // Keeps only titles and run ends. If a code started inside another, two titles would stand
    // next to each other; the expected list alternates strictly.
    QStringList order;
    for (const QString &e : trace.events())
        if (e.startsWith("75 ") || e.startsWith("62 "))
            order << e;
    QCOMPARE(order, (QStringList{"75 陀螺非线性标定", "62 ", "75 加表非线性标定", "62 ", "75 标度因子测试", "62 "}));
    // The thread must have finished before the worker is deleted from the test thread. The worker
    // in turn goes before the trace, which leaves scope last.
    thread.quit();
    thread.wait();
    delete worker;
}

void TestTurnTableDispatch::stopEndsTheRunAtOnce()
{
    auto *worker = new RecordingTurnTable;
    auto *ticker = new FastTurnTableTicker();
    worker->setTicker(std::unique_ptr<TurnTableTicker>(ticker));
    TurnTableTrace trace(worker, ticker);
    worker->setTrace(&trace);
    // Raised on the worker thread and read on the test thread, hence atomic.
    std::atomic<int> secondsAfterRequest{0};
    // Set before the thread starts. The lambda refers to locals of this function, so the thread
    // has to end before they go out of scope.
    ticker->onTick = [&](WorkerThread_turn_table &w) {
        trace.add("tick");
        // Counts the seconds in which the stop was already requested. A wait that ignored the
        // request would keep counting here.
        if (w.stopPending())
            ++secondsAfterRequest;
        QThread::msleep(2); // code 2 lasts long enough to be stopped from outside
    };
    QThread thread;
    worker->moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(worker, "rev_common_cmd", Qt::QueuedConnection, Q_ARG(uint8_t, 2));
    // Waits for label 46, a point in the middle of the script, so the request meets a run that is
    // really moving and not one about to begin.
    QTRY_VERIFY_WITH_TIMEOUT(trace.events().contains("46 "), 20000);
    // Taken before the request, so anything the worker adds between the two lines counts as coming
    // after it. The checks below leave room for that.
    const int before = trace.events().size();
    worker->requestStop(); // directly, from this thread, while the script runs
    QTRY_VERIFY_WITH_TIMEOUT(trace.events().contains("74 运行已停止：内外框已停车"), 20000);
    // Code 0 produces nothing but a run end, which makes it a clean marker. Its "62 " shows that
    // the worker takes codes again after a stop, and the tail comparison shows that nothing came
    // in between.
    QMetaObject::invokeMethod(worker, "rev_common_cmd", Qt::QueuedConnection, Q_ARG(uint8_t, 0));
    QTRY_VERIFY_WITH_TIMEOUT(trace.events().contains("62 "), 20000);
    thread.quit();
    thread.wait();

    const QStringList events = trace.events();
    const int stopLine = events.indexOf("74 运行已停止：内外框已停车");
    // Starts two entries before the stop message, because the stop commands for the two rings, 31
    // and 47, must stand directly before it.
    const QStringList tail = events.mid(stopLine - 2);
    QCOMPARE(tail, (QStringList{TurnTableTrace::command(31, 0, 0), TurnTableTrace::command(47, 0, 0),
                               "74 运行已停止：内外框已停车", "62 "}));
    // At most the second in progress, and nothing of the script after the request but its stop.
    QVERIFY(events.mid(before, stopLine - 2 - before).filter(QRegularExpression("^(cmd|zero|4|6)")).size() <= 2);
    QVERIFY(secondsAfterRequest.load() <= 1); // a second begun as the request came
    // Subtracts the inner-ring stops from before the request, since the script may send command 31
    // by itself. Exactly one may be added.
    QCOMPARE(events.filter("cmd 31 ").size() - events.mid(0, before).filter("cmd 31 ").size(), 1);
    // A requested stop is not a failure, so the error label 59 must stay away.
    QCOMPARE(events.filter(QRegularExpression("^59 ")).size(), 0);
    QCOMPARE(events.filter(QRegularExpression("^62 ")).size(), 1); // only the later code's
    QVERIFY(!worker->runActive);
    delete worker;
}

// Uses the real clock in place of the fake one, to show that a request also cuts short a wait in
// real time. No trace is attached; the labels are collected by the spy.
void TestTurnTableDispatch::stopOnTheRealTimeTicker()
{
    auto *worker = new RecordingTurnTable;
    worker->setTicker(std::make_unique<RealTimeTurnTableTicker>());
    // The cast to the base class gives the spy an object of the class that declares the signal.
    ThreadSpy spy(static_cast<WorkerThread_turn_table *>(worker), &WorkerThread_turn_table::signal_log);
    QThread thread;
    worker->moveToThread(&thread);
    thread.start();
    QMetaObject::invokeMethod(worker, "rev_common_cmd", Qt::QueuedConnection, Q_ARG(uint8_t, 2));
    QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 10000);
    QCOMPARE(spy.first().at(1).toString(), QString("一键转台标定-835x生产"));
    worker->requestStop();
    // Called again and again while the check below waits. It searches all labels received so far
    // by text, since the stop message is not necessarily the newest one.
    auto stopped = [&] {
        for (const QVariantList &args : spy)
            if (args.at(1).toString() == "运行已停止：内外框已停车")
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(stopped(), 15000); // a two-hour run, ended in about a second
    thread.quit();
    thread.wait();
    // A stopped run does not announce a run end. The loop stands after the thread has ended, so a
    // late label could not slip past it.
    for (const QVariantList &args : spy)
        QVERIFY(args.at(0).toInt() != 62);
    delete worker;
}

void TestTurnTableDispatch::teardownEndsTheQueuedScriptsToo()
{
    auto *worker = new RecordingTurnTable;
    auto *ticker = new FastTurnTableTicker();
    worker->setTicker(std::unique_ptr<TurnTableTicker>(ticker));
    TurnTableTrace trace(worker, ticker);
    worker->setTrace(&trace);
    // At 2 ms for each simulated second the run is still going when the teardown begins. Without
    // the pause it could finish on its own and the test would prove nothing.
    ticker->onTick = [&](WorkerThread_turn_table &) {
        trace.add("tick");
        QThread::msleep(2); // code 2 then lasts longer than the teardown's wait
    };
    WorkerThread_turn_table *w = StationWorkerLifecycle::start(static_cast<WorkerThread_turn_table *>(worker),
                                                               &WorkerThread_turn_table::openSerialConnected);
    // The teardown may delete the thread. The QPointer then turns null instead of pointing at
    // freed memory, and it can still be passed on after w has been cleared.
    const QPointer<QThread> thread = w->thread();
    // A second code queued behind the running one, as the operator's second click.
    QMetaObject::invokeMethod(w, "rev_common_cmd", Qt::QueuedConnection, Q_ARG(uint8_t, 2));
    QMetaObject::invokeMethod(w, "rev_common_cmd", Qt::QueuedConnection, Q_ARG(uint8_t, 3));
    // The first code must be under way before the teardown starts, so that one script is running
    // and one is waiting.
    QTRY_VERIFY_WITH_TIMEOUT(trace.events().contains("46 "), 20000);

    TurnTableTeardownRelay page;
    // Takes w by name and clears it, as the check below shows. The result tells whether the thread
    // ended within 3000 ms, far less than the two scripts would need.
    const bool ended = StationWorkerLifecycle::tearDownAndWait(
        &page, &TurnTableTeardownRelay::deleteObjAndNewNext_Worker_turn_table, w, 3000);
    if (!ended) // the trace must outlive the worker even when the check fails
        StationWorkerLifecycle::waitFinished(thread, 60000);
    QVERIFY(ended);
    QVERIFY(w == nullptr);

    const QStringList events = trace.events();
    const QString stopLine = "74 运行已停止：内外框已停车";
    const int firstStop = events.indexOf(stopLine);
    // The stop message needs the two ring commands in front of it. The check also keeps the start
    // of the slice below from being negative.
    QVERIFY(firstStop >= 2);
    QCOMPARE(events.mid(firstStop - 2, 3),
             (QStringList{TurnTableTrace::command(31, 0, 0), TurnTableTrace::command(47, 0, 0), stopLine}));
    // The code queued before the teardown does not run: nothing after the stop.
    QCOMPARE(events.mid(firstStop + 1), QStringList{});
    // Neither the interrupted code nor the queued one may report a run end.
    QCOMPARE(events.filter(QRegularExpression("^62 ")).size(), 0);
}

void TestTurnTableDispatch::stopCoversWhatWasSentBefore_data()
{
    QTest::addColumn<QString>("when");
    // Tells whether the first code got as far as starting. Only then is there motion to stop, so
    // only then are stop commands and the stop message expected.
    QTest::addColumn<bool>("aScriptRan");
    QTest::newRow("while both codes wait in the queue") << "queued" << false;
    QTest::newRow("as the first code begins") << "title" << true;
    QTest::newRow("during the first code") << "trigger" << true;
}

// Two codes sent (a double click), a stop, then a code sent after the stop:
// the first two end or never begin, the third runs in full.
void TestTurnTableDispatch::stopCoversWhatWasSentBefore()
{
    QFETCH(QString, when);
    QFETCH(bool, aScriptRan);
    applyDwell(1, 1, 1, 1, 1);
    auto *worker = new RecordingTurnTable;
    auto *ticker = new FastTurnTableTicker();
    worker->setTicker(std::unique_ptr<TurnTableTicker>(ticker));
    TurnTableTrace trace(worker, ticker);
    worker->setTrace(&trace);
    QThread thread;
    worker->moveToThread(&thread);
    thread.start();
    // The stop comes from the worker's own labels, at the moment the case names.
    const QString stopAt = when == "title" ? "一键转台标定" : QString();
    // The label that sets off the stop: 75 for the title, 46 for the trigger. In the queued case
    // it is -1, which no 8-bit label can equal, so the handler stays idle and the test makes the
    // request itself.
    const int stopLabel = when == "title" ? 75 : when == "trigger" ? 46 : -1;
    // Limits the handler to one request. If the chosen label came again, a second stop would hit
    // the code that is meant to run in full.
    bool stopped = false;
    // The direct connection calls requestStop() inside the emission, on the worker thread. The
    // stop falls exactly between two steps of the script, which a request from the test thread
    // could not guarantee.
    connect(worker, &WorkerThread_turn_table::signal_log, worker,
            [&, worker](uint8_t label, const QString &text) {
                if (!stopped && label == stopLabel && (stopAt.isEmpty() || text == stopAt)) {
                    stopped = true;
                    worker->requestStop();
                }
            },
            Qt::DirectConnection);
    QSemaphore release;
    // The semaphore starts at 0, so this call holds up the worker's event loop until release().
    // The codes and the stop can then all arrive before the first code gets its turn.
    if (when == "queued") // the worker is busy while both codes and the stop come
        QMetaObject::invokeMethod(worker, [&release] { release.acquire(); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(worker, "rev_common_cmd", Qt::QueuedConnection, Q_ARG(uint8_t, 3));
    QMetaObject::invokeMethod(worker, "rev_common_cmd", Qt::QueuedConnection, Q_ARG(uint8_t, 3));
    if (when == "queued") {
        worker->requestStop();
        release.release();
    } else {
        // The last code may only be sent once the stop has taken effect; sent earlier, it would
        // count among the codes the stop covers.
        QTRY_VERIFY_WITH_TIMEOUT(trace.events().contains("74 运行已停止：内外框已停车"), 20000);
    }
    // Code 17 consists of one gyro calibration run, which the stopped codes do not reach. Its
    // opening and its trigger label 47 therefore identify it in the trace.
    QMetaObject::invokeMethod(worker, "rev_common_cmd", Qt::QueuedConnection, Q_ARG(uint8_t, 17));
    QTRY_VERIFY_WITH_TIMEOUT(trace.events().contains("62 "), 30000);
    thread.quit();
    thread.wait();

    const QStringList events = trace.events();
    const int stopLine = events.indexOf("74 运行已停止：内外框已停车");
    // Code 3 contains this run as well, but only after the accelerometer positions, and the stop
    // comes before that. The first match is therefore the opening of code 17.
    const int lastCodeOpens = events.indexOf("74 开始陀螺标定");
    QVERIFY(lastCodeOpens >= 0);
    if (aScriptRan) {
        QVERIFY(stopLine >= 2);
        // One stop of each ring, then nothing until the code sent after the stop.
        QCOMPARE(events.mid(stopLine - 2, 3),
                 (QStringList{TurnTableTrace::command(31, 0, 0), TurnTableTrace::command(47, 0, 0),
                              "74 运行已停止：内外框已停车"}));
        // Only the two line feeds that a gyro run opens with may stand between the stop and that
        // opening. The second code 3 leaves no title and no command.
        QCOMPARE(events.mid(stopLine + 1, lastCodeOpens - stopLine - 1), QStringList{"74 \n\n"});
        QCOMPARE(events.count("75 一键转台标定"), 1);
    } else {
        // With no script running there is nothing to halt, so neither stop commands nor a stop
        // message appear. The trace begins directly with the code sent after the stop.
        QCOMPARE(stopLine, -1);
        QCOMPARE(events.count("75 一键转台标定"), 0);
        QCOMPARE(events.indexOf("74 \n\n"), 0);
    }
    QCOMPARE(events.filter(QRegularExpression("^46 ")).size(), when == "trigger" ? 1 : 0);
    // The code sent after the stop: its trigger, its whole motion and its run end.
    QCOMPARE(events.filter(QRegularExpression("^47 ")).size(), 1);
    QCOMPARE(events.filter(QRegularExpression("^62 ")).size(), 1);
    QCOMPARE(events.last(), QString("62 "));
    QCOMPARE(events.count("74 陀螺校准完毕"), 1);
    // The request has been used up. If it stayed pending, it would end later codes as well.
    QVERIFY(!worker->stopPending());
    delete worker;
}

void TestTurnTableDispatch::lostTurntableFailsTheRun_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("opening");
    QTest::newRow("6") << 6 << "加速度计+陀螺仪标定" << "开始加表12位置标定";
    QTest::newRow("7") << 7 << "加速度计+陀螺仪复测" << "开始加表12位置复测";
    QTest::newRow("3") << 3 << "一键转台标定" << "开始加表12位置标定";
    QTest::newRow("1") << 1 << "一键转台测试" << "开始加表12位置转动";
    // Code 16 has no title, so its expected trace starts with the opening of the run itself.
    QTest::newRow("16") << 16 << QString() << "开始加表12位置标定";
}

void TestTurnTableDispatch::lostTurntableFailsTheRun()
{
    QFETCH(int, code);
    QFETCH(QString, title);
    QFETCH(QString, opening);
    Rig rig;
    // From here on the fake turntable reports no status. The return to zero is still sent, and the
    // silence is noticed during the wait that follows it.
    rig.worker.alive = false;
    rig.worker.rev_common_cmd(uint8_t(code));
    QStringList expected;
    if (!title.isEmpty())
        expected << "75 " + title;
    // The wait was meant to last 10 seconds but ends after 6: five silent seconds are tolerated
    // and the sixth breaks it off. Both rings are stopped before the messages, and the error label
    // 59 comes last.
    expected << "74 \n\n"
             << "74 " + opening << "zero"
             << "74 内外框回中，等待10s"
             << "wait 6" << TurnTableTrace::command(31, 0, 0) << TurnTableTrace::command(47, 0, 0)
             << "74 转台跟踪异常：5s未收到转台状态，取消标定"
             << "59 转台跟踪异常，取消标定!";
    QCOMPARE(rig.trace.events(), expected);
    QVERIFY(rig.worker.trackingError);
    QVERIFY(!rig.worker.runActive);
    QCOMPARE(rig.labels.all.last(), qMakePair(59, QString("转台跟踪异常，取消标定!")));
    // A failed run ends with label 59 in place of the run end 62, not with both.
    QCOMPARE(rig.labels.count(62, QString()), 0);

    // Codes without a run end are not watched.
    rig.trace.clear();
    rig.worker.rev_common_cmd(12);
    // The three events are two ring commands and the 2-second wait between them. The turntable is
    // still silent and the previous run failed, yet neither holds this code back.
    QCOMPARE(rig.trace.events().size(), 3);
    rig.trace.clear();
    rig.worker.rev_common_cmd(40);
    // This one waits 10 seconds several times, well past the limit, and still reaches its last
    // step.
    QCOMPARE(rig.trace.events().last(), QString("74 测试转台完成"));
}

void TestTurnTableDispatch::turntablePauseUpToFiveSecondsIsTolerated_data()
{
    QTest::addColumn<int>("silentSecs");
    QTest::addColumn<bool>("fails");
    // The two rows sit on either side of the limit: five silent seconds pass, six do not.
    QTest::newRow("5 s") << 5 << false;
    QTest::newRow("6 s") << 6 << true;
}

void TestTurnTableDispatch::turntablePauseUpToFiveSecondsIsTolerated()
{
    QFETCH(int, silentSecs);
    QFETCH(bool, fails);
    applyDwell(1, 1, 1, 1, 1);
    Rig rig;
    rig.ticker->onTick = [&](WorkerThread_turn_table &) {
        const uint64_t second = rig.ticker->seconds.load();
        rig.trace.add("tick");
        // Silent while the counter reads 20 up to, but not including, 20 + silentSecs. For 5 that
        // is 20 to 24 with status back at 25; for 6 it is 20 to 25.
        rig.worker.alive = !(second >= 20 && second < 20 + uint64_t(silentSecs));
    };
    rig.worker.rev_common_cmd(6);
    // A run ends in exactly one of two ways, so these two counts swap between the rows.
    QCOMPARE(rig.labels.count(62, QString()), fails ? 0 : 1);
    QCOMPARE(rig.labels.count(59, "转台跟踪异常，取消标定!"), fails ? 1 : 0);
    QCOMPARE(rig.worker.trackingError, fails);
    if (fails)
        QCOMPARE(rig.ticker->seconds.load(), uint64_t(20 + 6));
}

void TestTurnTableDispatch::failedReturnToZeroFailsTheRun()
{
    Rig rig;
    // Here the return to zero itself fails while the turntable still reports its status. The run
    // ends at once without a wait, and its message lacks the part about 5 silent seconds.
    rig.worker.zeroFails = true;
    rig.worker.rev_common_cmd(6);
    QCOMPARE(rig.trace.events(),
             (QStringList{"75 加速度计+陀螺仪标定", "74 \n\n", "74 开始加表12位置标定", "zero",
                          TurnTableTrace::command(31, 0, 0), TurnTableTrace::command(47, 0, 0),
                          "74 转台跟踪异常，取消标定", "59 转台跟踪异常，取消标定!"}));
    QCOMPARE(rig.labels.count(62, QString()), 0);
    // Outside a watched code the flag only waits for the next code to clear it.
    rig.trace.clear();
    // The self-test returns to zero twice, and both fail here, yet it runs to its end.
    rig.worker.rev_common_cmd(40);
    QCOMPARE(rig.trace.events().last(), QString("74 测试转台完成"));
    rig.worker.zeroFails = false;
    // With the fault gone, the next code completes normally, so an earlier failure does not stick
    // to the worker.
    rig.worker.rev_common_cmd(7);
    QCOMPARE(rig.labels.count(62, QString()), 1);
}

void TestTurnTableDispatch::swingTicks_data()
{
    QTest::addColumn<float>("angle");
    QTest::addColumn<float>("staticTime");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QStringList>("moves"); // "tick:target"
    QTest::addColumn<int>("cycles");
    // The first move comes at tick 3, the static time, and the following ones 19 ticks apart: 22,
    // 41, 60. The targets alternate between 180 and 180 + 30 = 210. After 60 ticks three cycles
    // are counted.
    QTest::newRow("static 3") << 30.0f << 3.0f << 60 << QStringList{"3:180", "22:210", "41:180", "60:210"} << 3;
    // 5.5 falls between two whole ticks, and the 0 of the next row lies before the first tick.
    // Neither row expects a move, but the cycle count still rises to 2.
    QTest::newRow("static 5.5 never moves") << 30.0f << 5.5f << 42 << QStringList{} << 2;
    QTest::newRow("static 0 never moves") << 30.0f << 0.0f << 32 << QStringList{} << 2;
}

void TestTurnTableDispatch::swingTicks()
{
    QFETCH(float, angle);
    QFETCH(float, staticTime);
    QFETCH(int, ticks);
    QFETCH(QStringList, moves);
    QFETCH(int, cycles);
    Rig rig;
    rig.worker.on_clicked_turn_table_12pos(angle, staticTime);
    QVERIFY(rig.worker.swingTimer && rig.worker.swingTimer->isActive());
    // With the timer halted, _ackTimeout() is called directly. The test then needs no real
    // seconds, and no extra tick can disturb the count.
    rig.worker.swingTimer->stop(); // ticks by hand
    QStringList seen;
    for (int t = 1; t <= ticks; ++t) {
        // Emptied before each tick, so whatever is found afterwards belongs to tick t.
        rig.trace.clear();
        rig.worker._ackTimeout();
        for (const QString &e : rig.trace.events())
            if (e.startsWith("cmd 18 ")) {
                // Field 3 is the speed, the same 30 for each swing move. Field 2 is the target and
                // goes into the "tick:target" text.
                QCOMPARE(e.section(' ', 3, 3), QString("30"));
                seen << QString("%1:%2").arg(t).arg(e.section(' ', 2, 2));
            }
    }
    QCOMPARE(seen, moves);
    QCOMPARE(rig.worker.swingCount, cycles);
}

void TestTurnTableDispatch::swingStops()
{
    Rig rig;
    // Starts a fresh swing and reports whether its timer runs. It is repeated before each way of
    // stopping, so no check profits from an earlier stop.
    auto start = [&] {
        rig.worker.on_clicked_turn_table_12pos(20, 3);
        return rig.worker.swingTimer->isActive();
    };
    QVERIFY(start());
    rig.worker.rev_common_cmd(0); // every code
    QVERIFY(!rig.worker.swingTimer->isActive());
    QVERIFY(start());
    rig.worker.on_send_turn_table_cmd_general(31, 0, 0, 0); // a ring stop
    QVERIFY(!rig.worker.swingTimer->isActive());
    QVERIFY(start());
    rig.worker.on_send_turn_table_cmd_general(47, 0, 0, 0);
    QVERIFY(!rig.worker.swingTimer->isActive());
    QVERIFY(start());
    // The request alone does not halt the timer. The tick that follows does, and it must send no
    // command while doing so.
    rig.worker.requestStop(); // stop request or close: the next tick ends the swing
    rig.trace.clear();
    rig.worker._ackTimeout();
    QVERIFY(!rig.worker.swingTimer->isActive());
    QVERIFY(rig.trace.events().isEmpty());
    QCoreApplication::sendPostedEvents(&rig.worker); // the stop reached: what follows was sent after it
    QVERIFY(!rig.worker.stopPending());
    QVERIFY(start()); // a new start swings again
    rig.worker.swingTimer->stop();
}

void TestTurnTableDispatch::operatorValuesAreChecked_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<float>("p1");
    QTest::addColumn<float>("p3");
    QTest::addColumn<bool>("sent");
    // Each row serves two entry points. The swing receives only p1, so a bad p3 refuses the ring
    // command but leaves the swing allowed.
    QTest::addColumn<bool>("swings"); // p1 as a swing angle
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("ordinary") << 17 << 90.0f << 20.0f << true << true;
    // The limits differ: -214748 is still accepted as a ring angle but refused as a swing angle.
    QTest::newRow("largest angle") << 33 << -214748.0f << 40.0f << true << false;
    QTest::newRow("NaN angle") << 17 << nan << 20.0f << false << false;
    QTest::newRow("infinite rate") << 19 << inf << 20.0f << false << false;
    QTest::newRow("angle beyond 32 bits") << 33 << 1e9f << 20.0f << false << false;
    QTest::newRow("NaN move rate") << 17 << 10.0f << nan << false << true;
    QTest::newRow("negative move rate") << 17 << 10.0f << -5.0f << false << true;
}

void TestTurnTableDispatch::operatorValuesAreChecked()
{
    QFETCH(int, cmd);
    QFETCH(float, p1);
    QFETCH(float, p3);
    QFETCH(bool, sent);
    QFETCH(bool, swings);
    Rig rig;
    rig.worker.on_send_turn_table_cmd_general(uint8_t(cmd), p1, 160, p3);
    const QStringList events = rig.trace.events();
    // One event in either case: the command, or a message in its place. A refused value is
    // reported, not dropped silently.
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().startsWith("cmd "), sent);
    if (!sent)
        QVERIFY(events.first().startsWith("74 转台命令参数无效"));

    rig.trace.clear();
    rig.worker.on_clicked_turn_table_12pos(p1, 3);
    // The timer may not exist yet when the first swing is refused, so the pointer is tested before
    // use.
    QCOMPARE(rig.worker.swingTimer != nullptr && rig.worker.swingTimer->isActive(), swings);
    if (!swings)
        QVERIFY(rig.trace.events().first().startsWith("74 多位置对转参数无效"));
    if (rig.worker.swingTimer)
        rig.worker.swingTimer->stop();
}

void TestTurnTableDispatch::constantHeatRotation_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("runs");
    // For kinds 0 and 4 no run takes place, but the rotation still reports its end once.
    QTest::newRow("0") << 0 << QStringList{};
    QTest::newRow("1") << 1 << QStringList{"G3", "A3"};
    QTest::newRow("2") << 2 << QStringList{"G3", "A3", "GN3", "AN3"};
    QTest::newRow("3") << 3 << QStringList{"G3", "A3"};
    QTest::newRow("4") << 4 << QStringList{};
}

void TestTurnTableDispatch::constantHeatRotation()
{
    QFETCH(int, kind);
    QFETCH(QStringList, runs);
    applyDwell(0, 0, 0, 0, 0);
    Rig rig;
    rig.worker.rev_common_cmd(0); // after a normal run end
    rig.trace.clear();
    // A rotation adds to the elapsed time instead of starting it again. If it reset the counter as
    // a new code does, the check for at least 500 below would fail.
    rig.worker.runElapsedSecs = 500;
    int rotated = 0;
    QObject::connect(&rig.worker, &WorkerThread_turn_table::signal_rotated_times, [&] { ++rotated; });
    advancedCalibType = uint8_t(kind);
    rig.worker.turn_table_constant_heat_rotate();
    // Put back right after the call and before the checks, so a failing check cannot leave the
    // shared value set for later tests.
    advancedCalibType = 0;
    const QStringList events = rig.trace.events();
    QCOMPARE(rotated, 1);
    QCOMPARE(runsOf(events), runs);
    if (!runs.isEmpty()) {
        // A rotation turns the gyro run at 60, where the codes in the table use 100.
        QCOMPARE(gyroRatesOf(events), QList<double>{60});
        QCOMPARE(events.first(), QString("74 \n\n"));                      // G opens with two line feeds
        QCOMPARE(events.at(events.indexOf("74 开始加表12位置转动") - 1), QString("75 ")); // A(3) outside a run
    }
    QVERIFY(events.filter(QRegularExpression("^62 ")).isEmpty());
    QVERIFY(rig.worker.runElapsedSecs >= 500);
    // A rotation is not a run: it neither ends with label 62 nor leaves the run marked active.
    QVERIFY(!rig.worker.runActive);
}

// A rotation whose turntable falls silent ends without its end signal and says why.
void TestTurnTableDispatch::constantHeatRotationIsWatched()
{
    Rig rig;
    QSignalSpy rotated(&rig.worker, &WorkerThread_turn_table::signal_rotated_times);
    advancedCalibType = 1;
    rig.worker.alive = false;
    rig.worker.turn_table_constant_heat_rotate();
    advancedCalibType = 0;
    // The end signal is withheld on failure, so whoever waits for it does not take a broken
    // rotation for a finished one.
    QCOMPARE(rotated.size(), 0);
    const QStringList events = rig.trace.events();
    QCOMPARE(events.mid(events.size() - 4),
             (QStringList{TurnTableTrace::command(31, 0, 0), TurnTableTrace::command(47, 0, 0),
                          "74 转台跟踪异常：5s未收到转台状态，取消恒温转动", "59 转台跟踪异常，恒温转动已取消!"}));
    // Joins all waits of the trace into one text. "wait 6" therefore means a single wait took
    // place and it was cut off at the sixth silent second.
    QCOMPARE(events.filter("wait ").join(','), QString("wait 6"));
    QVERIFY(rig.worker.trackingError);
    // A live turntable's rotation ends as before.
    rig.worker.alive = true;
    advancedCalibType = 1;
    applyDwell(1, 1, 1, 1, 1);
    rig.worker.turn_table_constant_heat_rotate();
    advancedCalibType = 0;
    // Still 1 in total: the failed rotation added nothing, and its tracking error did not keep
    // this one from finishing.
    QCOMPARE(rotated.size(), 1);
}

void TestTurnTableDispatch::turntableLogIsAppendedAndFlushed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString oldCurrent = QDir::currentPath();
    // The log path is relative to the current directory, so the test moves into a temporary one
    // and leaves no files behind in the working directory.
    QVERIFY(QDir::setCurrent(dir.path()));
    Rig rig;
    bool sameSecond = false;
    // Append can be seen only when both opens give the same file name. If they do not, the pair is
    // tried again, up to five times.
    for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
        QVERIFY(rig.worker.openTurntableLog());
        const QString first = rig.worker.turntableLogFile->fileName();
        // Written between the two opens. If the second open emptied the file, this line would be
        // missing when the file is read back.
        rig.worker.writeTurntableLogLine(90.0f, "1234", "5", -1.5f, "0", "3");
        QVERIFY(rig.worker.openTurntableLog());
        sameSecond = rig.worker.turntableLogFile->fileName() == first;
    }
    QVERIFY(sameSecond);
    rig.worker.writeTurntableLogLine(0.123456789f, "-7", "0", 359.9999f, "12", "1");
    const QString path = rig.worker.turntableLogFile->fileName();
    QVERIFY(path.startsWith("./log/log_TurnTable/" + QDate::currentDate().toString("yyyy_MMdd") + "/T"));
    QFile file(path); // read while the worker still holds it open
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // Two lines, each ending in a line feed, split into three parts, the last one empty. The
    // second line has to be readable although the worker has not closed the file.
    QCOMPARE(lines.size(), 3);
    // Numbers appear with at most six significant digits and no trailing zeros: 90.0 becomes 90,
    // 0.123456789 becomes 0.123457, and 359.9999 is rounded up to 360.
    QVERIFY(QRegularExpression("^\\d{4}_\\d{4}_\\d{4}_\\d{2},90,1234,5,-1.5,0,3,$").match(lines[0]).hasMatch());
    QVERIFY(QRegularExpression("^\\d{4}_\\d{4}_\\d{4}_\\d{2},0.123457,-7,0,360,12,1,$").match(lines[1]).hasMatch());
    QCOMPARE(lines[2], QString());
    // The file is closed and the old directory restored before the temporary directory is removed;
    // some platforms refuse to delete a directory that is in use.
    delete rig.worker.turntableLogFile;
    rig.worker.turntableLogFile = nullptr;
    QDir::setCurrent(oldCurrent);
}

void TestTurnTableDispatch::makeOfEachType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("className");
    QTest::newRow("0") << 0 << "Workerthread_turn_table_QZ";
    QTest::newRow("1") << 1 << "Workerthread_turn_table_selmora";
    QTest::newRow("2") << 2 << "Workerthread_turn_table_vesko";
    QTest::newRow("3 same class as 0") << 3 << "Workerthread_turn_table_QZ";
    QTest::newRow("4") << 4 << "Workerthread_turn_table_vesko_hotheat";
    // Values outside 0 to 4, here 5 and -1, give the same class as 0 and not a null pointer.
    QTest::newRow("5") << 5 << "Workerthread_turn_table_QZ";
    QTest::newRow("-1") << -1 << "Workerthread_turn_table_QZ";
}

void TestTurnTableDispatch::makeOfEachType()
{
    QFETCH(int, type);
    QFETCH(QString, className);
    // The caller owns the result. It has no thread of its own yet, so it can simply be deleted
    // here.
    std::unique_ptr<WorkerThread_turn_table> worker(createTurnTableByType(type));
    // metaObject() is virtual and names the class really created, although the pointer is of the
    // base type.
    QCOMPARE(QString(worker->metaObject()->className()), className);
    QCOMPARE(worker->thread(), QThread::currentThread()); // not moved, not started
    QVERIFY(!worker->runActive);
    QCOMPARE(worker->runPlannedSecs, 0u);
    QCOMPARE(worker->gyroNonlinearRates[0], uint16_t(60));
    QCOMPARE(worker->gyroNonlinearRates[3], uint16_t(240));
    // Creating a worker does not open or even create a serial port.
    QVERIFY(worker->serialPort == nullptr);
}

void TestTurnTableDispatch::workerOfTheConfiguredType()
{
    // The type is read from the settings, not passed in. The key has to be set before the call and
    // is removed at the end, so that later runs do not inherit it.
    appSettings()->setValue("turnTableType/type", 2);
    WorkerThread_turn_table *worker = createTurnTableWorker("", "second");
    QCOMPARE(currentTurnTable.load(), worker);
    QCOMPARE(QString(worker->metaObject()->className()), QString("Workerthread_turn_table_vesko"));
    // Taken while the worker exists. The QPointer turns null when the thread object is deleted,
    // which is how the end of the teardown is recognised below.
    QPointer<QThread> thread = worker->thread();
    QVERIFY(thread != QThread::currentThread());
    QTRY_VERIFY_WITH_TIMEOUT(thread->isRunning(), 5000);
    QString names;
    // Reads the names on the worker's own thread and waits for the result, so the reference to
    // names stays valid. Such a call would deadlock from the same thread; the thread comparison
    // above rules that out.
    QMetaObject::invokeMethod(worker, [&] { names = worker->portName + "|" + worker->portName2; },
                              Qt::BlockingQueuedConnection);
    QCOMPARE(names, QString("|second"));
    emit worker->deleteObjAndNewNext(); // the page's teardown
    QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 10000);
    // The shared pointer must be cleared along with the worker, or later users would reach a
    // deleted object.
    QTRY_VERIFY_WITH_TIMEOUT(currentTurnTable.load() == nullptr, 10000);
    appSettings()->remove("turnTableType");
}

// Needs no display, but still creates the application object that timers, queued calls and posted
// events depend on.
QTEST_GUILESS_MAIN(TestTurnTableDispatch)
#include "tst_turntable_dispatch.moc"
