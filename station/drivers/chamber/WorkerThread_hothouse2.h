// The chamber built with a turntable, on the network (Modbus TCP to port 3000
// of the address in "hothouse/lan_address"). Each frame is written and its
// reply read to the length its header gives, at most 1000 ms; the wait reads
// the socket only, so no queued call runs inside it. Connecting sets slope 10
// (which also starts the chamber) and sends the two coil frames.
#pragma once
#include "ChamberTcpProtocol.h"
#include "WorkerThread_hothouse.h"

#include <QByteArray>
#include <QString>

class QTcpSocket;
class QTimer;

class WorkerThread_hothouse2 : public WorkerThread_hothouse
{
    Q_OBJECT
public:
    explicit WorkerThread_hothouse2(const QString &address, QObject *parent = nullptr);
    ~WorkerThread_hothouse2() override;

    static constexpr int kConnectTimeoutMs = 3000;
    static constexpr int kReplyTimeoutMs = 1000;

    QString address() const { return m_address; }
    // Poll ticks of this kind so far, process-wide (never reset, so the
    // cycle of extra requests goes on across reconnects).
    static uint32_t pollTicks();

public slots:
    void openPortConnected() override;
    void closePort() override;
    void hothouse_set_temp_slope(uint8_t slope_value) override;
    void hothouse_read_temp_slope() override;
    void hothouse_read_target_temp() override;
    void hothouse_generate_start_stop_cmd(uint8_t cmd) override;
    void hothouse_set_target_temp(int16_t value) override;
    // The network chamber has no port: both arguments are ignored.
    void setPortName(QString str, int str2) override;
    void ask_heat_now() override;
    void receiveData(uint timeout) override;

private:
    void sendFrame(const ChamberTcpProtocol::Frame &frame);
    void readRegister(uint16_t address);

    const QString m_address;
    QTcpSocket *m_socket = nullptr;
    QTimer *m_pollTimer = nullptr;
    ChamberTcpProtocol::ReplyKind expectedReplyKind = ChamberTcpProtocol::NoReply;
};
