// A turntable worker of one make in its own thread (the station workers'
// lifecycle) against a simulated controller, with spies on its signals and a
// fast script clock. Header-only: the tests that use it link the station drivers.
#pragma once

#include "SimTurntable.h"
#include "StationWorkerLifecycle.h"
#include "ThreadSpy.h"
#include "TurnTableTicker.h"
#include "WorkerThread_turn_table.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QtTest>

#include <memory>
#include <utility>

// One second of script time in a few milliseconds. It reads the worker's port
// like the real clock, and every fourth second at the latest it waits (up to
// 500 ms) until a status has been decoded, so a streaming simulator never
// looks silent to the run's watch however fast the script goes.
class SimTurntableFastTicker : public TurnTableTicker
{
public:
    explicit SimTurntableFastTicker(int sliceMs = 1) : m_sliceMs(sliceMs) {}
    void waitOneSecond(WorkerThread_turn_table &worker) override
    {
        const uint64_t before = worker.decodedStatusCount();
        worker.pollPort(m_sliceMs);
        if (worker.decodedStatusCount() != before || worker.stopPending()) {
            m_quietTicks = 0;
            return;
        }
        if (++m_quietTicks < 4)
            return;
        QElapsedTimer clock;
        clock.start();
        while (worker.decodedStatusCount() == before && clock.elapsed() < 500 && !worker.stopPending())
            worker.pollPort(5);
        m_quietTicks = 0;
    }

private:
    int m_sliceMs;
    int m_quietTicks = 0;
};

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
            worker->setTicker(std::make_unique<SimTurntableFastTicker>());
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
    SimTurntableRig(const SimTurntableRig &) = delete;
    SimTurntableRig &operator=(const SimTurntableRig &) = delete;

    void start()
    {
        StationWorkerLifecycle::start(worker, &WorkerThread_turn_table::openSerialConnected);
        thread = worker->thread();
    }
    // Starts and waits for the open's outcome; false when none came.
    bool startAndWaitOpen(bool *isOpen, int timeoutMs = 10000)
    {
        start();
        if (opened->isEmpty() && !opened->wait(timeoutMs))
            return false;
        *isOpen = opened->first().at(0).toBool();
        return true;
    }
    template <typename F>
    void run(F &&f)
    {
        QMetaObject::invokeMethod(worker, std::forward<F>(f), Qt::QueuedConnection);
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
    // The labels in order, without the clock's 83 and 84.
    QList<int> labelTrace() const
    {
        QList<int> out;
        for (const auto &a : *logs)
            if (a.at(0).toInt() != 83 && a.at(0).toInt() != 84)
                out << a.at(0).toInt();
        return out;
    }
};
