/*
 * Runs the DC supply's serial link and the codes that switch its output and take the IMUs through
 * temperature calibration and retest. The poll timer calls query_voltage, and the reply passes
 * through send_modbus_mutex and parse_modbus into the log and into dcLastVoltage and
 * dcLastCurrent. A code enters at rev_dc_control, which stores the set of IMUs to wait for, and
 * runCode works through its blocking steps. Those steps return false only when a stop is pending,
 * and the code then ends at that point. Open the port before sending codes, or the switching
 * reaches no supply.
 */
#include "WorkerThread_DC_power.h"

#include "CommandIds.h"
#include "DcControlCodes.h"
#include "DcPowerClock.h"
#include "DcPowerProtocol.h"
#include "LinkState.h"
#include "ModbusRtuExchange.h"
#include "PolledSerialLine.h"
#include "StationCommandIds.h"
#include "StationSettings.h"
#include "StationState.h"
#include "StationWorkerLifecycle.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QStringList>
#include <QTimer>

#include <algorithm>

// Tag of the exchange in flight, 0 while the line is idle.
std::atomic<uint8_t> dcModbusBusy{0};
// This and dcLastCurrent keep the values of the last good reply; they are not reset when the
// supply falls silent.
std::atomic<float> dcLastVoltage{0.0f};
std::atomic<float> dcLastCurrent{0.0f};

namespace {
constexpr qint32 kBaud = 9600;
// Read when the port is opened, so a new period takes effect at the next opening.
std::atomic<int> g_pollMs{1000};
constexpr uint8_t kLabelLink = 37;
constexpr uint8_t kLabelVoltage = 77;
constexpr uint8_t kLabelCurrent = 78;
constexpr uint32_t kAliveReportSecs = 2; // "dcpower_1_1" at most this often
constexpr uint32_t kSilentSecs = 10;     // then "dcpower_0_0"

QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}
} // namespace

WorkerThread_DC_power::WorkerThread_DC_power(const QString &portName, QObject *parent)
    : QObject(parent), m_portName(portName), m_clock(DcPowerClock::makeDefault())
{
}

WorkerThread_DC_power::~WorkerThread_DC_power()
{
    closePolledLine(m_port, m_pollTimer);
}

void WorkerThread_DC_power::setPollIntervalMs(int ms)
{
    g_pollMs = ms > 0 ? ms : 1000;
}

void WorkerThread_DC_power::setClock(std::unique_ptr<DcPowerClock> clock)
{
    // A null clock is ignored, because the waits and the alive watch use m_clock without a check.
    if (clock)
        m_clock = std::move(clock);
}

void WorkerThread_DC_power::requestStop()
{
    // No method here clears the flag again: after a stop, rev_dc_control refuses every later code
    // of this worker.
    m_stop.store(true);
}

bool WorkerThread_DC_power::stopPending() const
{
    return m_stop.load() || StationWorkerLifecycle::endRequested();
}

bool WorkerThread_DC_power::wait(uint32_t ms)
{
    // The stop is tested once more after the wait, so one that arrives just as the time runs out
    // still ends the code.
    return m_clock->wait(ms, [this] { return stopPending(); }) && !stopPending();
}

void WorkerThread_DC_power::openSerialConnected()
{
    closePolledLine(m_port, m_pollTimer);
    if (m_portName.isEmpty())
        return;
    const bool open = openPolledLine(this, m_port, m_pollTimer, m_portName, kBaud,
                                     &WorkerThread_DC_power::query_voltage, g_pollMs.load());
    qDebug() << "serialPort-dc_power->isOpen()---> " << open;
    emit signal_connectIsSuccess(open);
    // Silence counts from the opening, so a link has more than 10 s to give its first good reply
    // before "dcpower_0_0" is logged.
    lastAliveSecs = m_clock->nowSecs();
}

void WorkerThread_DC_power::closePort()
{
    qDebug() << "close power_dc port";
    // Codes queued before the close end at their first wait as well.
    m_stop.store(true);
    closePolledLine(m_port, m_pollTimer);
}

void WorkerThread_DC_power::log(uint8_t label, QString logstr)
{
    emit signal_log(label, logstr);
}

void WorkerThread_DC_power::send_modbus_mutex(QByteArray frame, int tag)
{
    // A frame that finds the line busy is dropped, not queued, and the caller gets no result.
    // switchOutput therefore sends more than once.
    if (dcModbusBusy.load() != 0 || frame.isEmpty())
        return;
    // The tag has to fit 1 to 255: 256 would narrow to 0, which means idle.
    dcModbusBusy = uint8_t(tag);
    const ModbusRtuExchange::Reply reply =
        m_exchange.transact(m_port, frame, kReplyTimeoutMs, [this] { return stopPending(); });
    if (reply.complete)
        parse_modbus(reply.bytes);
    // Freed after the parse and on an incomplete reply as well; otherwise one lost answer would
    // block all later frames.
    dcModbusBusy = 0;
}

// Reads without sending. Gives -138 when nothing came, 0 when there is no open port or at most 6
// bytes came, and 1 when the bytes went to parse_modbus. A 1 does not mean that the reply was
// valid: parse_modbus may still reject it.
int WorkerThread_DC_power::recv_modbus(uint timeout)
{
    if (!m_port || !m_port->isOpen())
        return 0;
    // Reads while it waits (a sleeping thread sees no byte), until a whole
    // poll reply has come or the time is up.
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Read before the time is checked, so bytes that came during the last slice still count.
        got.append(m_port->readAll());
        const qint64 left = qint64(timeout) - clock.elapsed();
        if (got.size() >= int(DcPowerProtocol::kPollReplySize) || left <= 0 || stopPending())
            break;
        // Slices of at most 20 ms let the loop see a pending stop.
        m_port->waitForReadyRead(int(std::min<qint64>(left, 20)));
    }
    if (got.isEmpty())
        return -138;
    if (got.size() <= 6)
        return 0;
    parse_modbus(got);
    return 1;
}

void WorkerThread_DC_power::parse_modbus(QByteArray arr)
{
    DcPowerProtocol::Measured m;
    // Anything but a valid poll reply leaves the last values and lastAliveSecs as they were, so
    // bad replies count as silence.
    if (!DcPowerProtocol::parsePollReply(reinterpret_cast<const uint8_t *>(arr.constData()), size_t(arr.size()), &m))
        return;
    const DcFullScale scale = dcSupplyFullScale();
    const float voltage = DcPowerProtocol::measuredValue(m.voltageRaw, scale.measuredVoltage);
    const float current = DcPowerProtocol::measuredValue(m.currentRaw, scale.measuredCurrent);
    log(kLabelVoltage, QString::number(double(voltage), 'f', 4));
    log(kLabelCurrent, QString::number(double(current), 'f', 4));
    dcLastVoltage = voltage;
    dcLastCurrent = current;
    const uint32_t now = m_clock->nowSecs();
    // With the last report at second 100, a reply at 102 logs nothing and one at 103 logs the link
    // as alive. lastAliveSecs moves only with a report, so it can lag the latest good reply by up
    // to 2 s.
    if (now - lastAliveSecs > kAliveReportSecs) {
        log(kLabelLink, QStringLiteral("dcpower_1_1"));
        lastAliveSecs = now;
    }
}

void WorkerThread_DC_power::query_voltage()
{
    const auto poll = DcPowerProtocol::pollRequest();
    send_modbus_mutex(bytesOf(poll.data(), poll.size()), kOwnTag);
    // The exchange above has already finished, so a reply to this very poll counts. While the
    // supply stays silent the message is repeated with each poll, since only a good reply moves
    // lastAliveSecs.
    if (m_clock->nowSecs() - lastAliveSecs > kSilentSecs) {
        log(kLabelLink, QStringLiteral("dcpower_0_0"));
        if (m_port)
            qDebug() << "电源串口超时,serialPort->isOpen():" << m_port->isOpen();
        else
            qDebug() << "电源串口超时,serialPort NULL";
    }
}

QByteArray WorkerThread_DC_power::setpointWithOutput(uint8_t on) const
{
    // The page replaces the request whole under the table's lock; only the
    // output byte is the worker's.
    DcSetpointFrame f;
    // The output byte is also written to the shared request, which so keeps the last state asked
    // for. The copy is taken in the same update, so set point and output byte belong together, and
    // the slow exchange runs on the copy.
    dcSetpointFrame.update([&](DcSetpointFrame &shared) {
        shared.bytes[DcPowerProtocol::kOutputByte] = on;
        f = shared;
    });
    return bytesOf(f.bytes, DcPowerProtocol::kSetpointSize);
}

void WorkerThread_DC_power::dc_power_on_off_ctrl(uint8_t on)
{
    send_modbus_mutex(setpointWithOutput(on), kOwnTag);
    query_voltage();
}

// Sends the same request three times, each followed by a poll, because a dropped or unanswered one
// is not reported. The waits add up to 3 × 300 + 1000 = 1900 ms, plus the exchanges. True means
// that the steps ran, not that the supply obeyed.
bool WorkerThread_DC_power::switchOutput(uint8_t on)
{
    for (int pass = 0; pass < 3; ++pass) {
        send_modbus_mutex(setpointWithOutput(on), kOwnTag);
        query_voltage();
        if (!wait(300))
            return false;
    }
    if (!wait(1000))
        return false;
    // Polled again after the last second, so the voltage and current the callers print are from
    // after the switching if this poll is answered.
    query_voltage();
    return true;
}

bool WorkerThread_DC_power::boardOff()
{
    if (!switchOutput(0))
        return false;
    qDebug() << "发送结束电源指令后，当前电压电流：" << dcLastVoltage.load() << dcLastCurrent.load();
    return true;
}

void WorkerThread_DC_power::emitStreamStart()
{
    emit Send_CMD_LONG_SIGNAL(CommandIds::StartStream, CommandIds::StreamStation, 0.0f, CommandIds::StreamGuardWord1,
                              CommandIds::StreamGuardWord2, CommandIds::StreamGuard5, CommandIds::StreamGuard6);
}

// Waits after each start, the last one included: 10 at 1500 ms and 15 at 1000 ms both take 15 s.
// The boards get that time before the caller's next step.
bool WorkerThread_DC_power::streamStarts(int count, uint32_t spacingMs)
{
    for (int i = 0; i < count; ++i) {
        emitStreamStart();
        if (!wait(spacingMs))
            return false;
    }
    return true;
}

// Powers the boards and starts their streams, about 17 s of waits in all. Steps that need
// confirmation come after it, since an IMU that does not stream is not waited for.
bool WorkerThread_DC_power::boardOn()
{
    if (!switchOutput(1))
        return false;
    qDebug() << "发送开启电源指令后，当前电压电流：" << dcLastVoltage.load() << dcLastCurrent.load();
    return streamStarts(10, 1500);
}

void WorkerThread_DC_power::control_board_off()
{
    boardOff();
}

void WorkerThread_DC_power::control_board_on()
{
    boardOn();
}

// Lists the IMUs whose calib_status is not yet the command just sent. The status is read from the
// shared table, so it is only as fresh as the last record stored there.
std::vector<WorkerThread_DC_power::Unconfirmed> WorkerThread_DC_power::unconfirmed(uint16_t cmd) const
{
    std::vector<Unconfirmed> missing;
    for (int row = 0; row < ImuStatusTable::kBoards; ++row) {
        // A board with no IMU in the set is skipped without touching the table.
        if (m_waitFor.rows[size_t(row)] == 0)
            continue;
        imuStatusTable.inspect(row, [&](const ImuStatusTable::Board &board) {
            for (int i = 0; i < ImuStatusTable::kImus; ++i) {
                const ImuStatusRecord &r = board.imu[i];
                // With time_ms at 0 an IMU is passed over. If none of the set streams, the list is
                // empty and resend takes the command as confirmed.
                if (m_waitFor.waitsFor(row, i) && r.time_ms != 0 && r.calib_status != int32_t(cmd))
                    missing.push_back({row, i, r.calib_status});
            }
        });
    }
    return missing;
}

// Sends a command until the awaited IMUs confirm it or the attempts run out. Both give true; false
// comes only from a stop. Even a command that is already confirmed is sent once and waited for
// once.
bool WorkerThread_DC_power::resend(uint16_t cmd)
{
    std::vector<Unconfirmed> missing;
    for (int attempt = 0; attempt < kConfirmAttempts; ++attempt) {
        qDebug() << "发送命令:" << cmd;
        emit Send_CMD_LONG_SIGNAL_times(cmd, 0.0f, 0.0f, 0, 0, 0, 0);
        if (!wait(kConfirmWaitMs))
            return false;
        // Replaced in each attempt, so the warning names those still missing after the last one.
        missing = unconfirmed(cmd);
        if (missing.empty())
            return true;
    }
    // Nothing stops the code here: the IMUs' rows on the page show the state;
    // the log says which IMUs it went on without.
    QStringList where;
    // Counts from 1 here: row 0, bit 2 is written as board 1, IMU 3.
    for (const Unconfirmed &u : missing)
        where << QStringLiteral("底板%1 IMU%2(%3)").arg(u.row + 1).arg(u.imu + 1).arg(u.calibStatus);
    qWarning().noquote() << QStringLiteral("命令%1发送%2次后未确认：").arg(cmd).arg(kConfirmAttempts)
                         << where.join(QStringLiteral(", "));
    return true;
}

void WorkerThread_DC_power::re_send_cmd(uint16_t cmd)
{
    resend(cmd);
}

namespace {
// Writes one line for each IMU of each board, streaming or not. Boards and IMUs count from 0 here,
// unlike in resend's warning.
template <typename Field>
void printEach(const char *prefix, const char *suffix, Field field)
{
    for (int b = 0; b < ImuStatusTable::kBoards; ++b) {
        // A copy of the whole board, so its lines belong to one moment and the slow printing does
        // not work on the shared table.
        const ImuStatusTable::Board board = imuStatusTable.board(b);
        for (int i = 0; i < ImuStatusTable::kImus; ++i)
            qDebug().noquote().nospace() << QString::fromUtf8(prefix) << b << ",IMU" << i << QString::fromUtf8(suffix)
                                         << field(board.imu[i]);
    }
}
} // namespace

void WorkerThread_DC_power::print_time_ms()
{
    printEach("发送开启数据流指令后，底板", "的time_ms:", [](const ImuStatusRecord &r) { return uint32_t(r.time_ms); });
}

void WorkerThread_DC_power::print_calib_status()
{
    printEach("发送开启数据流指令后，底板", "的calib_status:", [](const ImuStatusRecord &r) { return r.calib_status; });
}

void WorkerThread_DC_power::print_temprature()
{
    printEach("发送开启数据流指令后，底板", "的温度:", [](const ImuStatusRecord &r) { return r.temp; });
}

void WorkerThread_DC_power::print_calib_flag()
{
    printEach("发送开启数据流指令后，底板", "的calib_flag:", [](const ImuStatusRecord &r) { return r.calib_flag; });
}

void WorkerThread_DC_power::print_version()
{
    printEach("底板", "software_ver:", [](const ImuStatusRecord &r) { return r.software_ver; });
}

void WorkerThread_DC_power::rev_dc_control(uint16_t code)
{
    rev_dc_control(code, DcConfirmSet::everyImu());
}

void WorkerThread_DC_power::rev_dc_control(uint16_t code, DcConfirmSet waitFor)
{
    qDebug() << "电源控制线程接收到指令" << code;
    // Codes still queued when the link was closed arrive here afterwards and are dropped before
    // they send anything.
    if (stopPending()) {
        qDebug() << "电源链路已关闭，不执行指令" << code;
        return;
    }
    // Must be set before runCode, because unconfirmed reads it in every resend of this code.
    m_waitFor = waitFor;
    if (!runCode(code))
        qDebug() << "电源指令" << code << "因关闭而中止";
}

// Carries out one code, blocking the worker's thread throughout. False means that a stop cut it
// short; IMUs that did not confirm do not change the result.
bool WorkerThread_DC_power::runCode(uint16_t code)
{
    using namespace dcControlCodes;
    const char *first = firstDebugLine(code);
    if (*first)
        qDebug().noquote() << QString::fromUtf8(first);
    switch (code) {
    case PowerOn:
        if (!switchOutput(1))
            return false;
        qDebug() << "发送开启电源指令，当前电压电流：" << dcLastVoltage.load() << dcLastCurrent.load();
        if (!streamStarts(15, 1000))
            return false;
        qDebug() << "当前状态";
        print_calib_status();
        qDebug() << "当前温度";
        print_temprature();
        return true;
    case PowerOff:
        // Printed before the switching, so the lines show the IMUs' state from before the power
        // goes.
        qDebug() << "当前状态";
        print_calib_status();
        qDebug() << "当前温度";
        print_temprature();
        if (!switchOutput(0))
            return false;
        qDebug() << "发送关闭电源指令，当前电压电流：" << dcLastVoltage.load() << dcLastCurrent.load();
        return true;
    case TempCalibPrepare:
        // Preparing does not switch the power. The boards have to be on and streaming already, or
        // there is no IMU to wait for and the command passes after one send.
        print_version();
        qDebug() << "温度校准准备命令";
        if (!resend(StationCmd::TempCalibPrepare))
            return false;
        qDebug() << "发送STATUS_TEMP_PRE_CALIBRATING后";
        print_calib_status();
        return true;
    case TempRetestPrepare:
        if (!resend(StationCmd::TempRetestPrepare))
            return false;
        qDebug() << "发送RETEST_TEMP_PRE_CALIBRATING后";
        print_calib_status();
        return true;
    case TempCalibStart:
        // Switches on even if the output is on already, then sends 15 stream starts a second apart
        // instead of boardOn's 10.
        if (!switchOutput(1))
            return false;
        qDebug() << "发送开启电源指令后，当前电压电流：" << dcLastVoltage.load() << dcLastCurrent.load();
        if (!streamStarts(15, 1000))
            return false;
        // A time_ms of 0 in these lines marks an IMU that does not stream and that the next resend
        // will not wait for.
        print_time_ms();
        if (!resend(StationCmd::TempCompStart))
            return false;
        qDebug() << "发送TEMP_CALIB_START后";
        print_calib_status();
        qDebug() << "发送TEMP_CALIB_START后";
        print_temprature();
        return true;
    case TempCalibStop:
        // The longest code: it ends the calibration, power-cycles the boards, prepares the retest
        // and switches the power off.
        if (!resend(StationCmd::TempCompStop))
            return false;
        qDebug() << "发送TEMP_CALIB_STOP后";
        print_calib_status();
        if (!wait(1000))
            return false;
        qDebug() << "发送TEMP_CALIB_STOP后";
        print_calib_flag();
        // Evaluated left to right, so the power comes back only after the off steps have run in
        // full, and a stop in between leaves the rest out.
        if (!wait(1000) || !boardOff() || !boardOn())
            return false;
        qDebug() << "当前温度";
        print_temprature();
        qDebug() << "温度复测准备命令";
        if (!resend(StationCmd::TempRetestPrepare))
            return false;
        qDebug() << "发送RETEST_TEMP_PRE_CALIBRATING后";
        print_calib_status();
        print_calib_flag();
        // Ends with the output off; TempRetestStart switches it on again itself.
        return boardOff();
    case TempRetestStart:
        if (!boardOn())
            return false;
        print_time_ms();
        if (!resend(StationCmd::TempRetestStart))
            return false;
        qDebug() << "发送START_TEMP_RETEST后";
        print_calib_status();
        qDebug() << "发送START_TEMP_RETEST后";
        print_temprature();
        return true;
    case TempRetestStop:
        // Leaves the output on: switching off takes a PowerOff code of its own.
        if (!resend(StationCmd::TempRetestStop))
            return false;
        qDebug() << "发送STOP_TEMP_RETEST后";
        print_calib_status();
        qDebug() << "发送STOP_TEMP_RETEST后";
        print_temprature();
        qDebug() << "发送STOP_TEMP_RETEST后";
        print_calib_flag();
        return true;
    case EndAt25:
        // Only a power cycle and printouts: no calibration command is sent, so nothing waits for
        // confirmation.
        if (!boardOff() || !boardOn())
            return false;
        qDebug() << "END_IN_25-flag";
        print_calib_flag();
        qDebug() << "END_IN_25-status";
        print_calib_status();
        qDebug() << "END_IN_25-temprature";
        print_temprature();
        return true;
    // An unknown code does nothing and counts as finished, so rev_dc_control does not log it as
    // aborted.
    default:
        return true;
    }
}

WorkerThread_DC_power *createDcPowerWorker(QString portName, uint baud,
                                           const std::function<void(WorkerThread_DC_power *)> &wire)
{
    // The rate is ignored, as the port opens at kBaud. The type has to be registered by name
    // before a queued call can carry a DcConfirmSet to the worker's thread.
    Q_UNUSED(baud)
    qRegisterMetaType<DcConfirmSet>("DcConfirmSet");
    // Made without a parent, since Qt does not move an object that has one to another thread.
    return StationWorkerLifecycle::start(new WorkerThread_DC_power(portName), &WorkerThread_DC_power::openSerialConnected,
                                         wire);
}
