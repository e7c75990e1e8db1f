// The turntable worker factory: the make of the configured turntable type, in
// a thread of its own (the station workers' lifecycle).
#include "StationWorkerLifecycle.h"
#include "WorkerThread_turn_table.h"
#include "Workerthread_turn_table_QZ.h"
#include "Workerthread_turn_table_selmora.h"
#include "Workerthread_turn_table_vesko.h"
#include "Workerthread_turn_table_vesko_hotheat.h"

#include "AppSettings.h"
#include "StationSettings.h"

#include <QDebug>
#include <QSettings>

// Only constructs the worker: it has no port names and no thread yet. Type 0 and every number
// outside 1 to 4 take the default branch, which makes the same class as type 3 and differs only in
// the logged text.
WorkerThread_turn_table *createTurnTableByType(int type)
{
    switch (type) {
    case 1:
        qDebug() << "SELMORA turntable";
        return new Workerthread_turn_table_selmora;
    case 2:
        qDebug() << "VK turntable";
        return new Workerthread_turn_table_vesko;
    case 3:
        qDebug() << "QZ turntable built with a chamber";
        return new Workerthread_turn_table_QZ;
    case 4:
        qDebug() << "VK turntable built with a chamber";
        return new Workerthread_turn_table_vesko_hotheat;
    default:
        qDebug() << "QZ turntable";
        return new Workerthread_turn_table_QZ;
    }
}

WorkerThread_turn_table *createTurnTableWorker(int type, const QString &portName, const QString &portName2,
                                               const std::function<void(WorkerThread_turn_table *)> &wire)
{
    WorkerThread_turn_table *worker = createTurnTableByType(type);
    // Set before the thread starts, so code run by the opening already finds this worker here.
    currentTurnTable = worker;
    // Must come before start(): the new thread runs openSerialConnected at once, and from then on
    // the worker belongs to that thread.
    worker->setPortName(portName, portName2);
    return StationWorkerLifecycle::start(worker, &WorkerThread_turn_table::openSerialConnected, wire);
}

WorkerThread_turn_table *createTurnTableWorker(QString portName, QString portName2)
{
    // A missing setting gives "0", and text that is not a number also converts to 0, so both end
    // in the default make.
    const int type = appSettings()->value(QLatin1String(StationSettingsKeys::TurnTableType), "0").toInt();
    qDebug() << "type:" << type;
    return createTurnTableWorker(type, portName, portName2);
}
