// The scripts end to end on the QZ make against its simulated controller: a
// whole code on the fast clock (the worker's trace and what the controller
// received, against the runs' tables), a stop request and a lost turntable on
// a real port, the swing ending at close, and one real-time self-test.
#include "FastTurnTableTicker.h"
#include "SimTurntableQZ.h"
#include "SimTurntableRig.h"
#include "StationSettings.h"
#include "TurnTableExpectedRuns.h"
#include "TurnTableTrace.h"
#include "TurnTableTicker.h"
#include "Workerthread_turn_table_QZ.h"

#include <QTimer>
#include <QFileInfo>
#include <QtTest>
#include <chrono>
#include <thread>

using namespace TurnTableExpected;

namespace {

// The real QZ make; every frame it writes is also noted in the trace.
class TracedQZ : public Workerthread_turn_table_QZ
{
public:
    explicit TracedQZ(TurnTableTrace **trace) : trace(trace) {}
    void send(uint8_t *p, uint count) override
    {
        if (*trace && count == 14) {
            const int32_t p1 = int32_t(uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24);
            const uint32_t p3 = uint32_t(p[9]) | uint32_t(p[10]) << 8 | uint32_t(p[11]) << 16 | uint32_t(p[12]) << 24;
            (*trace)->add(TurnTableTrace::command(p[3], p1 / 10000.0, p3 / 10000.0));
        }
        Workerthread_turn_table_QZ::send(p, count);
    }

private:
    TurnTableTrace **trace;
};

QStringList simCommands(const SimTurntable &sim)
{
    QStringList out;
    for (const SimTurntableCommand &c : sim.commands())
        out << TurnTableTrace::command(c.code, c.value, c.moveRate);
    return out;
}

// A traced QZ worker in its thread on the fast clock, against a streaming controller.
struct QzRig
{
    SimTurntableQZ sim;
    TurnTableTrace *tracePtr = nullptr;
    FastTurnTableTicker *ticker = new FastTurnTableTicker(true, 500);
    TracedQZ *worker = new TracedQZ(&tracePtr);
    std::unique_ptr<TurnTableTrace> trace;
    std::unique_ptr<SimTurntableRig> rig;

    bool start()
    {
        sim.setStreamIntervalMs(1);
        sim.setTimeScale(200);
        if (!sim.start())
            return false;
        worker->setTicker(std::unique_ptr<TurnTableTicker>(ticker));
        trace.reset(new TurnTableTrace(worker, ticker));
        tracePtr = trace.get();
        rig.reset(new SimTurntableRig(worker, sim, false));
        return rig->startAndWaitOpen() && rig->isOpen;
    }
    void code(uint8_t c)
    {
        WorkerThread_turn_table *w = worker;
        rig->run([w, c] { w->rev_common_cmd(c); });
    }
    bool traceHas(const QString &event, int timeoutMs = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!trace->events().contains(event) && clock.elapsed() < timeoutMs)
            QTest::qWait(5);
        return trace->events().contains(event);
    }
    ~QzRig()
    {
        rig.reset(); // stops and tears the worker down before the trace goes
        tracePtr = nullptr;
    }
};

} // namespace

class TestTurnTableScriptsQz : public QObject
{
    Q_OBJECT

private slots:
    void init() { applyDwell(defaults); }
    void cleanupTestCase() { applyDwell(defaults); }

    void code6OnTheController();
    void stopOnTheController();
    void lostTurntableOnTheController();
    void lostPortOnTheController();
    void lostPortWhileIdle();
    void swingEndsAtClose();
    void selfTestInRealTime();
};

void TestTurnTableScriptsQz::code6OnTheController()
{
    QzRig qz;
    QVERIFY(qz.start());
    qz.code(6);
    QVERIFY(qz.traceHas("62 ", 120000));

    Expected e;
    e.label(75, "加速度计+陀螺仪标定");
    expectAccelRun(e, 0, true, defaults);
    expectGyroRun(e, 0, 100, defaults);
    e.label(62);
    const QStringList expected = withTimedZero(e.ev);
    const QStringList events = qz.trace->events();
    QCOMPARE(events, expected);
    // 692 + 336 s of the runs' own waits, and one second in each of the six returns to zero.
    QCOMPARE(TurnTableTrace::totalWait(events), 692 + 336 + 6);
    // What the controller received, frame by frame.
    QTRY_COMPARE_WITH_TIMEOUT(qz.sim.commandCount(), commandsOf(expected).size(), 10000);
    QCOMPARE(simCommands(qz.sim), commandsOf(expected));
    QCOMPARE(qz.sim.badFrames(), 0);
    // Statuses were parsed during the run, not after it.
    QVERIFY(qz.rig->statuses->size() > 1000);
    QCOMPARE(qz.rig->labelCount(59), 0);
    // Back at zero once the last return has played out.
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(qz.sim.innerPosition()) < 1e-3 && std::abs(qz.sim.outerPosition()) < 1e-3, 10000);
}

void TestTurnTableScriptsQz::stopOnTheController()
{
    QzRig qz;
    QVERIFY(qz.start());
    qz.code(2);
    QVERIFY(qz.traceHas("47 "));
    qz.worker->requestStop(); // from this thread, straight onto the worker
    QVERIFY(qz.traceHas("74 运行已停止：内外框已停车"));
    QTRY_VERIFY_WITH_TIMEOUT(qz.sim.commandCount() >= 2 && simCommands(qz.sim).last() == TurnTableTrace::command(47, 0, 0), 10000);
    const QStringList received = simCommands(qz.sim);
    QCOMPARE(received.mid(received.size() - 2),
             (QStringList{TurnTableTrace::command(31, 0, 0), TurnTableTrace::command(47, 0, 0)}));
    QCOMPARE(commandsOf(qz.trace->events()), received);
    QTest::qWait(200);
    QCOMPARE(simCommands(qz.sim).size(), received.size()); // nothing after the stops
    qz.rig->sync();
    QCOMPARE(qz.rig->labelCount(62), 0);
    QCOMPARE(qz.rig->labelCount(59), 0);
    // The worker takes the next code at once.
    qz.code(0);
    QVERIFY(qz.rig->waitLabel(62));
}

void TestTurnTableScriptsQz::lostTurntableOnTheController()
{
    QzRig qz;
    QVERIFY(qz.start());
    qz.code(6);
    QVERIFY(qz.traceHas("46 "));
    qz.sim.setStreaming(false); // the controller falls silent
    QVERIFY(qz.rig->waitLabel(59, 1, 60000));
    qz.rig->sync();
    QCOMPARE(qz.rig->logsWith(59), QStringList{"转台跟踪异常，取消标定!"});
    QCOMPARE(qz.rig->labelCount(62), 0);
    // Code 6 logs its "0min" before the failure, as at its end.
    QCOMPARE(qz.rig->logsWith(84).last(), QString("0min"));
    const QStringList events = qz.trace->events();
    const int failLine = events.indexOf("74 转台跟踪异常：5s未收到转台状态，取消标定");
    QVERIFY(failLine >= 2);
    QCOMPARE(events.mid(failLine - 2, 2),
             (QStringList{TurnTableTrace::command(31, 0, 0), TurnTableTrace::command(47, 0, 0)}));
    QCOMPARE(events.last(), QString("59 转台跟踪异常，取消标定!"));
    // Six silent seconds at most: the one that broke the limit ended the run.
    QVERIFY(events.at(failLine - 3).startsWith("wait "));
    QTRY_COMPARE_WITH_TIMEOUT(simCommands(qz.sim).last(), TurnTableTrace::command(47, 0, 0), 10000);
}

// The controller's line hangs up in the first second of code 6 (the return
// to zero's wait): the run fails at once, before its trigger, and the link
// is reported closed.
void TestTurnTableScriptsQz::lostPortOnTheController()
{
    QzRig qz;
    QVERIFY(qz.start());
    TurnTableTrace *trace = qz.trace.get();
    SimTurntableQZ *sim = &qz.sim;
    std::atomic<bool> gone{false};
    qz.ticker->onTick = [trace, sim, &gone](WorkerThread_turn_table &) {
        trace->add("tick");
        if (!gone.exchange(true)) {
            // The first command reaches the controller before its line goes
            // (on a busy machine the controller may not have read it yet).
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (sim->commandCount() < 1 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            sim->stop();
        }
    };
    qz.code(6);
    QVERIFY(qz.rig->waitLabel(59, 1, 20000));
    qz.rig->sync();
    const QString lostLine = QString("转台串口%1已断开").arg(sim->portName().remove(QStringLiteral("/dev/")));
    const QStringList events = qz.trace->events();
    QCOMPARE(events.size(), 10);
    QCOMPARE(events.mid(0, 5), (QStringList{"75 加速度计+陀螺仪标定", "74 \n\n", "74 开始加表12位置标定",
                                           TurnTableTrace::command(17, 0, 40), "wait 1"}));
    QVERIFY2(events.at(5).startsWith("74 " + lostLine), qPrintable(events.at(5)));
    QVERIFY(events.at(5).endsWith("，连接已关闭"));
    // The closing stop finds no port: the controller took the first command only.
    QCOMPARE(events.mid(6), (QStringList{TurnTableTrace::command(31, 0, 0), TurnTableTrace::command(47, 0, 0),
                                        "74 转台跟踪异常：转台串口已断开，取消标定", "59 转台跟踪异常，取消标定!"}));
    QCOMPARE(simCommands(*sim), QStringList{TurnTableTrace::command(17, 0, 40)});
    QCOMPARE(qz.rig->labelCount(46), 0);
    QCOMPARE(qz.rig->labelCount(62), 0);
    QCOMPARE(qz.rig->logsWith(84).last(), QString("0min"));
    QCOMPARE(qz.rig->opened->size(), 2);
    QCOMPARE(qz.rig->opened->at(1).at(0).toBool(), false);
    QVERIFY(qz.worker->trackingError);
    QVERIFY(qz.worker->serialPort == nullptr);
    // A code after the loss fails at once, without waiting for the silence.
    qz.trace->clear();
    qz.code(7);
    QVERIFY(qz.rig->waitLabel(59, 2, 20000));
    qz.rig->sync();
    QCOMPARE(qz.trace->events(),
             (QStringList{"75 加速度计+陀螺仪复测", TurnTableTrace::command(31, 0, 0), TurnTableTrace::command(47, 0, 0),
                          "74 转台跟踪异常：转台串口已断开，取消标定", "59 转台跟踪异常，取消标定!"}));
    QCOMPARE(simCommands(*sim).size(), 1);
}

// Without a run the hung-up line is noticed by the port itself: the link is
// closed and reported down once, nothing is retried.
void TestTurnTableScriptsQz::lostPortWhileIdle()
{
    QzRig qz;
    QVERIFY(qz.start());
    QVERIFY(qz.rig->waitStatuses(1));
    qz.sim.stop();
    QTRY_COMPARE_WITH_TIMEOUT(qz.rig->opened->size(), 2, 10000);
    QCOMPARE(qz.rig->opened->at(1).at(0).toBool(), false);
    QTest::qWait(300);
    qz.rig->sync();
    QCOMPARE(qz.rig->opened->size(), 2);
    const QStringList lines = qz.rig->logsWith(74);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains(QStringLiteral("已断开")));
    QCOMPARE(qz.rig->labelCount(59), 0); // no run to fail
    QVERIFY(qz.worker->trackingError);
    QVERIFY(qz.worker->serialPort == nullptr);
}

void TestTurnTableScriptsQz::swingEndsAtClose()
{
    QzRig qz;
    QVERIFY(qz.start());
    WorkerThread_turn_table *w = qz.worker;
    qz.rig->run([w] { w->on_clicked_turn_table_12pos(30, 1); });
    QVERIFY(qz.sim.waitForCommands(1, 20000)); // the move at the first second of the cycle
    QCOMPARE(simCommands(qz.sim).first(), TurnTableTrace::command(18, 180, 30));
    qz.rig->run([w] { w->closePort(); });
    auto swinging = [w] {
        bool active = true;
        QMetaObject::invokeMethod(w, [w, &active] { active = w->swingTimer->isActive(); }, Qt::BlockingQueuedConnection);
        return active;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!swinging(), 10000);
}

void TestTurnTableScriptsQz::selfTestInRealTime()
{
    turnTableMoveTime = 2;
    SimTurntableQZ sim;
    QVERIFY(sim.start());
    auto *worker = new Workerthread_turn_table_QZ;
    worker->setTicker(std::make_unique<RealTimeTurnTableTicker>());
    SimTurntableRig rig(worker, sim, false);
    QVERIFY(rig.startAndWaitOpen());
    QVERIFY(rig.isOpen);
    rig.run([worker] { worker->rev_common_cmd(40); });
    QVERIFY(rig.waitLabel(74, 5, 60000)); // the last step line: "测试转台完成"
    QTRY_COMPARE_WITH_TIMEOUT(rig.logsWith(74).last(), QString("测试转台完成"), 60000);
    rig.sync();
    QCOMPARE(rig.logsWith(75), QStringList{"内外框回中，等待2s"});
    QCOMPARE(rig.logsWith(74), (QStringList{"内框转动+x轴，转动10s", "内框停车", "外框180度，等待10s",
                                           "内外框回中，等待2s", "测试转台完成"}));
    // 2 + 10 + 2 + 10 + 2 s, and a second in each return to zero.
    QCOMPARE(rig.labelCount(83), 28);
    QCOMPARE(rig.labelCount(62), 0);
    const QStringList expected = {
        TurnTableTrace::command(17, 0, 40), TurnTableTrace::command(33, 0, 40),  TurnTableTrace::command(19, 30, 40),
        TurnTableTrace::command(31, 0, 0),  TurnTableTrace::command(33, 180, 40), TurnTableTrace::command(17, 0, 40),
        TurnTableTrace::command(33, 0, 40),
    };
    QTRY_COMPARE_WITH_TIMEOUT(simCommands(sim), expected, 10000);
    // The controller streamed all along and the worker decoded it during the run.
    QVERIFY(rig.statuses->size() > 28 * 10);
    QCOMPARE(sim.badFrames(), 0);
}

QTEST_GUILESS_MAIN(TestTurnTableScriptsQz)
#include "tst_turntable_scripts_qz.moc"
