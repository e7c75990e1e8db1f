// The recording decoder as a worker on a thread of its own. One worker serves
// one run; the decoder page starts it with its start signal and tears it down
// at the next start.
#pragma once
#include "RecordingDecoder.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>

// The decode type the page chose; the worker takes it when a run begins.
extern std::atomic<uint16_t> decodeDataType;

class WorkerThread_decode : public QObject
{
    Q_OBJECT
public:
    // Label of the worker's status messages.
    static constexpr uint8_t kStatusLabel = 33;

    explicit WorkerThread_decode(QObject *parent = nullptr);
    ~WorkerThread_decode() override;

    // Thread-safe: ends a running decode at its next block (used at teardown).
    void requestStop() { m_decoder.requestStop(); }
    // Thread-safe: a run is under way.
    bool isRunning() const { return m_running; }

signals:
    void decodeProgressChanged(int percent);
    void signal_log(uint8_t label, QString text);
    void deleteObjAndNewNext();
    // The run of do_file_decode is over, whatever its outcome.
    void decodeFinished();

public slots:
    void do_file_decode(QString source, QString file_to_Name);
    void log(uint8_t label, QString logstr);
    void imu_array_decode(uchar data_in);
    void data_extraction_decode();
    void dataHandleAndOut();

private:
    RecordingDecoder m_decoder;
    std::atomic<bool> m_running{false};
};

// A worker on a new, started thread that waits for the start signal. The
// worker's deleteObjAndNewNext() quits the thread and deletes the worker; the
// finished thread deletes itself.
WorkerThread_decode *createDecodeWorker();
