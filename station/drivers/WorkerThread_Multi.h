// The link to one bottom board of the calibration station (boards 2 to 16;
// board 1 is the main device link). Lives in a thread of its own (see
// StationWorkerLifecycle), owns the board's serial port, cuts the received
// bytes into frames with the board links' length rule, writes the board's
// status messages into its row of imuStatusTable (BoardFieldRule), sends the
// long commands the station broadcasts and records the raw stream into a file
// of its own while the main window records. It touches no widget.
//
// Shared values: writes row boardIndex + 1 of imuStatusTable (with its
// counters, boardImuCounters) in this thread; reads recordingActive and
// latencySetting. Nothing else.
#pragma once
#include "BoardRecorder.h"
#include "FrameReceiver.h"
#include "ImuStatusTable.h"
#include "StationAckWatch.h"
#include "StatusGate.h"

#include <QObject>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

class QSerialPort;

class WorkerThread_Multi : public QObject
{
    Q_OBJECT
public:
    WorkerThread_Multi(const QString &portName, uint32_t baud, int boardIndex);
    ~WorkerThread_Multi() override;

    QString portName() const { return m_portName; }
    uint32_t baud() const { return m_baud; }
    int boardIndex() const { return m_boardIndex; }
    int boardNumber() const { return m_boardIndex + 2; }
    int tableRow() const { return m_boardIndex + 1; }
    // Board indexes outside 0..14 have no row: such a link decodes nothing into the tables.
    bool hasRow() const { return m_boardIndex >= 0 && m_boardIndex + 1 < ImuStatusTable::kBoards; }
    bool portIsOpen() const;
    int receiveState() const { return m_rx.state(); }
    // Frames this worker decoded into its row (status messages and 1911).
    // Both readable from any thread.
    uint64_t statusFramesDecoded() const { return m_statusFrames.load(); }
    // Writes the port refused (they are not the main link's linkErrorCount).
    uint32_t writeFailures() const { return m_writeFailures.load(); }

    // The port errors after which the port cannot be used again: the link
    // closes it.
    static bool leavesPortUnusable(int error);

    // The gate that keeps one status announcement on its way at a time (made
    // by createMultiWorker). Without one, every status message is announced.
    void attachStatusGate(StatusGate *gate);

    // Feeds a received chunk to the receiver, decoding every good frame (what
    // readDate does with the port's bytes, without the recording).
    void feedReceiver(const uint8_t *data, size_t count);

signals:
    // Once per open with the open state; again with false when an open port
    // is lost (the adapter went away, the line hung up), after which label
    // PortLost says which board and why.
    void signal_connectIsSuccess(int boardIndex, bool open);
    void signal_sendVersionValue(uint32_t softwareVersion, uint32_t hardwareVersion, uint32_t snWord0,
                                 uint32_t snWord1, uint32_t snWord2, uint32_t boardVersionWord, uint16_t model,
                                 uint8_t configFaultCode, uint8_t calibFaultCode, uint8_t masterSlave);
    void signal_log(uint8_t label, QString text);
    void signal_send_835e_calib();
    // Never emitted by the worker: the page relays its teardown signal into it.
    void deleteObjAndNewNext();

public slots:
    void openSerialConnected();
    void readDate();
    void imu_rx(uchar data);
    void data_extraction();
    void closePort();
    void log(uint8_t label, QString logstr);
    void Send_CMD_LONG(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void Send_CMD_LONG_times(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5,
                             int32_t cm6);
    void Send_QString_times(QString str);
    void do_file_recording(QString path, int on, int startDelaySecs, int durationSecs);
    void auto_log_imu(uint8_t enable);

private:
    void onPortError(int error);
    void takeChunk(const QByteArray &chunk);
    void recordChunk(const QByteArray &chunk);
    void writeToPort(const QByteArray &bytes, bool flushWhenWhole);

    const QString m_portName;
    const uint32_t m_baud;
    const int m_boardIndex;
    QSerialPort *m_port = nullptr;
    FrameReceiver m_rx;
    BoardRecorder m_recorder;
    std::atomic<uint64_t> m_statusFrames{0};
    StationAckWatch m_acks; // calib_status per IMU from the last message that carried it
    std::atomic<uint32_t> m_writeFailures{0};
    std::shared_ptr<StatusGate::State> m_gate;
};

// Makes a board link for board index 0..14 (board index + 2) in a started
// thread of its own; the thread's start opens the port. baud 0 (the main
// window's "AUTO") leaves the port unopened. Its status announcements pass a
// StatusGate living in the calling thread. `wire`, when given, makes the
// caller's connections before the thread starts: the open state and the
// first replies cannot be emitted unheard.
WorkerThread_Multi *createMultiWorker(QString portName, uint32_t baud, int boardIndex,
                                      const std::function<void(WorkerThread_Multi *)> &wire = nullptr);
