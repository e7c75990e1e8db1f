#include "WorkerThread_turn_table.h"

#include "CommonCmdCodes.h"
#include "LinkSerialPort.h"
#include "LinkState.h"
#include "StationSettings.h"
#include "TurnTableScriptScope.h"
#include "TurnTableTicker.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QThread>

#include <cmath>
#ifdef Q_OS_UNIX
#include <poll.h>
#endif

std::atomic<WorkerThread_turn_table *> currentTurnTable{nullptr};
std::atomic<uint8_t> advancedCalibType{0};

namespace {
constexpr uint8_t labelStep = 74;
constexpr uint8_t labelTitle = 75;
constexpr uint8_t labelError = 59;
constexpr uint8_t labelRunEnd = 62;
constexpr uint8_t labelElapsed = 83;
constexpr uint8_t labelRemaining = 84;

// Largest magnitude whose 1e-4 scaling still fits a signed 32-bit field.
constexpr float maxScaledMagnitude = 214748.0f;

QString minutesText(uint32_t secs) { return QString::number(secs / 60) + "min"; }

// Whether a port that reported an error is gone (hung up or removed).
bool serialPortGone(QSerialPort *port)
{
#ifdef Q_OS_UNIX
    pollfd p{int(port->handle()), POLLIN | POLLOUT, 0};
    if (::poll(&p, 1, 0) < 0)
        return true;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    Q_UNUSED(port)
    return true;
#endif
}
} // namespace

WorkerThread_turn_table::WorkerThread_turn_table(QObject *parent) : QObject(parent), ticker_(TurnTableTicker::makeDefault())
{
    // Also made without the factory (the tests' direct workers).
    registerLinkMetaTypes();
    connect(this, &WorkerThread_turn_table::signal_send_zhuantai_status, this,
            [this]() { statusCount.fetch_add(1, std::memory_order_relaxed); }, Qt::DirectConnection);
}

WorkerThread_turn_table::~WorkerThread_turn_table()
{
    WorkerThread_turn_table *self = this;
    currentTurnTable.compare_exchange_strong(self, nullptr);
    if (turntableLogFile) {
        turntableLogFile->flush();
        delete turntableLogFile;
    }
}

void WorkerThread_turn_table::requestStop()
{
    const uint32_t stop = stopsRequested.fetch_add(1) + 1;
    swingStopFlag.store(true);
    // The marker: calls queued before it see the stop pending, calls behind it do not.
    QMetaObject::invokeMethod(this, [this, stop] { reachStop(stop); }, Qt::QueuedConnection);
}

void WorkerThread_turn_table::reachStop(uint32_t stop)
{
    uint32_t reached = stopsReached.load();
    while (reached < stop && !stopsReached.compare_exchange_weak(reached, stop)) {
    }
}

bool WorkerThread_turn_table::stopPending() const
{
    return stopsRequested.load() != stopsReached.load() || thread()->isInterruptionRequested();
}

void WorkerThread_turn_table::setTicker(std::unique_ptr<TurnTableTicker> ticker)
{
    if (ticker)
        ticker_ = std::move(ticker);
}

void WorkerThread_turn_table::pollPort(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    bool arrived = false;
    if (serialPort && serialPort->isOpen() && !portLost)
        arrived = serialPort->bytesAvailable() > 0 || (timeoutMs > 0 && serialPort->waitForReadyRead(timeoutMs));
    // No port, or one that fails at once (a vanished device): nothing can
    // arrive, so sleep out the slice in short steps that see a stop request.
    if (!arrived) {
        for (qint64 left = timeoutMs - clock.elapsed(); left > 0 && !stopPending(); left = timeoutMs - clock.elapsed())
            QThread::msleep(unsigned(std::min<qint64>(left, 10)));
    }
    if (!portLost)
        readDate();
    settlePortLoss();
}

bool WorkerThread_turn_table::runGoesOn()
{
    if (runAbort == RunAbort::None && scriptDepth > 0 && stopPending())
        runAbort = RunAbort::Stopped;
    return runAbort == RunAbort::None;
}

void WorkerThread_turn_table::watchPortErrors(QSerialPort *port)
{
    portLost = false;
    portLossSettled = false;
    connect(port, &QSerialPort::errorOccurred, this,
            [this, port](QSerialPort::SerialPortError error) { onPortError(port, int(error)); });
}

void WorkerThread_turn_table::onPortError(QSerialPort *port, int error)
{
    // A vanished device or a hung-up line: the port cannot come back.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError && error != QSerialPort::WriteError)
        return;
    if (portLost || !port->isOpen())
        return;
    // A stale read notice after the script's own read, or a full write
    // buffer, fails with "try again" on a port that is still there.
    if (!serialPortGone(port)) {
        port->clearError();
        // Qt stops the read notice on a resource error; setting the buffer
        // size starts it again, so the statuses keep coming between scripts.
        port->setReadBufferSize(port->readBufferSize());
        return;
    }
    portLost = true;
    qDebug() << "turntable port lost:" << port->errorString();
    portLossText = QString("转台串口%1已断开（%2），连接已关闭").arg(port->portName(), LinkSerialPort::lossReason(error));
    qWarning().noquote() << portLossText;
    // Raised at once: the script in progress sends and triggers nothing more.
    trackingError = true;
    if (scriptDepth > 0 && runAbort == RunAbort::None)
        runAbort = RunAbort::PortLost;
    // This runs inside the port's own call: the port is closed from the queue,
    // or by the script's wait, once that call has returned.
    QMetaObject::invokeMethod(this, [this] { settlePortLoss(); }, Qt::QueuedConnection);
}

void WorkerThread_turn_table::settlePortLoss()
{
    if (!portLost || portLossSettled)
        return;
    portLossSettled = true;
    stopSwing();
    closePort();
    emit signal_connectIsSuccess(false);
    log(labelStep, portLossText);
}

void WorkerThread_turn_table::beginScript()
{
    // A stop that came just as this script began ends it at once.
    runAbort = stopPending() ? RunAbort::Stopped : RunAbort::None;
    watchTurntable = false;
    closingZeroMinutes = false;
    rotationRun = false;
    secsWithoutFrame = 0;
}

void WorkerThread_turn_table::stopBothRings()
{
    send_turn_table_cmd_general(turnTableCmdIds::InnerStop, 0, 0, 0);
    if (!ringStopStopsBoth())
        send_turn_table_cmd_general(turnTableCmdIds::OuterStop, 0, 0, 0);
}

void WorkerThread_turn_table::endScript()
{
    const RunAbort abort = runAbort;
    const bool watched = watchTurntable;
    runAbort = RunAbort::None;
    watchTurntable = false;
    if (abort == RunAbort::None)
        return;
    // Both rings stopped once, whatever the script was doing (nothing goes out
    // on a lost port).
    stopBothRings();
    runActive = false;
    if (abort == RunAbort::Stopped) {
        log(labelStep, "运行已停止：内外框已停车");
        return;
    }
    // A lost port in a script nobody waits on (g-value positions, self-test)
    // was told by the loss's own line.
    if (!watched)
        return;
    if (closingZeroMinutes)
        log(labelRemaining, "0min");
    const char *what = rotationRun ? "取消恒温转动" : "取消标定";
    if (abort == RunAbort::TurntableLost)
        log(labelStep, QString("转台跟踪异常：%1s未收到转台状态，%2").arg(lostTurntableSecs).arg(what));
    else if (abort == RunAbort::PortLost)
        log(labelStep, QString("转台跟踪异常：转台串口已断开，%1").arg(what));
    else
        log(labelStep, QString("转台跟踪异常，%1").arg(what));
    log(labelError, QString::fromUtf8(rotationRun ? commonCmdCodes::rotationFailureText
                                                  : commonCmdCodes::trackingFailureText));
}

void WorkerThread_turn_table::checkTracking()
{
    if (watchTurntable && trackingError && runAbort == RunAbort::None)
        runAbort = portLost ? RunAbort::PortLost : RunAbort::TrackingFault;
}

void WorkerThread_turn_table::delay(uint32_t t_s)
{
    for (uint32_t i = 0; i < t_s; ++i) {
        checkTracking();
        if (scriptDepth > 0 && !runGoesOn())
            return;
        const uint64_t framesBefore = goodFrames.load();
        ticker_->waitOneSecond(*this);
        settlePortLoss();
        ++runElapsedSecs;
        log(labelElapsed, minutesText(runElapsedSecs));
        log(labelRemaining, minutesText(runPlannedSecs > runElapsedSecs ? runPlannedSecs - runElapsedSecs : 0));
        secsWithoutFrame = goodFrames.load() != framesBefore ? 0 : secsWithoutFrame + 1;
        if (scriptDepth > 0 && !runGoesOn())
            return;
        if (watchTurntable && secsWithoutFrame > lostTurntableSecs) {
            trackingError = true;
            runAbort = RunAbort::TurntableLost;
            return;
        }
    }
}

void WorkerThread_turn_table::log(uint8_t label, QString logstr) { emit signal_log(label, logstr); }

void WorkerThread_turn_table::calc_calib_time_for_factory(uint8_t)
{
    const uint32_t t1 = turnTableMoveTime.load();
    const uint32_t t2 = accelDwellTime.load();
    const uint32_t t3 = gyroDwellTime.load();
    const uint32_t t4 = gyroNonlinearDwellTime.load();
    const uint32_t t5 = accelNonlinearDwellTime.load();
    runPlannedSecs = 2 * (42 * (t1 + 1) + 12 * (t2 + 1) + 6 * t3 + 18 * t4 + 12 * (t5 + 1) + 61);
}

void WorkerThread_turn_table::rev_common_cmd(uint8_t code)
{
    stopSwing();
    // Sent before a stop that is still on its way: dropped with the running one.
    if (stopPending()) {
        qDebug() << "WorkerThread_turn_table::rev_common_cmd: dropped by a stop:" << code;
        return;
    }
    const CommonCmdCode *entry = findCommonCmdCode(code);
    bool finished = false;
    {
        TurnTableScriptScope scope(this);
        runActive = true;
        runElapsedSecs = 0;
        trackingError = portLost;
        qDebug() << "WorkerThread_turn_table::rev_common_cmd:" << code;
        watchTurntable = !entry || entry->end != CommonCmdEnd::None;
        closingZeroMinutes = entry && entry->end == CommonCmdEnd::TrackedRunEnd;
        if (entry) {
            if (entry->plan == CommonCmdPlan::FactoryEstimate)
                calc_calib_time_for_factory(0);
            else if (entry->plan == CommonCmdPlan::Fixed1020)
                runPlannedSecs = 1020;
            if (entry->title && runGoesOn())
                log(labelTitle, QString::fromUtf8(entry->title));
            checkTracking(); // a port lost before the code came
            for (uint8_t i = 0; i < entry->runCount && runGoesOn(); ++i) {
                const TurnTableRun &run = entry->runs[i];
                switch (run.kind) {
                case TurnTableRunKind::Accel: on_clicked_pushButton_turn_table_accel_auto_calib_retest(0, run.arg); break;
                case TurnTableRunKind::Gyro: on_clicked_pushButton_turn_table_gyro_auto_calib_retest(100, run.arg); break;
                case TurnTableRunKind::GyroNonlinear: on_clicked_pushButton_turn_table_gyro_nolinear_advanced(run.arg); break;
                case TurnTableRunKind::AccelNonlinear: on_clicked_pushButton_turn_table_accel_nolinear_advanced(run.arg); break;
                case TurnTableRunKind::ScaleFactor: on_clicked_scale_factor_test(); break;
                case TurnTableRunKind::GPosition: on_clicked_turn_table_g_calib(float(run.arg)); break;
                case TurnTableRunKind::EnableX: enableTurnTableX(); break;
                case TurnTableRunKind::EnableY: enableTurnTableY(); break;
                case TurnTableRunKind::UnEnableX: unEnableTurnTableX(); break;
                case TurnTableRunKind::UnEnableY: unEnableTurnTableY(); break;
                case TurnTableRunKind::SelfTest: test_turn_table(); break;
                }
            }
        }
        finished = runGoesOn();
    }
    // A stopped or failed run was ended by the scope: no run end.
    if (!finished || (entry && entry->end == CommonCmdEnd::None))
        return;
    if (entry && entry->end == CommonCmdEnd::TrackedRunEnd)
        log(labelRemaining, "0min");
    runActive = false;
    log(labelRunEnd, QString());
}

void WorkerThread_turn_table::test_turn_table()
{
    TurnTableScriptScope scope(this);
    returnToZero();
    if (runGoesOn())
        log(labelTitle, "内外框回中，等待" + QString::number(turnTableMoveTime.load()) + "s");
    delay(turnTableMoveTime.load());
    stepSecs("内框转动+x轴，转动", 10);
    cmd(turnTableCmdIds::InnerAtRate, 30, 40);
    delay(10);
    stopRing(true);
    cmd(turnTableCmdIds::OuterToAngle, 180, 40);
    stepSecs("外框180度，等待", 10);
    delay(10);
    centreAndWait();
    step("测试转台完成");
}

void WorkerThread_turn_table::on_send_turn_table_cmd_general(uint8_t cmd_id, float param1, float param2, float param3)
{
    const bool valid = std::isfinite(param1) && std::isfinite(param2) && std::isfinite(param3)
                       && std::fabs(param1) <= maxScaledMagnitude && param3 >= 0 && param3 <= maxScaledMagnitude;
    if (!valid) {
        qDebug() << "turntable command refused:" << cmd_id << param1 << param2 << param3;
        log(labelStep, QString("转台命令参数无效，已拒绝：命令%1，参数%2，%3").arg(cmd_id).arg(double(param1)).arg(double(param3)));
        return;
    }
    const bool ringStop = cmd_id == turnTableCmdIds::InnerStop || cmd_id == turnTableCmdIds::OuterStop;
    if (ringStop)
        stopSwing();
    // A manual move sent before a stop that is still on its way moves nothing.
    if (!ringStop && scriptDepth == 0 && stopPending()) {
        qDebug() << "turntable command dropped by a stop:" << cmd_id;
        return;
    }
    send_turn_table_cmd_general(cmd_id, param1, param2, param3);
}

void WorkerThread_turn_table::turn_table_return_to_zero_cmd() { turn_table_return_to_zero(); }

uint8_t WorkerThread_turn_table::judge_turn_table_reach_pos_error() { return 0; }

void WorkerThread_turn_table::cmd(uint8_t cmdId, float param1, float param3)
{
    if (runGoesOn())
        on_send_turn_table_cmd_general(cmdId, param1, 0, param3);
}

void WorkerThread_turn_table::step(const QString &text)
{
    if (runGoesOn())
        log(labelStep, text);
}

void WorkerThread_turn_table::stepSecs(const QString &text, uint32_t secs) { step(text + QString::number(secs) + "s"); }

void WorkerThread_turn_table::trigger(uint8_t label)
{
    if (runGoesOn())
        log(label, QString());
}

void WorkerThread_turn_table::returnToZero()
{
    if (runGoesOn())
        turn_table_return_to_zero();
    checkTracking();
}

void WorkerThread_turn_table::centreAndWait()
{
    returnToZero();
    stepSecs("内外框回中，等待", turnTableMoveTime.load());
    delay(turnTableMoveTime.load());
}

void WorkerThread_turn_table::startMeasurement(uint8_t mode, const char *calibText, const char *retestText,
                                               uint8_t calibLabel, uint8_t retestLabel)
{
    if (mode == 0) {
        step(calibText);
        trigger(calibLabel);
    } else if (mode == 1) {
        step(retestText);
        trigger(retestLabel);
    }
    delay(turnTableMoveTime.load());
}

void WorkerThread_turn_table::stopRing(bool inner)
{
    cmd(inner ? turnTableCmdIds::InnerStop : turnTableCmdIds::OuterStop, 0, 0);
    step(inner ? "内框停车" : "外框停车");
    delay(2);
}

void WorkerThread_turn_table::moveAndWait(uint8_t cmdId, float angle, const QString &text)
{
    cmd(cmdId, angle, 40);
    stepSecs(text, turnTableMoveTime.load());
    delay(turnTableMoveTime.load());
}

void WorkerThread_turn_table::openingLine()
{
    if (!runGoesOn())
        return;
    if (runActive)
        log(labelStep, "\n\n");
    else
        log(labelTitle, QString());
}
