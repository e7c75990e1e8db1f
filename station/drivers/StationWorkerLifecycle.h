// The lifecycle every station worker follows (board links, turntable, chamber,
// DC supply, peer link, replay): made by a factory, living in a QThread of its
// own, opened by the thread's start, reached only through queued signals and
// ended by a teardown request.
//
// Ownership: neither the thread nor the worker has a parent. The thread deletes
// itself once it has finished; the worker is deleted in its own thread as the
// thread finishes, never earlier. A teardown request can arrive while one of
// the worker's slots waits in a nested event loop (delayMs): a deleteLater()
// made there could run in that slot's next wait, under the slot's feet, so the
// worker's own teardown signal only ends the thread.
//
// Usage in a worker kind's factory:
//     auto *w = new BoardWorker(...);
//     return StationWorkerLifecycle::start(w, &BoardWorker::openSerialConnected);
// and in the page, before it makes the next worker of the kind:
//     StationWorkerLifecycle::tearDown(this, &Page::deleteObjAndNewNext_Worker_x, m_worker);
#pragma once
#include "LinkState.h"

#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>

class StationWorkerLifecycle
{
    // Keeps the wiring argument out of template deduction (a lambda may be passed).
    template <typename Worker>
    struct Wiring {
        using type = std::function<void(Worker *)>;
    };

public:
    // Moves the worker into a new thread, wires thread and worker as above and
    // starts the thread; the thread's started() runs `open` in the thread.
    // `wire`, when given, makes the caller's connections to the worker before
    // the thread starts, so that nothing the opening emits (the open state, the
    // first replies) is emitted before anyone listens.
    // Worker must have the signal deleteObjAndNewNext().
    template <typename Worker>
    static Worker *start(Worker *worker, void (Worker::*open)(),
                         const typename Wiring<Worker>::type &wire = nullptr)
    {
        // The workers' queued signals carry uint8_t and friends; a call queued
        // before the names are known is dropped (an identity never arrives).
        registerLinkMetaTypes();
        auto *thread = new QThread;
        worker->moveToThread(thread);
        QObject::connect(thread, &QThread::started, worker, open);
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        // Runs in the worker's thread (the page's request is queued there): the
        // thread ends, and long slots see endRequested(). tearDown has asked
        // for that already, so that the running slot and those queued before
        // the request end too.
        QObject::connect(
            worker, &Worker::deleteObjAndNewNext, thread,
            [thread] {
                thread->requestInterruption();
                thread->quit();
            },
            Qt::DirectConnection);
        // finished() is emitted in the ending thread, so this runs there, and the
        // thread deletes what was posted for deletion before it is gone.
        QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
        if (wire)
            wire(worker);
        thread->start();
        return worker;
    }

    // Ends a worker through the page's teardown signal of its kind: asks the
    // worker's thread to end at once (so that the slot running now, and every
    // slot queued behind it, sees endRequested() and returns), connects the
    // signal to the worker's deleteObjAndNewNext() (queued into the worker's
    // thread), emits it, disconnects it again (so that the next teardown
    // reaches the next worker only) and clears the page's pointer.
    // Returns the worker's thread for a caller that wants to wait for its end;
    // it is null once the thread is gone.
    template <typename Page, typename Worker>
    static QPointer<QThread> tearDown(Page *page, void (Page::*teardownSignal)(), Worker *&worker)
    {
        QPointer<QThread> thread;
        if (!worker)
            return thread;
        thread = worker->thread();
        // The queued teardown waits behind a running slot; the request does not.
        thread->requestInterruption();
        const QMetaObject::Connection c =
            QObject::connect(page, teardownSignal, worker, &Worker::deleteObjAndNewNext);
        (page->*teardownSignal)();
        QObject::disconnect(c);
        worker = nullptr;
        return thread;
    }

    // Tears the worker down and waits (at most timeoutMs) until its thread has
    // finished, so that the port it held is closed before the next worker of
    // the kind opens the same port. False when the thread did not end in time.
    template <typename Page, typename Worker>
    static bool tearDownAndWait(Page *page, void (Page::*teardownSignal)(), Worker *&worker,
                                unsigned long timeoutMs = 3000)
    {
        return waitFinished(tearDown(page, teardownSignal, worker), timeoutMs);
    }

    // True inside a worker's slot once its teardown was requested: a slot that
    // waits or loops (repeated commands, scripts) returns instead of going on.
    static bool endRequested() { return QThread::currentThread()->isInterruptionRequested(); }

    // For a page that goes away (or a test): blocks until the torn-down thread
    // has finished, at most timeoutMs. True when it has finished. The thread
    // object itself is deleted later by the event loop of the caller's thread.
    static bool waitFinished(const QPointer<QThread> &thread, unsigned long timeoutMs)
    {
        if (!thread)
            return true;
        if (thread == QThread::currentThread())
            return false;
        return thread->wait(timeoutMs);
    }
};
