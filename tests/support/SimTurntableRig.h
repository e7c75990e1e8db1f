// A turntable worker of one make in its own thread (the station workers'
// lifecycle) against a simulated controller, with spies on its signals and a
// fast script clock that waits for a status each second. Header-only: the
// tests that use it link the station drivers.
#pragma once

#include "FastTurnTableTicker.h"
#include "SimTurntable.h"
#include "StationWorkerLifecycle.h"
#include "ThreadSpy.h"
#include "TurnTableFrames.h"
#include "WorkerThread_turn_table.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QtTest>

#include <memory>
#include <utility>

// The command frames the controller took, as hex joined by " | "; those of
// one port, or of every port.
inline QString commandFrames(const SimTurntable &sim, int port = -1)
{
    QStringList l;
    for (const auto &c : sim.commands())
        if (port < 0 || c.port == port)
            l << c.frame.toHex(' ').toUpper();
    return l.join(" | ");
}

struct SimTurntableRig {
    WorkerThread_turn_table *worker = nullptr;
    QPointer<QThread> thread;
    std::unique_ptr<ThreadSpy> logs;
    std::unique_ptr<ThreadSpy> statuses;
    std::unique_ptr<ThreadSpy> opened;

    // Takes the worker (not yet moved); the port names are set directly, as
    // the factory does before the thread starts.
    SimTurntableRig(WorkerThread_turn_table *w, const QString &port1, const QString &port2, bool fastClock = true)
        : worker(w)
    {
        worker->setPortName(port1, port2);
        if (fastClock)
            worker->setTicker(std::make_unique<FastTurnTableTicker>(true, 500));
        logs.reset(new ThreadSpy(worker, &WorkerThread_turn_table::signal_log));
        statuses.reset(new ThreadSpy(worker, &WorkerThread_turn_table::signal_send_zhuantai_status));
        opened.reset(new ThreadSpy(worker, &WorkerThread_turn_table::signal_connectIsSuccess));
    }
    ~SimTurntableRig()
    {
        if (!worker)
            return;
        worker->requestStop();
        emit worker->deleteObjAndNewNext();
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 20000);
    }
    // The worker on the simulated controller's port(s).
    SimTurntableRig(WorkerThread_turn_table *w, const SimTurntable &sim, bool fastClock = true)
        : SimTurntableRig(w, sim.portName(0), sim.portCount() > 1 ? sim.portName(1) : QString(), fastClock)
    {
    }
    SimTurntableRig(const SimTurntableRig &) = delete;
    SimTurntableRig &operator=(const SimTurntableRig &) = delete;

    void start()
    {
        StationWorkerLifecycle::start(worker, &WorkerThread_turn_table::openSerialConnected);
        thread = worker->thread();
    }
    // Starts and waits for the open's outcome, then in isOpen; false when none came.
    bool startAndWaitOpen(int timeoutMs = 10000)
    {
        start();
        if (opened->isEmpty() && !opened->wait(timeoutMs))
            return false;
        isOpen = opened->first().at(0).toBool();
        return true;
    }
    bool isOpen = false;
    template <typename F>
    void run(F &&f)
    {
        QMetaObject::invokeMethod(worker, std::forward<F>(f), Qt::QueuedConnection);
    }
    // Runs f on the worker's thread until the controller has taken count
    // frames, waits settleMs more for a frame too many, then syncs.
    template <typename F>
    bool runUntilFrames(SimTurntable &sim, int count, F &&f, int settleMs = 50)
    {
        run(std::forward<F>(f));
        if (!sim.waitForCommands(count, 10000))
            return false;
        if (settleMs > 0)
            QTest::qWait(settleMs);
        sync();
        return true;
    }
    // Every signal emitted before this call has arrived here when it returns
    // (not while a script blocks the worker).
    void sync()
    {
        if (thread && thread->isRunning())
            QMetaObject::invokeMethod(worker, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents();
    }
    QStringList logsWith(int label) const
    {
        QStringList out;
        for (const auto &a : *logs)
            if (a.at(0).toInt() == label)
                out << a.at(1).toString();
        return out;
    }
    int labelCount(int label) const { return logsWith(label).size(); }
    // Waits until label has been logged count times in all.
    bool waitLabel(int label, int count = 1, int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (labelCount(label) < count && clock.elapsed() < timeoutMs)
            QTest::qWait(5);
        return labelCount(label) >= count;
    }
    bool waitStatuses(int count, int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (statuses->size() < count && clock.elapsed() < timeoutMs)
            QTest::qWait(5);
        return statuses->size() >= count;
    }
    // Code 6 on the worker, checked to its run end: both calibration
    // triggers, no open failure. A failed check fails the calling test.
    void runCode6()
    {
        WorkerThread_turn_table *w = worker;
        run([w] { w->rev_common_cmd(6); });
        QVERIFY(waitLabel(62, 1, 90000));
        QCOMPARE(labelCount(59), 0);
        QCOMPARE(labelCount(46), 1);
        QCOMPARE(labelCount(47), 1);
    }
    // The labels in order, without the link's 37 and the clock's 83 and 84.
    QList<int> labelTrace() const
    {
        QList<int> out;
        for (const auto &a : *logs) {
            const int label = a.at(0).toInt();
            if (label != 37 && label != 83 && label != 84)
                out << label;
        }
        return out;
    }
};
