// Replays a recorded raw stream of a bottom board (a ".dat" recording of the
// device link, or a ".txt" holding the same bytes) through the board links'
// frame receiver into board 1's row of imuStatusTable, as if board 1 were
// streaming it. Lives in a thread of its own (StationWorkerLifecycle) and
// touches no serial port: the thread's start replays the whole file; the page
// then asks for a replay up to the stop percentage (replayStopPercentage),
// which pauses there, and for its resumption. Progress goes out as label 85.
//
// One replay at a time: a replay asked for while one runs (the speed waits
// process events) is refused. A running replay ends at the next 10 000-byte
// step when it is cancelled (any thread), when the worker is torn down, or
// when the main link opens (both would write board 1's row).
#pragma once
#include "FrameReceiver.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

class WorkerThread_Replay : public QObject
{
    Q_OBJECT
public:
    explicit WorkerThread_Replay(const QString &fileName);

    QString fileName() const { return m_fileName; }
    // Any thread.
    void requestCancel() { m_cancel = true; }
    bool isReplaying() const { return m_running.load(); }
    uint64_t stopPosition() const { return m_stopPosition.load(); }
    uint64_t statusFramesDecoded() const { return m_statusFrames.load(); }

signals:
    void signal_log(uint8_t label, QString text);
    void signal_send_835e_calib();
    void signal_sendVersionValue(uint32_t softwareVersion, uint32_t hardwareVersion, uint32_t snWord0,
                                 uint32_t snWord1, uint32_t snWord2, uint32_t boardVersionWord, uint16_t model,
                                 uint8_t configFaultCode, uint8_t calibFaultCode, uint8_t masterSlave);
    void signalReadStop(bool isPause);
    void signalTranspondSliderValueChanged();
    void signalTranspondreadFileAgain();
    void deleteObjAndNewNext();

public slots:
    void start_replay();
    void startSliderReplay();
    void startSliderReplayAgain();
    void imu_rx(uchar data);
    void data_extraction();
    void log(uint8_t label, QString logstr);
    void setFileName(QString fileName);
    // The board link's command slots: a replay has no board to send to.
    void Send_CMD_LONG_times(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5,
                             int32_t cm6);
    void Send_CMD_LONG(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void Send_QString_times(QString str);
    void closePort();

private:
    enum class Run { Full, UpToStop, Resume };
    void replay(Run run);
    bool shouldEnd() const;
    // Waits after a step as the speed code says; false when the replay is to end.
    bool paceStep();

    QString m_fileName;
    FrameReceiver m_rx{FrameReceiver::LengthRule::BelowBound};
    std::atomic<uint64_t> m_stopPosition{0};
    std::atomic<uint64_t> m_statusFrames{0};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_running{false};
};

// Makes the replay worker for a file in a started thread of its own; the
// thread's start replays the whole file. `wire`, when given, makes the
// caller's connections before the thread starts.
WorkerThread_Replay *createReplayWorker(QString fileName,
                                        const std::function<void(WorkerThread_Replay *)> &wire = nullptr);
