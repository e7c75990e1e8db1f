// Station page: the chamber-and-turntable run of the tab "带转台温箱-自动"
// (calibration, retest, or both). The levels, phases, estimates and limits are
// AdvancedRun's; the page owns the tick, the start and stop buttons and the
// signals to the chamber, the turntable and the boards. The tick never waits
// inside itself: the rotation and the end wait are phases of the run, so a
// stop ends them at once and the page stays responsive.
#include "MultiCalib.h"
#include "ui_MultiCalib.h"

#include "Helpers.h"
#include "LinkState.h"
#include "StationBoxes.h"
#include "StationCommandIds.h"
#include "StationSettings.h"
#include "StationState.h"
#include "WorkerThread_turn_table.h"

#include <QDate>
#include <QDebug>
#include <QThread>
#include <QTimer>
#include <cmath>

namespace {
// Carries a confirmed start through to the run's end. A start creates the run object, tells the
// boards, prepares the turntable and chamber, and starts the timer. Each tick hands the run a
// temperature, a time and the current dwell settings, and the page carries out the actions it gets
// back; the turntable's answer feeds in by the same path. Waits in the start sequence let events
// through, so callers keep the run's generation number and check it afterwards. Every ending goes
// through one method that stops the timer and gives the buttons back.
AdvancedDwell dwellNow()
{
    AdvancedDwell d;
    d.move = turnTableMoveTime.load();
    d.accel = accelDwellTime.load();
    d.gyro = gyroDwellTime.load();
    d.gyroNonlinear = gyroNonlinearDwellTime.load();
    d.accelNonlinear = accelNonlinearDwellTime.load();
    return d;
}
} // namespace

// Call once, before a start can happen: the end of a run uses the timer without a null check, and
// the fallback clock counts from here.
void MultiCalib::setUpAdvancedRun()
{
    advancedRunTimer = new QTimer(this);
    connect(advancedRunTimer, &QTimer::timeout, this, &MultiCalib::_ackTimeout_hothouse_ctrl_advanced,
            Qt::UniqueConnection);
    // Taken while the button still has its own look. Read after greyOut, it would hold the grey
    // style, and the end of a run would put that back on all three start buttons.
    m_advancedButtonStyle = ui->pushButton_advanced_calib->styleSheet();
    connect(ui->pushButton_advanced_calib, &QPushButton::clicked, this, &MultiCalib::on_pushButton_advanced_calib,
            Qt::UniqueConnection);
    connect(ui->pushButton_advanced_calib_retest, &QPushButton::clicked, this,
            &MultiCalib::on_pushButton_advanced_calib_retest, Qt::UniqueConnection);
    connect(ui->pushButton_advanced_retest, &QPushButton::clicked, this, &MultiCalib::on_pushButton_advanced_retest,
            Qt::UniqueConnection);
    m_advancedClock.start();
}

void MultiCalib::setAdvancedRunTimings(const AdvancedRunTimings &timings)
{
    m_advancedTimings = timings;
}

bool MultiCalib::advancedRunBusy() const
{
    return m_advancedRun && m_advancedRun->isRunning();
}

// Soaks, waits and limits compare values from this one source, so ticks and the turntable's answer
// must both use it. Changing the source in mid-run would mix two time bases.
int64_t MultiCalib::advancedClockMs() const
{
    return m_advancedTimings.clockMs ? m_advancedTimings.clockMs() : m_advancedClock.elapsed();
}

// Busy alone is not enough after a wait. If run 3 is stopped during a pause and run 4 begins, the
// page is busy again, but the start sequence of run 3 sees 3 against 4 and gives up instead of
// sending its commands into run 4.
bool MultiCalib::advancedStillOn(uint32_t generation) const
{
    return generation == m_advancedGeneration && advancedRunBusy();
}

// One run at a time, and only with both of its instruments: the chamber and
// the turntable of this station's turntable type.
bool MultiCalib::advancedStartRefused()
{
    if (advancedRunBusy()) {
        showWarningOk(QStringLiteral("带温箱转台的自动运行中，不能再次启动；请先停止当前运行"));
        return true;
    }
    if (normalRunTimerRunning) {
        showWarningOk(QStringLiteral("温箱自动运行中，不能启动带温箱转台的自动运行"));
        return true;
    }
    // Both the link flag and the worker pointer must hold, as the run needs a worker to answer its
    // signals. The chamber check below follows the same rule.
    if (!turnTableConnectedFlag.load() || !worker_turn_table) {
        showWarningOk(QStringLiteral("未打开转台串口"));
        return true;
    }
    if (!hothouseConnectedFlag.load() || !worker_hothouse) {
        showWarningOk(QStringLiteral("未打开温箱串口"));
        return true;
    }
    return false;
}

// Replaces the previous run object, which stays readable after its end until this point. The
// cooling rate is read once here, so a later change of the setting does not reach this run through
// its constructor.
void MultiCalib::beginAdvancedRun(AdvancedCalibType type)
{
    ++m_advancedGeneration;
    m_advancedRun = std::make_unique<AdvancedRun>(type, chamberCoolingRate.load());
    advancedCalibType = uint8_t(type);
}

void MultiCalib::greyOut(QPushButton *button)
{
    button->setEnabled(false);
    button->setStyleSheet(QStringLiteral("color:grey"));
}

// 30007 with today's date, then 51000.
void MultiCalib::broadcastAdvancedStart()
{
    const uint32_t date = stationDateWord(QDate::currentDate());
    emit Send_CMD_LONG_SIGNAL_times(StationCmd::CalibDate, 0.0f, 0.0f, date, 0, 0, 0);
    delayMs(m_advancedTimings.broadcastGapMs);
    if (advancedRunBusy())
        emit Send_CMD_LONG_SIGNAL_times(StationCmd::AdvancedCalib, 0.0f, 0.0f, 0, 0, 0, 0);
}

// Slope 10, a pause, then the chamber on.
void MultiCalib::startAdvancedChamber()
{
    emit hothouse_cmd_set_slope(uint8_t(AdvancedRun::kFastSlope));
    // Noted before the pause; read afterwards it would match whichever run is then current and the
    // check would prove nothing.
    const uint32_t generation = m_advancedGeneration;
    delayMs(m_advancedTimings.pauseMs);
    if (advancedStillOn(generation))
        on_pushButton_hothouse_cmd_start_clicked();
}

bool MultiCalib::advancedStartConfirmed(const QString &question, const QString &logStem, bool needsRecording)
{
    if (advancedStartRefused())
        return false;
    // The refusal comes before the question, so the operator is not asked about a run that cannot
    // start. The log stem is separate from the question because the calibration-and-retest button
    // logs a different text from the one it shows.
    const bool go = askWarningYesNo(question);
    qDebug().noquote() << logStem + (go ? QStringLiteral("？确认") : QStringLiteral("？返回"));
    if (!go)
        return false;
    // Checked only after the yes, and only for runs that calibrate; a pure retest starts without a
    // recording.
    if (needsRecording && !recordingActive.load()) {
        showWarningOk(QStringLiteral("请先保存数据"));
        return false;
    }
    return true;
}

bool MultiCalib::startAdvancedParts(uint32_t generation, bool newChamberLog)
{
    start_heat_box_thread();
    if (!advancedStillOn(generation))
        return false;
    if (newChamberLog)
        create_hot_house_logfile();
    startAdvancedChamber();
    return true;
}

void MultiCalib::on_pushButton_advanced_calib()
{
    if (!advancedStartConfirmed(QStringLiteral("是否开始带温箱转台的自动标定？"),
                                QStringLiteral("是否开始带温箱转台的自动标定？"), true))
        return;
    // The run must exist before the broadcasts and the turntable part, since both check that a run
    // is busy and would otherwise send nothing more.
    beginAdvancedRun(AdvancedCalibType::Calib);
    const uint32_t generation = m_advancedGeneration;
    greyOut(ui->pushButton_advanced_calib);
    qDebug().noquote() << QStringLiteral("当前高级标定加表的时间") << stationDateWord(QDate::currentDate());
    broadcastAdvancedStart();
    if (!advancedStillOn(generation))
        return;
    if (startAdvancedParts(generation))
        calc_total_advanced_calib_retest_run_time_fun(AdvancedCalibType::Calib);
}

void MultiCalib::on_pushButton_advanced_calib_retest()
{
    if (!advancedStartConfirmed(QStringLiteral("是否开始带温箱转台的自动标定+复测？"),
                                QStringLiteral("是否开始带温箱转台的自动标定？"), true))
        return;
    beginAdvancedRun(AdvancedCalibType::CalibRetest);
    const uint32_t generation = m_advancedGeneration;
    delayMs(m_advancedTimings.pauseMs);
    if (!advancedStillOn(generation))
        return;
    // Greyed only once the run is known to be still on. Enabling happens in endAdvancedRun, so
    // greying after a stop during the pause would leave the button disabled with no run to release
    // it.
    greyOut(ui->pushButton_advanced_calib_retest);
    qDebug().noquote() << QStringLiteral("当前高级标定+复测加表的时间") << stationDateWord(QDate::currentDate());
    calc_total_advanced_calib_retest_run_time_fun(AdvancedCalibType::CalibRetest);
    broadcastAdvancedStart();
    if (!advancedStillOn(generation))
        return;
    // Written again because events ran during the waits above; the turntable part must start with
    // the combined kind.
    advancedCalibType = uint8_t(AdvancedCalibType::CalibRetest);
    startAdvancedParts(generation);
}

// Needs no recording and sends no date: the boards get the single retest command. The estimate is
// taken directly, so the stored turntable times for calibration and retest are not refreshed here.
void MultiCalib::on_pushButton_advanced_retest()
{
    if (!advancedStartConfirmed(QStringLiteral("是否开始带温箱转台的自动复测？"),
                                QStringLiteral("是否开始带温箱转台的自动复测？"), false))
        return;
    beginAdvancedRun(AdvancedCalibType::Retest);
    const uint32_t generation = m_advancedGeneration;
    greyOut(ui->pushButton_advanced_retest);
    emit Send_CMD_LONG_SIGNAL_times(StationCmd::AdvancedRetest, 0.0f, 0.0f, 0, 0, 0, 0);
    if (!startAdvancedParts(generation))
        return;
    m_advancedEstimate = AdvancedRun::totalEstimate(AdvancedCalibType::Retest, dwellNow());
    qDebug().noquote() << QStringLiteral("计算的高级复测时间") << m_advancedEstimate;
}

// Starts a retest without asking the operator. It passes false for the new log, so chamber lines
// go on in the current one, and it sets no estimate.
void MultiCalib::on_pushButton_advanced_retest_started_from_thread()
{
    if (advancedStartRefused())
        return;
    beginAdvancedRun(AdvancedCalibType::Retest);
    const uint32_t generation = m_advancedGeneration;
    greyOut(ui->pushButton_advanced_calib);
    greyOut(ui->pushButton_advanced_retest);
    emit Send_CMD_LONG_SIGNAL_times(StationCmd::AdvancedRetest, 0.0f, 0.0f, 0, 0, 0, 0);
    startAdvancedParts(generation, false);
}

// The turntable reset and enabled, then the chamber part, then the tick.
void MultiCalib::start_heat_box_thread()
{
    if (!advancedRunBusy())
        return;
    const uint32_t generation = m_advancedGeneration;
    emit signal_turn_table_reset_rotated_times();
    emit signal_common_cmd(30);
    delayMs(m_advancedTimings.pauseMs);
    if (!advancedStillOn(generation))
        return;
    emit signal_common_cmd(31);
    heat_box_constant_heat_rotate();
    // Started last, so the first tick comes one full interval after the first set-point was sent.
    // When the retest half finds the timer already running, this restarts its interval.
    advancedRunTimer->start(m_advancedTimings.tickMs);
    advancedRunTimerRunning = true;
}

// Step 0 of the current tables: the chamber on and its first set-point. The
// pauses hold the page without events, so nothing runs in between.
void MultiCalib::heat_box_constant_heat_rotate()
{
    if (!advancedRunBusy())
        return;
    // Puts the run back to step 0 and yields that step's set-point, which is why the retest half
    // can reuse this method.
    const int16_t first = m_advancedRun->restartLevels();
    emit hothouse_generate_start_stop_cmd(1);
    log_heatBox(QStringLiteral("开始运行"));
    // With the default of 500 ms the two pauses hold the page for one second in all. The value
    // must not be negative: the unsigned cast would turn it into a sleep of weeks.
    QThread::msleep(unsigned(m_advancedTimings.pauseMs));
    emit hothouse_set_target_temp(first);
    log_heatBox(QStringLiteral("设置目标温度：") + QString::number(first));
    QThread::msleep(unsigned(m_advancedTimings.pauseMs));
    qDebug().noquote() << QStringLiteral("开始恒温旋转");
}

void MultiCalib::_ackTimeout_hothouse_ctrl_advanced()
{
    if (!advancedRunBusy())
        return;
    AdvancedRun::Inputs in;
    bool ok = false;
    // The reading comes from the text field on the page. Empty or non-numeric text fails the
    // conversion, while "nan" and "inf" convert and are caught by the finite check. The 0.0 then
    // passed on is only a filler, marked by hasTemperature, not a chamber at 0 °C.
    const float T = ui->textEdit_hothouse_current_temperature->toPlainText().trimmed().toFloat(&ok);
    in.hasTemperature = ok && std::isfinite(T);
    in.temperature = in.hasTemperature ? T : 0.0f;
    in.nowMs = advancedClockMs();
    // Loaded anew at each tick, so a dwell setting changed during the run counts from the next
    // tick.
    in.dwell = dwellNow();
    // Kept as a local list: an action may end the run, and the loop must not depend on the run
    // object for its contents.
    const QVector<AdvancedRun::Action> actions = m_advancedRun->tick(in);
    ui->label_turn_table_current_run_time_advanced->setText(hoursMinutesText(m_advancedRun->runSeconds()));
    performAdvancedActions(actions);
}

// An answer that arrives after a stop is dropped here. Otherwise the next actions come at once,
// without waiting for a tick.
void MultiCalib::onTurntableRotated()
{
    if (advancedRunBusy())
        performAdvancedActions(m_advancedRun->rotationDone(advancedClockMs()));
}

// Actions are carried out in list order. The retest half and both endings return at once, because
// what follows in the list belongs to a phase that is over.
void MultiCalib::performAdvancedActions(const QVector<AdvancedRun::Action> &actions)
{
    using K = AdvancedRun::Action;
    for (const AdvancedRun::Action &a : actions) {
        switch (a.kind) {
        case K::SetTarget: emit hothouse_set_target_temp(int16_t(a.value)); break;
        case K::Log: log_heatBox(a.text); break;
        case K::Rotate:
            // The worker of the moment answers; one made since the start is heard too.
            if (worker_turn_table)
                connect(worker_turn_table, &WorkerThread_turn_table::signal_rotated_times, this,
                        &MultiCalib::onTurntableRotated, Qt::UniqueConnection);
            advancedCalibType = uint8_t(m_advancedRun->kind());
            emit signal_turnTable_constant_heat_rotate();
            break;
        case K::RetestHalf: startRetestHalf(); return;
        case K::StopChamber: emit hothouse_generate_start_stop_cmd(0); break;
        case K::Finished: endAdvancedRun(AdvancedEnd::Finished, QString()); return;
        case K::Failed: endAdvancedRun(AdvancedEnd::Failed, a.text); return;
        }
    }
}

// The calibration half is over: the retest tables from step 0.
void MultiCalib::startRetestHalf()
{
    const uint32_t generation = m_advancedGeneration;
    advancedCalibType = uint8_t(AdvancedCalibType::Retest);
    greyOut(ui->pushButton_advanced_calib);
    greyOut(ui->pushButton_advanced_retest);
    emit Send_CMD_LONG_SIGNAL_times(StationCmd::AdvancedRetest, 0.0f, 0.0f, 0, 0, 0, 0);
    start_heat_box_thread();
    if (!advancedStillOn(generation))
        return;
    startAdvancedChamber();
    if (advancedStillOn(generation))
        log_heatBox(QStringLiteral("标定完成，开始复测"));
}

void MultiCalib::on_pushButton_advanced_stop_clicked()
{
    if (!advancedRunBusy())
        return;
    if (!askWarningYesNo(QStringLiteral("是否停止带温箱转台的自动运行？")))
        return;
    endAdvancedRun(AdvancedEnd::Stopped, QStringLiteral("带温箱转台的自动运行已停止"));
}

// The chamber link closes: the run has no chamber any more.
void MultiCalib::stopAdvancedRunForChamberClose()
{
    // The timer flag is tested as well, so a timer left running without a busy run is also shut
    // down.
    if (advancedRunBusy() || advancedRunTimerRunning)
        endAdvancedRun(AdvancedEnd::Stopped, QStringLiteral("温箱连接已关闭，带温箱转台的自动运行已停止"));
}

// A run that did not end on its own also stops the turntable's rotation (the
// kind 0 makes a rotation still queued move nothing) and leaves the chamber
// at 25 °C.
void MultiCalib::endAdvancedRun(AdvancedEnd how, const QString &why)
{
    advancedRunTimer->stop();
    advancedRunTimerRunning = false;
    if (m_advancedRun)
        m_advancedRun->stop();
    if (how != AdvancedEnd::Finished) {
        advancedCalibType = 0;
        stopTurntableRun();
        emit hothouse_set_target_temp(int16_t(AdvancedRun::kRoomTemperature));
        log_heatBox(why + QStringLiteral("，温箱设定为25度。"));
    }
    for (QPushButton *b :
         {ui->pushButton_advanced_calib, ui->pushButton_advanced_calib_retest, ui->pushButton_advanced_retest}) {
        b->setEnabled(true);
        b->setStyleSheet(m_advancedButtonStyle);
    }
    // Shown last, when the timer is stopped and the buttons are back. Only a failure brings up
    // this box; a stop leaves its reason in the chamber log.
    if (how == AdvancedEnd::Failed)
        showWarningOk(why + QStringLiteral("。温箱设定为25℃。"));
}

void MultiCalib::calc_total_advanced_calib_retest_run_time_fun(AdvancedCalibType type)
{
    // Both calls are made for their stored results, whatever the type, so the two turntable times
    // stay in step with the dwell settings behind the estimate.
    calc_turntable_calib_time();
    calc_turntable_retest_time();
    m_advancedEstimate = AdvancedRun::totalEstimate(type, dwellNow());
    switch (type) {
    case AdvancedCalibType::Calib:
        qDebug().noquote() << QStringLiteral("计算的高级标定时间") << m_advancedEstimate;
        break;
    case AdvancedCalibType::Retest:
        qDebug().noquote() << QStringLiteral("计算的高级复测时间") << m_advancedEstimate;
        break;
    case AdvancedCalibType::CalibRetest:
        qDebug().noquote() << QStringLiteral("计算的高级标定+复测时间") << m_advancedEstimate;
        break;
    }
}

uint32_t MultiCalib::calc_turntable_calib_time()
{
    m_turntableCalibTime = AdvancedRun::calibTurntableSeconds(dwellNow());
    return m_turntableCalibTime;
}

uint32_t MultiCalib::calc_turntable_retest_time()
{
    m_turntableRetestTime = AdvancedRun::retestTurntableSeconds(dwellNow());
    return m_turntableRetestTime;
}

int32_t MultiCalib::get_keep_heat_time()
{
    // Before the first run there is no object and the soak of step 0 is given. After a run has
    // ended, the kept object still supplies its step.
    return AdvancedRun::soakSeconds(m_advancedRun ? m_advancedRun->step() : 0);
}
