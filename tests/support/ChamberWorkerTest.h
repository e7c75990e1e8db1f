// Base of the chamber worker tests: the simulated chamber, the worker made as
// the page makes it with its signals recorded, calls queued into the worker's
// thread, and its end through the page's teardown signal.
#pragma once
#include "ChamberRig.h"
#include "SimModbusChamber.h"
#include "StationWorkerLifecycle.h"
#include "WorkerThread_hothouse.h"

#include <QObject>
#include <QStringList>
#include <memory>

// The frames a simulator received, as upper-case hex with spaces.
inline QStringList hexList(const QList<QByteArray> &frames)
{
    QStringList out;
    for (const QByteArray &f : frames)
        out << QString::fromLatin1(f.toHex(' ').toUpper());
    return out;
}

class ChamberWorkerTest : public QObject
{
protected:
    std::unique_ptr<SimModbusChamber> sim;
    WorkerThread_hothouse *worker = nullptr;
    WorkerSignalRecorder rec;
    InstrumentTeardownRelay page;

    void call(const char *slot)
    {
        QMetaObject::invokeMethod(worker, slot, Qt::QueuedConnection);
    }
    template <typename T>
    void call(const char *slot, const char *type, T value)
    {
        QMetaObject::invokeMethod(worker, slot, Qt::QueuedConnection, QGenericArgument(type, &value));
    }
    // The worker has finished everything queued so far.
    bool settled()
    {
        bool done = false;
        QMetaObject::invokeMethod(worker, [&done] { done = true; }, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
        return done;
    }
    void makeWorker(const QString &port)
    {
        worker = createHothouseWorker(port, 115200, [this](WorkerThread_hothouse *w) {
            connect(w, &WorkerThread_hothouse::signal_connectIsSuccess, &rec, &WorkerSignalRecorder::onOpen);
            connect(w, &WorkerThread_hothouse::signal_log, &rec, &WorkerSignalRecorder::onLog);
            connect(w, &WorkerThread_hothouse::signal_show_current_temp, &rec, &WorkerSignalRecorder::onCurrent);
            connect(w, &WorkerThread_hothouse::signal_show_target_temp, &rec, &WorkerSignalRecorder::onTarget);
            connect(w, &WorkerThread_hothouse::signal_show_temp_slope, &rec, &WorkerSignalRecorder::onSlope);
        });
    }
    bool endWorker()
    {
        return StationWorkerLifecycle::tearDownAndWait(&page, &InstrumentTeardownRelay::deleteObjAndNewNext_Worker_hothouse,
                                                       worker, 10000);
    }
};
