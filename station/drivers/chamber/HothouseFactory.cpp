// createHothouseWorker: the chamber kind follows the turntable type as stored
// at connect time (3 is the turntable with a network chamber).
#include "AppSettings.h"
#include "StationSettings.h"
#include "StationWorkerLifecycle.h"
#include "WorkerThread_hothouse1.h"
#include "WorkerThread_hothouse2.h"

#include <QDebug>
#include <QSettings>

// Creates the worker, gives it its port and hands it to StationWorkerLifecycle::start along with
// its open method and the caller's wire function.
WorkerThread_hothouse *createHothouseWorker(QString portName, uint baud,
                                            const std::function<void(WorkerThread_hothouse *)> &wire)
{
    QSettings *settings = appSettings();
    // A missing setting reads as 0, and so does text that is no number, so both lead to
    // WorkerThread_hothouse1.
    const int type = settings->value(QLatin1String(StationSettingsKeys::TurnTableType), "0").toInt();
    qDebug() << "WorkerThread_hothouse type:" << type;
    WorkerThread_hothouse *worker = nullptr;
    if (type == 3) {
        qDebug() << "温箱类型：" << "QZ带转台温箱";
        const QString address =
            settings->value(QLatin1String(StationSettingsKeys::HothouseLanAddress))
                .toString()
                .trimmed();
        worker = new WorkerThread_hothouse2(address);
    } else {
        // Types other than 0 and 3 get the same worker as 0, just without this log line.
        if (type == 0)
            qDebug() << "温箱类型：" << "普通温箱";
        worker = new WorkerThread_hothouse1;
    }
    // Set before start, because the open method handed over there needs the port.
    worker->setPortName(portName, int(baud));
    return StationWorkerLifecycle::start<WorkerThread_hothouse>(worker, &WorkerThread_hothouse::openPortConnected, wire);
}
