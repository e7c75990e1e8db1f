// The chamber on a serial port (Modbus RTU, 9600 8N1, slave 0x01). Each
// request is one ModbusRtuExchange: pending input discarded, request and CRC
// out, the reply read while waiting, at most 600 ms. The poll (every 2000 ms)
// reads the current temperature and, in turn, the slope, the coil write and
// the target.
#pragma once
#include "ChamberRtuProtocol.h"
#include "ModbusRtuExchange.h"
#include "WorkerThread_hothouse.h"

#include <QByteArray>
#include <atomic>

class QSerialPort;
class QTimer;

// Tag of the serial chamber's request in flight ('d' … 'h'), 0 while idle;
// a request that finds one in flight is dropped.
extern std::atomic<uint8_t> chamberRequestTag;

class WorkerThread_hothouse1 : public WorkerThread_hothouse
{
    Q_OBJECT
public:
    explicit WorkerThread_hothouse1(QObject *parent = nullptr);
    ~WorkerThread_hothouse1() override;

    // Longest wait for a reply, from the end of the request.
    static constexpr int kReplyTimeoutMs = 600;

    QString portName() const { return m_portName; }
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
    void setPortName(QString str, int str2) override;
    void ask_heat_now() override;
    void receiveData(uint timeout) override;

private:
    void sendRequest(const ChamberRtuProtocol::Request &request, uint8_t tag);
    void parseReply(const QByteArray &reply);

    QSerialPort *m_port = nullptr;
    QTimer *m_pollTimer = nullptr;
    QString m_portName;
    QByteArray m_request; // the request in flight, without its CRC
    ModbusRtuExchange m_exchange;
};
