// A link worker in its own thread, built and torn down as the window does it.
#pragma once

#include "TestPattern.h"
#include "ThreadSpy.h"
#include "WorkerThread.h"

#include <QPointer>
#include <QThread>
#include <QtTest>

#include <memory>
#include <utility>

struct LinkRig {
    WorkerThread *worker = nullptr;
    QPointer<QThread> thread;
    std::unique_ptr<ThreadSpy> logs;

    LinkRig(const QString &port, uint32_t baud)
    {
        worker = createWorkerThread(port, baud);
        thread = worker->thread();
        logs.reset(new ThreadSpy(worker, &WorkerThread::signal_log));
    }
    ~LinkRig()
    {
        emit worker->deleteObjAndNewNext();
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 10000);
    }
    LinkRig(const LinkRig &) = delete;
    LinkRig &operator=(const LinkRig &) = delete;

    void start() { thread->start(); }
    bool startAndWaitOpen(int timeoutMs = 5000)
    {
        ThreadSpy opened(worker, &WorkerThread::signal_connectIsSuccess);
        thread->start();
        return opened.wait(timeoutMs);
    }
    // Runs f on the link's thread.
    template <typename F>
    void run(F &&f)
    {
        QMetaObject::invokeMethod(worker, std::forward<F>(f), Qt::QueuedConnection);
    }
    // Delivers here what the worker has emitted so far: once it has run an
    // empty call, every earlier signal of its is queued to this thread.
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
    bool logged(int label, const QString &text) const { return logsWith(label).contains(text); }
};
