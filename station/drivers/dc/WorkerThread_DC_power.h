// The DC power supply worker: owns the supply's serial port (Modbus RTU, 9600
// 8N1, slave 0x11) in a thread of its own (StationWorkerLifecycle). It polls
// the measured voltage and current every 1000 ms (labels 77, 78 and the alive
// label 37), sends the page's set-point request, and runs the DC side of the
// chamber run, a dcControlCodes entry at a time: output on or off, the boards'
// stream start, and the step commands sent until the IMUs confirm them.
//
// Threads: every slot runs in the worker's thread. A code blocks that thread
// for up to minutes; polls and requests queued meanwhile run after it, in
// arrival order. requestStop() may be called from any thread: a running code
// ends at its next wait, and so do codes queued before the close (the page
// calls it, or connects its close signal to it directly, before the queued
// closePort). A teardown (StationWorkerLifecycle) ends a code the same way.
// The waits run on the worker's DcPowerClock.
#pragma once
#include "DcConfirmSet.h"
#include "ModbusRtuExchange.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DcPowerClock;
class QSerialPort;
class QTimer;

// Process-wide values of the supply link.
extern std::atomic<uint8_t> dcModbusBusy;  // the tag of the transaction in flight, 0 idle
extern std::atomic<float> dcLastVoltage;   // V, the last measured
extern std::atomic<float> dcLastCurrent;   // A, the last measured

class WorkerThread_DC_power : public QObject
{
    Q_OBJECT
public:
    explicit WorkerThread_DC_power(const QString &portName, QObject *parent = nullptr);
    ~WorkerThread_DC_power() override;

    static constexpr int kReplyTimeoutMs = 600; // longest wait for a reply
    static constexpr uint8_t kOwnTag = 100;     // tag of the worker's own requests
    static constexpr int kConfirmAttempts = 3;
    static constexpr uint32_t kConfirmWaitMs = 15000;

    QString portName() const { return m_portName; }

    // Period of the poll of workers opened from now on (tests lengthen it).
    static void setPollIntervalMs(int ms);

    // Call before the thread starts or from the worker's thread.
    void setClock(std::unique_ptr<DcPowerClock> clock);
    DcPowerClock *clock() const { return m_clock.get(); }

    // Any thread: ends the running code at its next wait and every code that
    // starts before closePort has run. A later open is a new worker.
    void requestStop();
    bool stopPending() const;

    // Boards (row) and IMUs that did not confirm a step after its attempts.
    struct Unconfirmed {
        int row;
        int imu;
        int32_t calibStatus;
    };

signals:
    void signal_connectIsSuccess(bool open);
    void deleteObjAndNewNext();
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5,
                              int32_t cm6);
    void Send_CMD_LONG_SIGNAL_times(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5,
                                    int32_t cm6);
    void signal_log(uint8_t label, QString text);

public slots:
    void openSerialConnected();
    void closePort();
    void query_voltage();
    // 1 a poll reply was parsed, 0 one of 6 bytes or fewer came (or no port),
    // -138 nothing came. Reads what the port holds now or within timeout ms.
    int recv_modbus(uint timeout);
    void parse_modbus(QByteArray arr);
    // One transaction: request, CRC, reply. A request that finds one in flight
    // is dropped; the page's set-point request comes with tag 0.
    void send_modbus_mutex(QByteArray frame, int tag);
    void log(uint8_t label, QString logstr);
    // A dcControlCodes entry, waiting for every streaming IMU.
    void rev_dc_control(uint16_t code);
    // The same, waiting only for the IMUs of waitFor.
    void rev_dc_control(uint16_t code, DcConfirmSet waitFor);
    void dc_power_on_off_ctrl(uint8_t on);
    void control_board_off();
    void control_board_on();
    void re_send_cmd(uint16_t cmd);
    void print_time_ms();
    void print_calib_status();
    void print_temprature();
    void print_calib_flag();
    void print_version();

private:
    // The steps of the codes; false once a stop ended them.
    bool wait(uint32_t ms);
    bool switchOutput(uint8_t on);
    bool boardOff();
    bool boardOn();
    bool streamStarts(int count, uint32_t spacingMs);
    bool resend(uint16_t cmd);
    bool runCode(uint16_t code);
    // The IMUs of the confirmation set that stream but do not show cmd.
    std::vector<Unconfirmed> unconfirmed(uint16_t cmd) const;
    void emitStreamStart();
    QByteArray setpointWithOutput(uint8_t on) const;

    const QString m_portName;
    QSerialPort *m_port = nullptr;
    QTimer *m_pollTimer = nullptr;
    ModbusRtuExchange m_exchange;
    std::unique_ptr<DcPowerClock> m_clock;
    uint32_t lastAliveSecs = 0;
    DcConfirmSet m_waitFor = DcConfirmSet::everyImu();
    std::atomic<bool> m_stop{false};
};

// Makes the supply worker for portName (baud is not used: the supply runs at
// 9600) in a started thread of its own; the thread's start opens the port.
// `wire`, when given, makes the caller's connections first. Registers the
// metatypes the worker's queued slots take.
WorkerThread_DC_power *createDcPowerWorker(QString portName, uint baud,
                                           const std::function<void(WorkerThread_DC_power *)> &wire = nullptr);
