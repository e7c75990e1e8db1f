// Turntable worker base: the make-neutral command vocabulary, the script
// dispatcher and the calibration scripts, the one-second wait they are timed
// by, and the link pieces every make shares. One make class per controller
// derives from it and turns the vocabulary into its frames; it owns the
// port(s), the parser and the turntable log of its worker.
//
// Threads: the worker lives in a thread of its own (createTurnTableWorker).
// Everything here runs in that thread except requestStop(), stopPending() and
// the counters, which any thread may call, and the factory functions, which
// run in the GUI thread before the thread starts. A script blocks the thread
// for its whole length; while it waits it reads its own port (no queued call
// runs inside a script, so a stop or teardown reaches it directly).
//
// A stop covers what was sent before it: the running script and every code
// queued behind it end without moving anything more; what is sent after the
// stop runs normally. The stop request posts a marker into the worker's queue
// and stays pending until the marker is reached, so queued calls ahead of the
// marker see it and calls behind it do not.
//
// A make supplies the seventeen operations below; its class declares them
// with TURN_TABLE_MAKE_OPERATIONS. The shared bodies are the protected link
// pieces: openSerialConnected = reset the receiver, then openFirstPort(baud)
// (openMakePort and reportOpenResult); readDate = readFirstPort(); send =
// writePort(serialPort, p, count); closePort = closeMakePort(serialPort);
// send_turn_table_cmd_general of the mapping makes = sendMappedCommand;
// every good frame of the controller calls countGoodFrame (the run's
// lost-turntable watch counts those, whatever share of them the make
// publishes); data_extraction1 emits signal_send_zhuantai_status, label 37
// and writeTurntableLogLine. Parser state and the receive buffer are members
// of the make, sized for its frame.
#pragma once
#include "TurnTableCmdIds.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QFile;
class QSerialPort;
class QTimer;
class TurnTableTicker;

class WorkerThread_turn_table : public QObject
{
    Q_OBJECT
public:
    explicit WorkerThread_turn_table(QObject *parent = nullptr);
    ~WorkerThread_turn_table() override;

    // Asks the running script, every code queued before this call, and the
    // swing to end; any thread, returns at once. Within a second the script
    // stops both rings, logs that it was stopped and ends without a run end or
    // report; the queued codes are dropped. Codes sent after the call run.
    void requestStop();

    // The wait primitive's clock. Call before the thread starts or from the
    // worker's thread. Tickers built by the process-wide default unless set.
    void setTicker(std::unique_ptr<TurnTableTicker> ticker);
    TurnTableTicker *ticker() const { return ticker_.get(); }

    // For tickers: waits up to timeoutMs for bytes on the first port and reads
    // whatever arrived on every port (readDate). Without an open port it only
    // sleeps. Returns early when a stop is requested.
    void pollPort(int timeoutMs);
    // A stop request whose marker the worker has not reached yet, or the end
    // of the worker's thread requested by its teardown (StationWorkerLifecycle):
    // nothing queued then may move the turntable. Any thread.
    bool stopPending() const;
    // Statuses decoded since the worker was made (signal_send_zhuantai_status).
    uint64_t decodedStatusCount() const { return statusCount.load(); }
    // Good frames of the controller since the worker was made.
    uint64_t goodFrameCount() const { return goodFrames.load(); }

    // Seconds without a decoded status after which a run counts the turntable as lost.
    static constexpr uint32_t lostTurntableSecs = 5;

signals:
    void signal_connectIsSuccess(bool open);
    void deleteObjAndNewNext();
    // Inner position, rate, status, outer position, rate, status; positions in
    // 1e-4 degree, rates in 1e-4 deg/s, statuses as the make reports them.
    void signal_send_zhuantai_status(int32_t innerPos, int32_t innerRate, uint16_t innerStatus, int32_t outerPos,
                                     int32_t outerRate, uint16_t outerStatus);
    void signal_log(uint8_t label, QString text);
    void signal_rotated_times();

public slots:
    // The make's operations, in this order.
    virtual void openSerialConnected() = 0;
    virtual void readDate() = 0;
    virtual void setPortName(QString str, QString str2) = 0;
    virtual void send(uint8_t *p, uint count) = 0;
    virtual void send2(uint8_t *p, uint count) = 0;
    virtual void closePort() = 0;
    virtual void enableTurnTableX() = 0;
    virtual void enableTurnTableY() = 0;
    virtual void unEnableTurnTableX() = 0;
    virtual void unEnableTurnTableY() = 0;
    virtual void turn_table_msgParse(uint8_t c) = 0;
    virtual void turn_table_msgParse2(uint8_t c) = 0;
    virtual void RxChecksum(uint8_t c) = 0;
    virtual void data_extraction1() = 0;
    virtual void send_turn_table_cmd(uint8_t function, float param, uint8_t cmd_id, int32_t param1, uint8_t param2,
                                     uint32_t param3) = 0;
    virtual void turn_table_return_to_zero() = 0;
    virtual void send_turn_table_cmd_general(uint8_t cmd_id, float param1, float param2, float param3) = 0;

    // Dispatcher and shared steps (WorkerThread_turn_table.cpp).
    void rev_common_cmd(uint8_t code);
    // Checked forwarder to this worker's send_turn_table_cmd_general; a ring
    // stop also stops the swing.
    void on_send_turn_table_cmd_general(uint8_t cmd_id, float param1, float param2, float param3);
    void delay(uint32_t t_s);
    void log(uint8_t label, QString logstr);
    void calc_calib_time_for_factory(uint8_t type);
    void test_turn_table();
    void turn_table_return_to_zero_cmd();
    // No make reports a missed position (a lost one shows as a tracking error): 0.
    uint8_t judge_turn_table_reach_pos_error();

    // Calibration motion scripts (WorkerThread_turn_table_scripts.cpp).
    void on_clicked_pushButton_turn_table_accel_auto_calib_retest(float unused, uint8_t mode);
    void on_clicked_pushButton_turn_table_gyro_auto_calib_retest(float rate, uint8_t mode);
    void turn_table_accel_inner(uint8_t mode);
    void turn_table_gyro_inner(float rate, uint8_t mode);
    void on_clicked_turn_table_g_calib(float position);
    void on_clicked_turn_table_12pos(float angle, float staticTime);
    void _ackTimeout();
    void turn_table_constant_heat_rotate();
    void turn_table_reset_rotated_times();
    void set_advanced_gyro_nonlinear_vel(uint8_t type_advanced);

    // Nonlinearity and scale-factor scripts (WorkerThread_turn_table_nonlinear.cpp).
    void on_clicked_pushButton_turn_table_gyro_nolinear_auto(uint8_t mode);
    void on_clicked_pushButton_turn_table_accel_nolinear_auto(uint8_t mode);
    void on_clicked_pushButton_turn_table_gyro_nolinear_advanced(uint8_t mode);
    void on_clicked_pushButton_turn_table_accel_nolinear_advanced(uint8_t mode);
    void on_clicked_scale_factor_test();

protected:
    // Link pieces the makes share (WorkerThread_turn_table_link.cpp).
    // Makes port for name, wired to readDate, 8N1, no flow control, opened
    // read-write; true when it is open. A missing port object is made even
    // when the open fails, so later sends see it closed.
    bool openMakePort(QSerialPort *&port, const QString &name, qint32 baud);
    // Emits signal_connectIsSuccess, label 59 when not open, then opens the log.
    void reportOpenResult(bool open);
    // Reads everything pending on port and feeds each byte to parse, in order.
    void readPortBytes(QSerialPort *port, void (WorkerThread_turn_table::*parse)(uint8_t));
    // Writes count bytes when the port is open; a short write is completed,
    // a failed one reported as a debug line.
    void writePort(QSerialPort *port, const uint8_t *p, uint count);
    // Discards pending bytes, closes and deletes the port; nothing when closed.
    void closeMakePort(QSerialPort *&port);
    // The one-port make's open: closes serialPort, then, with a port name,
    // opens it at baud and reports the result.
    void openFirstPort(qint32 baud);
    // The one-port make's read: what the system holds for serialPort, byte by
    // byte into turn_table_msgParse.
    void readFirstPort();
    // A command of turnTableCmdIds as the codes of TurntableCommandMapping,
    // each sent with param1 through send_turn_table_cmd.
    void sendMappedCommand(uint8_t cmdId, float param1);
    // A code whose value the make's frame cannot carry: a debug line and label 74.
    void refuseCommand(const char *make, uint8_t function, float param);
    void stopSwing();
    // One good frame from the controller (the lost-turntable watch).
    void countGoodFrame() { goodFrames.fetch_add(1, std::memory_order_relaxed); }
    // True on the makes whose ring stop (31 or 47) stops both rings.
    virtual bool ringStopStopsBoth() const { return false; }
    // False once the running script is ending: stopped (a stop request is
    // taken up here), its turntable lost or a tracking fault raised. The
    // makes' own sequences ask it before each command.
    bool runGoesOn();
    // Watches port for errors that leave it unusable (the port is gone): the
    // link is closed and reported down, a running script ends at once.
    void watchPortErrors(QSerialPort *port);

    // Turntable log "./log/log_TurnTable/<yyyy_MMdd>/T<yyyy_MMdd_HHmm_ss>.txt",
    // appended and flushed per line. A log that cannot be opened only costs
    // the log lines.
    bool openTurntableLog();
    void writeTurntableLogLine(float innerDeg, const QString &innerRate, const QString &innerStatus, float outerDeg,
                               const QString &outerRate, const QString &outerStatus);

public:
    // Run state (worker thread).
    uint32_t runPlannedSecs = 0;
    uint32_t runElapsedSecs = 0;
    bool trackingError = false;
    bool runActive = false;

    // Side-to-side swing.
    QTimer *swingTimer = nullptr;
    uint32_t swingTick = 0;
    int32_t swingCount = 0;
    float swingAngle = 0.0f;
    float swingStaticTime = 0.0f;

    uint16_t gyroNonlinearRates[4] = {60, 120, 180, 240};

    // Make members every make uses (the selmora make adds its second port).
    QSerialPort *serialPort = nullptr;
    QString portName;
    QString portName2;
    QFile *turntableLogFile = nullptr;
    float innerPositionDeg = 0.0f;
    float outerPositionDeg = 0.0f;

private:
    enum class RunAbort : uint8_t { None, Stopped, TurntableLost, PortLost, TrackingFault };
    friend class TurnTableScriptScope;

    // Guarded script steps: once the run is ending (runGoesOn) they do
    // nothing, so a script unwinds to its caller at once.
    void cmd(uint8_t cmdId, float param1, float param3);
    void step(const QString &text);
    void stepSecs(const QString &text, uint32_t secs);
    void trigger(uint8_t label);
    void returnToZero();
    // Both rings to 0°, then the move time's wait, with its line.
    void centreAndWait();
    // The IMUs' measurement of a calibration (mode 0) or retest (1): its line
    // and trigger label, none for a rotation only; then the move time's wait.
    void startMeasurement(uint8_t mode, const char *calibText, const char *retestText, uint8_t calibLabel,
                          uint8_t retestLabel);
    // One ring stopped, its line, 2 s.
    void stopRing(bool inner);
    // A ring to angle (move rate 40), then the move time's wait, with its line.
    void moveAndWait(uint8_t cmdId, float angle, const QString &text);
    // The gyro run's pair of rates on one axis: +rate, then -rate, each for the
    // dwell time, the line before or after each command.
    void gyroRatePair(uint8_t cmdId, float rate, const char *plusText, const char *minusText, bool lineFirst);
    // A tracking error that the make raised ends a watched run.
    void checkTracking();
    // Each ring stopped once: one stop command where it stops both rings.
    void stopBothRings();
    void onPortError(QSerialPort *port, int error);
    // Closes the lost link and reports it; at a point where no port call is
    // on the stack.
    void settlePortLoss();
    void reachStop(uint32_t stop);
    void openingLine();
    void beginScript();
    void endScript();
    void gyroNonlinearPhase(uint8_t cmdId, const char *plusText, const char *minusText, bool lineFirst, bool advanced);
    void gyroNonlinear(uint8_t mode, bool advanced);
    void accelNonlinear(uint8_t mode);
    void scaleFactorPhase(uint8_t cmdId, bool inner);

    std::unique_ptr<TurnTableTicker> ticker_;
    std::atomic<uint32_t> stopsRequested{0};
    std::atomic<uint32_t> stopsReached{0};
    std::atomic<bool> swingStopFlag{false};
    std::atomic<uint64_t> statusCount{0};
    std::atomic<uint64_t> goodFrames{0};
    int scriptDepth = 0;
    RunAbort runAbort = RunAbort::None;
    // A code with a run end, or the constant-heat rotation: a silent or lost
    // turntable fails it.
    bool watchTurntable = false;
    bool closingZeroMinutes = false; // codes 2 and 6 log 84 "0min" before a failure
    bool rotationRun = false;
    uint32_t secsWithoutFrame = 0;
    bool swingNeedsPort = false;
    bool portLost = false;
    bool portLossSettled = false;
    QString portLossText;
};

// Run kind of the chamber automation (GUI thread writes, the constant-heat
// rotation reads): 1 or 3 gyro and 12 positions, 2 those and both
// nonlinearity runs, other values no motion.
extern std::atomic<uint8_t> advancedCalibType;

// The live turntable worker, set by createTurnTableWorker and cleared when
// that worker is deleted. The station page's helpers read it; the scripts
// drive their own worker.
extern std::atomic<WorkerThread_turn_table *> currentTurnTable;

// New worker of the make for a turntable type (0 and 3 QZ, 1 selmora, 2 vesko,
// 4 vesko with chamber, others QZ); not moved, not started.
WorkerThread_turn_table *createTurnTableByType(int type);
// Worker of the make for type (as createTurnTableByType), in its started
// thread, stored in currentTurnTable. `wire`, when given, makes the caller's
// connections before the thread starts, so that nothing the opening emits
// goes unheard.
WorkerThread_turn_table *createTurnTableWorker(int type, const QString &portName, const QString &portName2,
                                               const std::function<void(WorkerThread_turn_table *)> &wire = nullptr);
// The same for the type in the settings (StationSettingsKeys::TurnTableType).
WorkerThread_turn_table *createTurnTableWorker(QString portName, QString portName2);

// The seventeen operations as a make class declares them (public, after its
// constructor); they are slots through the base.
#define TURN_TABLE_MAKE_OPERATIONS                                                                                   \
    void openSerialConnected() override;                                                                             \
    void readDate() override;                                                                                        \
    void setPortName(QString str, QString str2) override;                                                            \
    void send(uint8_t *p, uint count) override;                                                                      \
    void send2(uint8_t *p, uint count) override;                                                                     \
    void closePort() override;                                                                                       \
    void enableTurnTableX() override;                                                                                \
    void enableTurnTableY() override;                                                                                \
    void unEnableTurnTableX() override;                                                                              \
    void unEnableTurnTableY() override;                                                                              \
    void turn_table_msgParse(uint8_t c) override;                                                                    \
    void turn_table_msgParse2(uint8_t c) override;                                                                   \
    void RxChecksum(uint8_t c) override;                                                                             \
    void data_extraction1() override;                                                                                \
    void send_turn_table_cmd(uint8_t function, float param, uint8_t cmd_id, int32_t param1, uint8_t param2,          \
                             uint32_t param3) override;                                                              \
    void turn_table_return_to_zero() override;                                                                       \
    void send_turn_table_cmd_general(uint8_t cmd_id, float param1, float param2, float param3) override;
