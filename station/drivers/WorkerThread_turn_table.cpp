#include "WorkerThread_turn_table.h"

#include "CommonCmdCodes.h"
#include "StationSettings.h"
#include "TurnTableScriptScope.h"
#include "TurnTableTicker.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QThread>

#include <cmath>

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
} // namespace

WorkerThread_turn_table::WorkerThread_turn_table(QObject *parent) : QObject(parent), ticker_(TurnTableTicker::makeDefault())
{
    qRegisterMetaType<uint8_t>("uint8_t");
    qRegisterMetaType<uint16_t>("uint16_t");
    qRegisterMetaType<int32_t>("int32_t");
    qRegisterMetaType<uint32_t>("uint32_t");
    // The run's watch on the turntable counts every decoded status, whichever make decodes it.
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
    stopFlag.store(true);
    swingStopFlag.store(true);
}

bool WorkerThread_turn_table::stopPending() const
{
    return stopFlag.load() || thread()->isInterruptionRequested();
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
    if (serialPort && serialPort->isOpen())
        arrived = serialPort->bytesAvailable() > 0 || (timeoutMs > 0 && serialPort->waitForReadyRead(timeoutMs));
    // No port, or one that fails at once (a vanished device): nothing can
    // arrive, so sleep out the slice in short steps that see a stop request.
    if (!arrived) {
        for (qint64 left = timeoutMs - clock.elapsed(); left > 0 && !stopPending(); left = timeoutMs - clock.elapsed())
            QThread::msleep(unsigned(std::min<qint64>(left, 10)));
    }
    readDate();
}

void WorkerThread_turn_table::beginScript()
{
    stopFlag.store(false);
    // A script queued behind one that a teardown stopped ends at once.
    runAbort = stopPending() ? RunAbort::Stopped : RunAbort::None;
    watchTurntable = false;
    secsWithoutStatus = 0;
}

void WorkerThread_turn_table::endScript()
{
    const RunAbort abort = runAbort;
    runAbort = RunAbort::None;
    watchTurntable = false;
    stopFlag.store(false);
    if (abort == RunAbort::None)
        return;
    // Both rings stopped once, whatever the script was doing.
    send_turn_table_cmd_general(turnTableCmdIds::InnerStop, 0, 0, 0);
    send_turn_table_cmd_general(turnTableCmdIds::OuterStop, 0, 0, 0);
    runActive = false;
    if (abort == RunAbort::Stopped) {
        log(labelStep, "运行已停止：内外框已停车");
        return;
    }
    if (abort == RunAbort::TurntableLost)
        log(labelStep, QString("转台跟踪异常：%1s未收到转台状态，取消标定").arg(lostTurntableSecs));
    else
        log(labelStep, "转台跟踪异常，取消标定");
    log(labelError, "转台跟踪异常，取消标定!");
}

void WorkerThread_turn_table::checkTracking()
{
    if (watchTurntable && trackingError && runAbort == RunAbort::None)
        runAbort = RunAbort::TrackingFault;
}

void WorkerThread_turn_table::delay(uint32_t t_s)
{
    for (uint32_t i = 0; i < t_s; ++i) {
        checkTracking();
        if (runAbort != RunAbort::None)
            return;
        if (scriptDepth > 0 && stopPending()) {
            runAbort = RunAbort::Stopped;
            return;
        }
        const uint64_t statusesBefore = statusCount.load();
        ticker_->waitOneSecond(*this);
        ++runElapsedSecs;
        log(labelElapsed, minutesText(runElapsedSecs));
        log(labelRemaining, minutesText(runPlannedSecs > runElapsedSecs ? runPlannedSecs - runElapsedSecs : 0));
        secsWithoutStatus = statusCount.load() != statusesBefore ? 0 : secsWithoutStatus + 1;
        if (scriptDepth > 0 && stopPending()) {
            runAbort = RunAbort::Stopped;
            return;
        }
        if (watchTurntable && secsWithoutStatus > lostTurntableSecs) {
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
    const CommonCmdCode *entry = findCommonCmdCode(code);
    bool finished = false;
    {
        TurnTableScriptScope scope(this);
        runActive = true;
        runElapsedSecs = 0;
        trackingError = false;
        qDebug() << "WorkerThread_turn_table::rev_common_cmd:" << code;
        watchTurntable = !entry || entry->end != CommonCmdEnd::None;
        if (entry) {
            if (entry->plan == CommonCmdPlan::FactoryEstimate)
                calc_calib_time_for_factory(0);
            else if (entry->plan == CommonCmdPlan::Fixed1020)
                runPlannedSecs = 1020;
            if (entry->title && runGoesOn())
                log(labelTitle, QString::fromUtf8(entry->title));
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
    if (cmd_id == turnTableCmdIds::InnerStop || cmd_id == turnTableCmdIds::OuterStop)
        stopSwing();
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
