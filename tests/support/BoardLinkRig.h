// One board link (WorkerThread_Multi) in its own thread, made and torn down
// through the station worker lifecycle as the station page does it, with
// spies connected before its thread starts.
#pragma once
#include "BoardTeardownRelay.h"
#include "StationWorkerLifecycle.h"
#include "ThreadSpy.h"
#include "WorkerThread_Multi.h"

#include <QPointer>
#include <QThread>
#include <QtTest>

#include <memory>
#include <utility>

struct BoardLinkRig {
    WorkerThread_Multi *worker = nullptr;
    QPointer<WorkerThread_Multi> alive; // null once the worker is deleted
    QPointer<QThread> thread;
    std::unique_ptr<ThreadSpy> opened, logs, version, status;
    BoardTeardownRelay relay;

    BoardLinkRig(const QString &port, uint32_t baud, int boardIndex)
    {
        worker = createMultiWorker(port, baud, boardIndex, [this](WorkerThread_Multi *w) {
            opened.reset(new ThreadSpy(w, &WorkerThread_Multi::signal_connectIsSuccess));
            logs.reset(new ThreadSpy(w, &WorkerThread_Multi::signal_log));
            version.reset(new ThreadSpy(w, &WorkerThread_Multi::signal_sendVersionValue));
            status.reset(new ThreadSpy(w, &WorkerThread_Multi::signal_send_835e_calib));
        });
        alive = worker;
        thread = worker->thread();
    }
    ~BoardLinkRig()
    {
        tearDown();
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 15000);
    }
    BoardLinkRig(const BoardLinkRig &) = delete;
    BoardLinkRig &operator=(const BoardLinkRig &) = delete;

    // The page's teardown; the worker pointer is cleared, `thread` and `alive`
    // tell when thread and worker are gone.
    void tearDown()
    {
        StationWorkerLifecycle::tearDown(&relay, &BoardTeardownRelay::deleteObjAndNewNext_Worker_multi, worker);
    }
    bool waitOpen(int timeoutMs = 5000)
    {
        if (!QTest::qWaitFor([&] { return !opened->isEmpty(); }, timeoutMs))
            return false;
        return opened->first().at(1).toBool();
    }
    // Runs f on the link's thread.
    template <typename F>
    void run(F &&f)
    {
        QMetaObject::invokeMethod(worker, std::forward<F>(f), Qt::QueuedConnection);
    }
    // Runs f on the link's thread and waits for it (only when no slot of the
    // worker is waiting: a queued call runs inside that wait anyway).
    template <typename F>
    void runAndWait(F &&f)
    {
        QMetaObject::invokeMethod(worker, std::forward<F>(f), Qt::BlockingQueuedConnection);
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
};
