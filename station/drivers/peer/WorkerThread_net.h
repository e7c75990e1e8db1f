// The serial link to the peer station PC that shares this station's chamber.
// Lives in a thread of its own (StationWorkerLifecycle). Every 500 ms it sends
// the chamber temperature in a peer frame (PeerFrame) at 460800 baud, and it
// cuts what the peer sends into frames (FrameReceiver, the peer's length
// rule): every good frame is the peer's heartbeat, and in chamber slave mode
// (dualComputerMode) a temperature frame gives this station's chamber reading.
// The receiver belongs to the worker, so two links (a test's back-to-back
// pair) never share one. It touches no widget.
#pragma once
#include "FrameReceiver.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class QSerialPort;
class QTimer;

class WorkerThread_net : public QObject
{
    Q_OBJECT
public:
    static constexpr qint32 kBaud = 460800;
    static constexpr int kSendIntervalMs = 500;

    // `chamberTemp` gives the temperature to send (read in this worker's
    // thread); none sends 0.0, as a station without a chamber does.
    explicit WorkerThread_net(const QString &portName, std::function<float()> chamberTemp = nullptr);
    ~WorkerThread_net() override;

    QString portName() const { return m_portName; }
    bool portIsOpen() const;
    bool isSending() const;
    int receiveState() const { return m_rx.state(); }

    // Feeds received bytes to the receiver, acting on every good frame (what
    // readDate_net does with the port's bytes).
    void feedReceiver(const uint8_t *data, size_t count);
    void resetReceiver() { m_rx.reset(); }

signals:
    void signal_connectIsSuccess(bool open);
    void deleteObjAndNewNext();
    void signal_log(uint8_t label, QString text);
    void signal_show_current_temp(float temp);

public slots:
    void openSerialConnected();
    void closePort();
    void send_net_temperature();
    void _ackTimeout_net();
    void readDate_net();
    void net_rx(uint8_t data);
    void data_extraction_net();
    void send_net(uint8_t *p, uint count);
    void setPortName(QString str);
    void log(uint8_t label, QString logstr);

private:
    void onPortError(int error);

    QString m_portName;
    std::function<float()> m_chamberTemp;
    QSerialPort *m_port = nullptr;
    QTimer *m_sendTimer = nullptr;
    FrameReceiver m_rx{FrameReceiver::LengthRule::PeerBound};
};

// Makes the peer link in a started thread of its own; the thread's start opens
// the port and starts sending. `wire`, when given, makes the caller's
// connections before the thread starts, so that the open result is heard.
WorkerThread_net *createNetWorker(QString portName, std::function<float()> chamberTemp = nullptr,
                                  const std::function<void(WorkerThread_net *)> &wire = nullptr);
