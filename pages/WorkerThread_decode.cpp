/*
 * Wraps the decoder so that its work runs on the worker's thread and its callbacks leave as
 * signals. do_file_decode() makes one blocking run; the other slots pass single steps on to the
 * same decoder.
 */
#include "WorkerThread_decode.h"

#include <QMetaType>
#include <QThread>

std::atomic<uint16_t> decodeDataType{0};

WorkerThread_decode::WorkerThread_decode(QObject *parent) : QObject(parent)
{
    m_decoder.setProgressHandler([this](int percent) { emit decodeProgressChanged(percent); });
    m_decoder.setStatusHandler([this](const QString &text) { log(kStatusLabel, text); });
}

WorkerThread_decode::~WorkerThread_decode() = default;

void WorkerThread_decode::do_file_decode(QString source, QString file_to_Name)
{
    m_running = true;
    // The decode type is read once here, so a change during a run counts from the next one.
    m_decoder.run(source, file_to_Name, decodeDataType.load());
    m_running = false;
    // Emitted after m_running is cleared, so a receiver finds isRunning() false.
    emit decodeFinished();
}

void WorkerThread_decode::log(uint8_t label, QString logstr)
{
    emit signal_log(label, logstr);
}

void WorkerThread_decode::imu_array_decode(uchar data_in)
{
    if (m_decoder.feedByte(data_in))
        data_extraction_decode();
}

void WorkerThread_decode::data_extraction_decode()
{
    m_decoder.handleFrame();
}

void WorkerThread_decode::dataHandleAndOut()
{
    m_decoder.writeInsRow();
}

WorkerThread_decode *createDecodeWorker()
{
    // Queued and text-signature connections of signal_log need the name.
    qRegisterMetaType<uint8_t>("uint8_t");
    auto *thread = new QThread;
    // Made without a parent, because moveToThread() refuses an object that has one.
    auto *worker = new WorkerThread_decode;
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, thread, &QThread::quit);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(worker, &WorkerThread_decode::deleteObjAndNewNext, thread, &QThread::quit);
    QObject::connect(worker, &WorkerThread_decode::deleteObjAndNewNext, worker, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
    return worker;
}
