// The main device link: one object per connect, living in a QThread of its own,
// owning the serial port to the module. It opens the port at a chosen rate or
// finds the rate itself, cuts the received bytes into frames, decodes them into
// signals and shared tables, records the raw stream and sends commands.
#pragma once
#include "FrameReceiver.h"
#include "LinkUpgrade.h"
#include "LiveFlow.h"
#include "LiveValues.h"
#include "StationAckWatch.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QFile;
class QTimer;
class LinkSerialPort;
class ParamExchange;
class PortLatency;

class WorkerThread : public QObject
{
    Q_OBJECT
public:
    WorkerThread(const QString &portName, uint32_t baud);
    ~WorkerThread() override;

    // Rates tried in turn by automatic detection after the first 115200 second.
    static const uint32_t kProbeRates[10];

    QString portName() const { return m_portName; }
    uint32_t baud() const { return m_baud; }
    bool portIsOpen() const;
    int receiveState() const { return m_rx.state(); }
    // Back to waiting for a frame's first sync byte.
    void resetReceiver() { m_rx.reset(); }
    uint32_t ahrsFrameCount() const { return m_ahrsFrameCount; }
    uint32_t exportExpectedChunk() const { return m_exportExpectedChunk; }
    uint32_t exportReceivedChunk() const { return m_exportReceivedChunk; }
    uint32_t exportReceivedWords() const { return m_exportReceivedWords; }
    void resetExport() { m_exportExpectedChunk = 0; m_exportReceivedChunk = 0; }
    const uint32_t *lastSlaveSn() const { return m_lastSlaveSn; }
    void clearLastSlaveSn() { m_lastSlaveSn[0] = m_lastSlaveSn[1] = m_lastSlaveSn[2] = 0; }

    // Raw writers of the bootloader clients and the adapter dialogue.
    void writeBytes(const uint8_t *data, uint32_t count);
    void writeByte(uint8_t value);
    void writeByteArray(const QByteArray &bytes);

    // Feeds a received chunk to the receiver (what readDate does per byte).
    void feedReceiver(const uint8_t *data, size_t count);

    // Firmware upgrade. The port while it is open, for an upgrade step that
    // reads it itself; what such a step read goes on as the link's own reads
    // do (to the raw monitor, through the live gate, and into the receiver).
    LinkSerialPort *upgradePort() const;
    void passOnUpgradeRead(const QByteArray &chunk);
    // The upgrade this link runs (none until one is attached).
    void attachUpgrade(std::unique_ptr<LinkUpgrade> upgrade);
    LinkUpgrade *upgrade() const { return m_upgrade.get(); }
    // Runs one upgrade step (link thread) with the decoder's reader detached
    // from the port for its duration.
    void runUpgradeStep(const std::function<void()> &step);

    // Live values go through the flow's gate (made in the receiving thread):
    // at most one of each kind on its way, newer ones replacing what waits.
    // Without a flow every value is emitted as it comes.
    void attachLiveFlow(LiveFlow *flow);

    // False once the port is gone or the worker is being torn down: waiting
    // loops end and nothing more is sent.
    bool linkUsable() const { return portIsOpen() && !m_tornDown.load(); }
    bool tornDown() const { return m_tornDown.load(); }
    // Any thread: the worker is going away; from now on no frame is sent.
    void markTornDown() { m_tornDown = true; }
    // delayMs for the link's loops; false when the link is no longer usable
    // afterwards (port gone, teardown, thread quitting).
    bool waitMs(int ms);

    // Parameter exchange: the state it keeps, and the switch with which the
    // table write takes the port's reads into its own hands.
    ParamExchange &params() { return *m_params; }
    void setPortReadsByEvent(bool on);

signals:
    void signal_send_835e_imu_screening();
    void signal_send_firmware_info();
    void upgradeProgressChanged(int percent);
    void signal_send_k500_test();
    void signal_send_835e_test();
    void signal_connectIsSuccess(bool ok);
    void deleteObjAndNewNext();
    void signal_sendAHRSValue(AhrsSample sample);
    void signal_sendMavAHRSValue_MAG(AhrsMagSample sample);
    void signal_sendVersionValue(uint32_t softwareVersion, uint32_t hardwareVersion, uint32_t snWord0,
                                 uint32_t snWord1, uint32_t snWord2, uint32_t boardVersionWord, uint16_t model,
                                 uint8_t configFaultCode, uint8_t calibFaultCode, uint8_t masterSlave);
    // Nine-axis record: roll, pitch and yaw are 0.
    void signal_send9IMU(AhrsSample sample);
    void signal_send_835e_calib();
    void signal_send_normal_param(QList<float> params);
    void signal_log(uint8_t label, QString text);
    void signal_gps_from_worker(uint32_t pps_time_us, uint32_t revc_time_us, uint32_t itow, uint8_t fixtype,
                                uint8_t numSV, int32_t lat, int32_t lon, int32_t alt, float vn, float ve, float vd,
                                float gspeed, float headMot, float hacc, float sacc, uint16_t diff_age,
                                uint32_t drtk_itow, uint8_t drtk_fixtype, float drtk_heading,
                                float drtk_heading_std, float drtk_pitch, float drtk_pitch_std);
    void signal_sendSerialPortData(QByteArray data);
    void signal_sendWriteToSerialPortData(QByteArray data);

public slots:
    void _ackTimeout();
    void openSerialConnected();
    void readDate();
    void data_extraction();
    void imu_rx(uchar data);
    void closePort();
    void log(uint8_t label, QString logstr);
    void Send_CMD_LONG(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void Send_CMD_LONG_times(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5,
                             int32_t cm6);
    void Send_QString_times(QString str);
    void Send_CMD_ACK(uint16_t cmd_id, uint16_t ack_id, uint16_t result);
    void do_file_recording(QString path, int on, int startDelaySecs, int durationSecs);
    void auto_log_imu(uint8_t enable);

    // Entry points of the parameter exchange and the firmware upgrade; the
    // pages are wired to them at every connect.
    void on_send_commond(int cmd_id, QString m_filePath);
    void set_user_param(QList<float> params);
    uint8_t set_normal_param_one_param_by_ui(float param, uint32_t index);
    void gyro_calib_result_read();
    void on_send_commond_user(int cmd_id, QString m_filePath);
    uint8_t read_normal_param_one_param(uint32_t index);
    uint8_t set_normal_param_one_param(float param, uint32_t index);
    void data_extraction_param();
    void upload(QString baud, QString filePath);
    void set_usb_to_can_baudrate(uint32_t baud);

private slots:
    void flushLive(int kind);
    void onPortError(QSerialPort::SerialPortError error);

private:
    void sendFrame(const uint8_t *frame, int size);
    bool mayEmitLive(LiveFlow::Kind kind);
    void keepBack(LiveFlow::Kind kind);
    void dropKeptBack(LiveFlow::Kind kind);
    void emitAhrs(const AhrsSample &s);
    void emitAhrsMag(const AhrsMagSample &m);
    void emitNine(const AhrsSample &s);
    void emitGnss(const GnssInsValues &v);
    void emitRaw(LiveFlow::Kind kind, const QByteArray &bytes);
    void emitGnssNow(const GnssInsValues &v);
    void postArrivals(bool now);
    void stopRecordingAfterFailure(const QString &why);
    void decodeIdentity(const uint8_t *p, size_t n);
    void decodeExport(const uint8_t *p, size_t n, bool calib);
    void recordChunk(const QByteArray &chunk);

    QString m_portName;
    uint32_t m_baud;
    LinkSerialPort *serialPort = nullptr;
    PortLatency *portLatency = nullptr;
    QTimer *autoBaudTimer = nullptr;
    uint8_t baudProbeIndex = 0;
    QFile *recordFile = nullptr;
    // Recording window in seconds since 1970; 0 = not set (record until stopped).
    uint64_t recordStartSecs = 0;
    uint64_t recordEndSecs = 0;

    FrameReceiver m_rx;
    uint32_t m_ahrsFrameCount = 0;
    uint32_t m_lastSlaveSn[3] = {0, 0, 0};
    uint32_t m_exportExpectedChunk = 0;
    uint32_t m_exportReceivedChunk = 0;
    uint32_t m_exportReceivedWords = 0;
    ParamExchange *m_params = nullptr;

    std::atomic<bool> m_tornDown{false};
    bool m_portLost = false;
    StationAckWatch m_acks; // board 1's acknowledgements of 51000/52000
    QString m_recordPath;

    // Live values kept back while one of their kind is on its way.
    std::shared_ptr<LiveFlow::State> m_flow;
    LiveFlow *m_flowGate = nullptr;
    // Values emitted per kind since the last call to the gate.
    std::array<int, LiveFlow::KindCount> m_unacked{};
    bool m_held[LiveFlow::KindCount] = {};
    AhrsSample m_heldAhrs{};
    AhrsMagSample m_heldMag{};
    AhrsSample m_heldNine{};
    GnssInsValues m_heldGnss{};
    QByteArray m_heldRaw[2];

    // Firmware upgrade: its steps poll the port themselves while they run.
    std::unique_ptr<LinkUpgrade> m_upgrade;
};

// Builds a worker for a port and rate (0 = automatic detection) with its own
// thread, wired so that the thread's start opens the port and the worker's
// deleteObjAndNewNext() ends both. The thread is not started: the caller makes
// its connections first and then starts worker->thread().
WorkerThread *createWorkerThread(const QString &portName, uint32_t baud);
