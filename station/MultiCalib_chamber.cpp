// Station page: the chamber tabs "温箱自动" and "温箱手动", the chamber's
// readings on every chamber tab, the heat-box log and the normal chamber run
// "温补+复测" (its counters and time plan are ChamberRun's; the page owns the
// tick, the widgets and the signals to the chamber and supply workers).
#include "MultiCalib.h"
#include "ui_MultiCalib.h"

#include "AppSettings.h"
#include "Helpers.h"
#include "LinkState.h"
#include "RunEndSound.h"
#include "StationBoxes.h"
#include "StationSettings.h"
#include "StationState.h"
#include "TableView.h"

#include <QDateTime>
#include <QDebug>
#include <QSettings>
#include <QTimer>
#include <cmath>
#include <limits>

namespace {
QString clockText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy_MMdd HH:mm:ss"));
}

QString shown(float x)
{
    return QString::number(double(x), 'g', 6);
}

// A whole number as typed ("-40", "2"); "-40.5" or "" is none.
bool wholeNumber(const QString &text, int &out)
{
    // On failure toInt gives 0, so out is overwritten with 0 as well. A caller that ignores the
    // result goes on with 0, not with the value it had before.
    bool ok = false;
    out = text.trimmed().toInt(&ok, 10);
    return ok;
}

// A settings key with the text assumed when nothing is stored under it. Both are compared and
// saved as text, not as numbers.
struct RunKey {
    const char *key;
    const char *fallback;
};
// The run's form fields against their stored values, in the order compared.
constexpr RunKey kRunKeys[6] = {
    {"main_index/WENXIANG_START_TEMP", "-40"},  {"main_index/WENXIANG_STOP_TEMP", "85"},
    {"main_index/WENXIANG_TEMP_SLOPE", "1"},    {"main_index/WENXIANG_LOOPS", "2"},
    {"main_index/WENXIANG_START_BAOWEN_TIME", "30"}, {"main_index/WENXIANG_STOP_BAOWEN_TIME", "30"},
};
} // namespace

// Sets the form's starting values, locks the reading fields, makes the run's two timers and wires
// the buttons. It has to run before a run is started, because the start uses both timers without
// testing the pointers.
void MultiCalib::init_hot_house_Widget()
{
    ui->textEdit_hothouse_start_temp->setPlainText(QStringLiteral("-40"));
    ui->textEdit_hothouse_stop_temp->setPlainText(QStringLiteral("85"));
    ui->textEdit_hothouse_temp_slope->setPlainText(QStringLiteral("1"));
    ui->textEdit_hothouse_loops_num->setPlainText(QStringLiteral("2"));
    ui->textEdit_hothouse_start_temp_last_times->setPlainText(QStringLiteral("60"));
    ui->textEdit_hothouse_stop_temp_last_times->setPlainText(QStringLiteral("60"));
    // Locked against typing because they hold reported values, and some are read back as data: the
    // run's tick takes the chamber temperature from textEdit_hothouse_current_temperature.
    for (QWidget *w : {static_cast<QWidget *>(ui->textEdit_hothouse_current_temperature),
                       static_cast<QWidget *>(ui->textEdit_hothouse_set_temperature),
                       static_cast<QWidget *>(ui->textEdit_hothouse_temp_slope_rev),
                       static_cast<QWidget *>(ui->textEdit_hothouse_current_loops),
                       static_cast<QWidget *>(ui->textEdit_hothouse_user_temp_target),
                       static_cast<QWidget *>(ui->textEdit_hothouse_current_status),
                       static_cast<QWidget *>(ui->textEdit_hothouse_current_temperature_manual),
                       static_cast<QWidget *>(ui->textEdit_hothouse_set_temperature_manual)})
        w->setEnabled(false);

    // The run's tick. It is made idle here; the start of a run gives it its interval from
    // m_runTimings.
    normalRunTimer = new QTimer(this);
    // Precise, so that the power-off keeps its place among the run's seconds
    // also when a test shortens both.
    normalRunTimer->setTimerType(Qt::PreciseTimer);
    connect(normalRunTimer, &QTimer::timeout, this, &MultiCalib::_ackTimeout_hothouse_ctrl_normal,
            Qt::UniqueConnection);
    // Fires once per run to switch the supply off some time after the start. endNormalRun stops
    // it, so a run that ends early does not send a late power-off.
    m_powerOffShot = new QTimer(this);
    m_powerOffShot->setSingleShot(true);
    m_powerOffShot->setTimerType(Qt::PreciseTimer);
    connect(m_powerOffShot, &QTimer::timeout, this, &MultiCalib::DC_POWER_OFF_function, Qt::UniqueConnection);

    // By signature and unique: the form's own connections by name (those
    // buttons whose names match a slot) are not made twice.
    const auto wire = [this](QObject *button, const char *slot) {
        connect(button, SIGNAL(clicked(bool)), this, slot, Qt::UniqueConnection);
    };
    // The manual tab's buttons share the slots of the automatic tab, so a stop pressed on either
    // tab goes through the same check for a running run.
    wire(ui->pushButton_hothouse_cmd_start_manual, SLOT(on_pushButton_hothouse_cmd_start_clicked()));
    wire(ui->pushButton_hothouse_cmd_stop_manual, SLOT(on_pushButton_hothouse_cmd_stop_clicked()));
    wire(ui->pushButton_hothouse_cmd_stop, SLOT(on_pushButton_hothouse_cmd_stop_clicked()));
    wire(ui->pushButton_hothouse_cmd_set_slope_manual, SLOT(on_pushButton_hothouse_cmd_set_slope_manual_clicked()));
    wire(ui->pushButton_hothouse_cmd_read_slope_manual, SLOT(on_pushButton_hothouse_cmd_read_slope_clicked()));
    wire(ui->pushButton_hothouse_cmd_set_target_temp_manual,
         SLOT(on_pushButton_hothouse_cmd_set_target_temp_clicked()));
    wire(ui->pushButton_hothouse_cmd_read_target_temp_manual,
         SLOT(on_pushButton_hothouse_cmd_read_target_temp_clicked()));
    wire(ui->pushButton_hothouse_cmd_auto_include_dc_control,
         SLOT(on_pushButton_hothouse_cmd_auto_include_dc_control_clicked()));
}

void MultiCalib::setChamberRunTimings(const ChamberRunTimings &timings)
{
    // The tick interval and the power-off delay are read when a run starts, so a change reaches
    // the next run. The silence limit is read on each tick and takes effect at once.
    m_runTimings = timings;
}

bool MultiCalib::chamberRunActive() const
{
    // Raised when a run starts and lowered by endNormalRun or chamberRunEnd. The manual stop, the
    // start and the tick all decide by this flag.
    return normalRunTimerRunning;
}

QString MultiCalib::heatBoxLogFileName() const
{
    return heatBoxLogFile.fileName();
}

// --- Manual controls

void MultiCalib::on_pushButton_hothouse_cmd_start_clicked()
{
    // 1 starts the chamber and 0 stops it. The start of a normal run calls this slot too, so
    // anything added here also happens there.
    emit hothouse_generate_start_stop_cmd(1);
}

void MultiCalib::on_pushButton_hothouse_cmd_stop_clicked()
{
    // During a run a stop also ends the run, hence the question. A "no" returns before anything is
    // changed and the run goes on.
    if (normalRunTimerRunning) {
        if (!askWarningYesNo(QStringLiteral("温补+复测正在运行，是否停止运行并关闭温箱？")))
            return;
        // The run ends before the stop command goes out, so no later tick can send a new target or
        // slope to a chamber that was just stopped. A power-off still pending is cancelled with
        // it, which is why the closing box adds the supply's state.
        endNormalRun();
        emit hothouse_generate_start_stop_cmd(0);
        ui->textEdit_hothouse_current_status->setPlainText(QStringLiteral("停止"));
        qDebug() << "温补+复测被操作员停止";
        showWarningOk(QStringLiteral("温补+复测已停止，温箱已关闭。") + supplyStateText());
        return;
    }
    emit hothouse_generate_start_stop_cmd(0);
}

void MultiCalib::on_pushButton_hothouse_cmd_set_target_temp_clicked()
{
    bool ok = false;
    const float value = ui->textEdit_hothouse_set_temperature_by_user_manual->toPlainText().trimmed().toFloat(&ok);
    // toFloat accepts "nan" and "inf", and a comparison with NaN is false, so isfinite is needed
    // beside the limit. The limit keeps the value well inside int16_t.
    if (!ok || !std::isfinite(value) || std::fabs(value) > 3276.0f) {
        showWarningOk(QStringLiteral("温度手动设定值不是有效的数字"));
        return;
    }
    // The cast cuts the fraction off towards zero: "25.7" sends 25 and "-10.5" sends -10.
    emit hothouse_set_target_temp(int16_t(value));
}

void MultiCalib::on_pushButton_hothouse_cmd_read_target_temp_clicked()
{
    ui->textEdit_hothouse_set_temperature_by_user_manual->clear();
    emit hothouse_read_target_temp();
}

void MultiCalib::on_pushButton_hothouse_cmd_set_slope_manual_clicked()
{
    bool ok = false;
    const float value = ui->textEdit_hothouse_temperature_slope_manual->toPlainText().trimmed().toFloat(&ok);
    // Written as !(value >= 0) so that NaN is refused together with negative numbers. The upper
    // bound keeps the cast to uint8_t in range: 255.9 is accepted and sent as 255, while 256 is
    // refused.
    if (!ok || !(value >= 0.0f) || value >= 256.0f) {
        showWarningOk(QStringLiteral("温度斜率不是0到255之间的数字"));
        return;
    }
    emit hothouse_cmd_set_slope(uint8_t(value));
}

void MultiCalib::on_pushButton_hothouse_cmd_read_slope_clicked()
{
    // Emptied first because show_slope_value writes the reported slope into this same field; a
    // number that appears afterwards is the reply and not the old entry.
    ui->textEdit_hothouse_temperature_slope_manual->clear();
    emit hothouse_cmd_read_slope();
}

// --- Readings

void MultiCalib::show_heat_value(float x)
{
    // Restarts the silence clock. The tick compares its age with silenceLimitMs, so each reading
    // that arrives here postpones the moment the chamber counts as silent.
    m_lastReading.restart();
    const QString text = shown(x);
    ui->textEdit_hothouse_current_temperature_advanced->setPlainText(text);
    // More than display: the tick reads this field back for the run's temperature and for the log,
    // so the run works with the same rounded value the operator sees.
    ui->textEdit_hothouse_current_temperature->setPlainText(text);
    ui->textEdit_hothouse_current_temperature_manual->setPlainText(text);
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = QStringLiteral("更新时间：") + clockText(now);
    ui->label_wenxiang_manual_current_time->setText(stamp);
    ui->label_wenxiang_auto_current_time->setText(stamp);
    ui->label_turn_table_current_time_auto_advanced->setText(clockText(now));
    // True from the first run's create_hot_house_logfile on. endNormalRun and chamberRunEnd leave
    // it set, so the end of a run does not by itself stop the logging of readings.
    if (heatBoxLogOpen)
        heatBoxLogFile.writeReading(now, x, ui->textEdit_hothouse_set_temperature_advanced->toPlainText(),
                                    imuStatusTable);
}

void MultiCalib::show_set_heat_value(float v)
{
    const QString text = shown(v);
    ui->textEdit_hothouse_set_temperature->setPlainText(text);
    ui->textEdit_hothouse_set_temperature_manual->setPlainText(text);
    // show_heat_value logs the set temperature from this field, so it must be kept up to date with
    // the other two.
    ui->textEdit_hothouse_set_temperature_advanced->setPlainText(text);
}

void MultiCalib::show_slope_value(float x)
{
    ui->textEdit_hothouse_set_slope_advanced->clear();
    const QString text = shown(x);
    ui->textEdit_hothouse_temp_slope_rev->setPlainText(text);
    ui->textEdit_hothouse_temperature_slope_manual->setPlainText(text);
    ui->textEdit_hothouse_set_slope_advanced->setPlainText(text);
}

void MultiCalib::log_heatBox(QString str)
{
    // The box gets the line with a time stamp, the debug output gets it without one.
    ui->textEdit_turn_table_status_advanced->append(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + str);
    qDebug().noquote() << str;
}

void MultiCalib::create_hot_house_logfile()
{
    heatBoxLogOpen = true;
    const QDateTime now = QDateTime::currentDateTime();
    ui->label_wenxiang_start_time->setText(QStringLiteral("开始时间：") + clockText(now));
    // A file that cannot be opened leads to a warning and nothing more. The caller gets no result,
    // and a run that has just started continues.
    if (!heatBoxLogFile.open(m_logFolder, now))
        showWarningNotice(this, QStringLiteral("温箱日志文件无法打开，温度记录不会写入文件：") +
                                    HeatBoxLog::folderFor(m_logFolder, now));
}

// --- The normal run

// Form values as the run takes them; false (with a box) when one is not a
// whole number in its range.
bool MultiCalib::readChamberRunForm(ChamberRunParams &p, int &slope)
{
    // One row per form field: the widget, its name in the message, the inclusive limits and where
    // the number goes. A new field needs a new row and no further code.
    struct Field {
        QTextEdit *edit;
        const char *caption;
        int low, high;
        int *out;
    };
    const Field fields[] = {
        {ui->textEdit_hothouse_start_temp, "起始温度", -100, 200, &p.startTemp},
        {ui->textEdit_hothouse_stop_temp, "停止温度", -100, 200, &p.stopTemp},
        {ui->textEdit_hothouse_temp_slope, "温度斜率", 1, 255, &slope},
        {ui->textEdit_hothouse_loops_num, "循环次数", 1, 1000, &p.loops},
        {ui->textEdit_hothouse_start_temp_last_times, "达到起始温度后停留时间", 0, 100000, &p.startSoakMin},
        {ui->textEdit_hothouse_stop_temp_last_times, "达到停止温度后停留时间", 0, 100000, &p.stopSoakMin},
    };
    // Checks in table order and stops at the first bad field. "2.5" or "0" as loop count gives
    // "循环次数必须是1到1000之间的整数". Values accepted before that are already written to p and slope, so the
    // caller must drop both when the result is false.
    for (const Field &f : fields) {
        int v = 0;
        if (!wholeNumber(f.edit->toPlainText(), v) || v < f.low || v > f.high) {
            showWarningOk(QStringLiteral("%1必须是%2到%3之间的整数").arg(QString::fromUtf8(f.caption)).arg(f.low).arg(f.high));
            return false;
        }
        *f.out = v;
    }
    // Equal temperatures are refused too: 25 and 25 fail, -40 and 85 pass.
    if (p.stopTemp <= p.startTemp) {
        showWarningOk(QStringLiteral("停止温度必须高于起始温度"));
        return false;
    }
    return true;
}

// Runs through the checks and questions first and sends the chamber and the supply their first
// commands after the last "yes". A new check therefore belongs above that last question, where
// returning leaves nothing to undo on either device.
void MultiCalib::on_pushButton_hothouse_cmd_auto_include_dc_control_clicked()
{
    // A second start would replace the ChamberRun the timer is working with and lose its counters.
    if (normalRunTimerRunning) {
        showWarningOk(QStringLiteral("温箱自动运行中，不能再次启动；请先关闭温箱停止当前运行"));
        return;
    }
    // Both kinds of run give commands to the same chamber, so they must not overlap.
    if (advancedRunBusy()) {
        showWarningOk(QStringLiteral("带温箱转台的自动运行中，不能启动温补+复测"));
        return;
    }
    ChamberRunParams params;
    int slope = 1;
    if (!readChamberRunForm(params, slope))
        return;
    // In dual-computer mode the readings may come from the other computer. The local chamber port
    // may then stay closed, provided the peer has been heard.
    const bool peerFeeds = dualComputerMode.load() && peerLinkHeard;
    if (!hothouseConnectedFlag.load() && !peerFeeds) {
        showWarningOk(QStringLiteral("未打开温箱串口"));
        return;
    }
    if (pageTurnTableType == 2 && !addWorkOrderDetailsDalig())
        return;
    const bool go = askWarningYesNo(QStringLiteral("是否开始运行自动温补+复测脚本？"));
    qDebug() << (go ? "是否开始运行自动温补+复测脚本？确认" : "是否开始运行自动温补+复测脚本？返回");
    if (!go)
        return;
    qDebug() << "温补+复测脚本+带电源控制";
    qDebug() << "开始温度:" << ui->textEdit_hothouse_start_temp->toPlainText();
    qDebug() << "结束温度:" << ui->textEdit_hothouse_stop_temp->toPlainText();
    qDebug() << "开始温度保温时间:" << ui->textEdit_hothouse_start_temp_last_times->toPlainText();
    qDebug() << "结束温度保温时间:" << ui->textEdit_hothouse_stop_temp_last_times->toPlainText();
    emit signal_auto_log_imu(1);

    // Must have the same order as kRunKeys, because index k pairs a field with its key in both
    // loops below.
    const QTextEdit *form[6] = {ui->textEdit_hothouse_start_temp, ui->textEdit_hothouse_stop_temp,
                                ui->textEdit_hothouse_temp_slope, ui->textEdit_hothouse_loops_num,
                                ui->textEdit_hothouse_start_temp_last_times,
                                ui->textEdit_hothouse_stop_temp_last_times};
    QSettings *s = appSettings();
    bool differs = false;
    // Compares text, not numbers, and stops at the first difference. With "85" stored, an entry of
    // "085" is the same number for the run but counts as changed here.
    for (int k = 0; k < 6 && !differs; ++k)
        differs = s->value(QLatin1String(kRunKeys[k].key), QLatin1String(kRunKeys[k].fallback)).toString() !=
                  form[k]->toPlainText();
    // Without administrator mode changed values are used for this run and not stored. After a
    // "yes" all six are written, also those that did not differ.
    if (differs && adminMode) {
        if (askWarningYesNo(QStringLiteral("温补标定参数改变，是否保存？"))) {
            for (int k = 0; k < 6; ++k)
                s->setValue(QLatin1String(kRunKeys[k].key), form[k]->toPlainText());
            showWarningOk(QStringLiteral("温补标定参数已保存"));
        } else {
            showWarningOk(QStringLiteral("温补标定参数不需要保存"));
        }
    }
    s->sync();

    // Results of an earlier run must not be taken for those of the new one.
    for (QLabel *l : {ui->label_result_ng_position, ui->label_result_total_num, ui->label_result_ok_num,
                      ui->label_result_ng_num, ui->label_result_ok_percent})
        l->setText(QStringLiteral("N/A"));
    check_total_imu_num_alive();

    for (int b = 0; b < 16; ++b) {
        // A board whose port is closed takes no part in the check, so a partly equipped station
        // can still start.
        if (!portConnectedFlag[size_t(b)].load())
            continue;
        const ImuStatusTable::Board row = imuStatusTable.board(b);
        const ShieldRow shielded = m_shieldGrid->shieldedImus(b);
        for (int i = 0; i < 16; ++i) {
            // A time stamp of 0 counts as no data from this position. It blocks the start if the
            // board is alive and the position is not shielded. Indices start at 0 and the message
            // at 1: b = 2 and i = 4 is reported as "底板3 IMU5".
            if (row.imu[i].time_ms == 0 && boardAlive[size_t(b)] && !shielded[size_t(i)]) {
                showInformationOk(QStringLiteral("提示"),
                                  QStringLiteral("底板%1 IMU%2未安装好，请重新安装，或者屏蔽掉").arg(b + 1).arg(i + 1));
                return;
            }
        }
    }
    if (!dcPowerConnectedFlag.load()) {
        showWarningOk(QStringLiteral("未打开电源串口"));
        return;
    }
    const DcSetpointFrame frame = dcSetpointFrame.read();
    // These two bytes hold the set voltage, and both being 0 means none was set. The frame is the
    // shared one that the manual supply button also fills.
    if (frame.bytes[7] == 0 && frame.bytes[8] == 0) {
        showWarningOk(QStringLiteral("电源设定电压为0，请先设定电源电压"));
        return;
    }
    if (!askWarningYesNo(QStringLiteral("开始1min后会关闭电源")))
        return;

    // Emptied so that the set temperature and slope shown, and written to the log on each tick,
    // are ones reported since this start.
    ui->textEdit_hothouse_set_temperature->clear();
    ui->textEdit_hothouse_temp_slope_rev->clear();
    // Must come before the ChamberRun is made, because it fills the m_chamberPlan handed to the
    // constructor.
    calc_total_run_time_fun();
    m_chamberRun = std::make_unique<ChamberRun>(params, m_chamberPlan);
    on_pushButton_hothouse_cmd_start_clicked();
    ui->textEdit_hothouse_current_status->clear();
    // Silence is counted from the start of the run; the age of a reading from before must not make
    // the first tick give up.
    m_lastReading.restart();
    normalRunTimer->start(m_runTimings.tickMs);
    // The tick does nothing while this is false, so timer and flag belong together.
    normalRunTimerRunning = true;
    create_hot_house_logfile();
    sendDcCode(103);
    // Code 103 goes out now, and DC_POWER_OFF_function follows with 102 after this delay. The
    // question above names the delay in fixed text, while the real value comes from m_runTimings.
    m_powerOffShot->start(m_runTimings.powerOffDelayMs);
    ui->label_wenxiang_current_run_time->setText(hoursMinutesText(m_chamberPlan.totalEstimate));
    qDebug().noquote() << QStringLiteral("温补复测总运行时间") << hoursMinutesText(m_chamberPlan.totalEstimate);
    // Goes from 0 here to 129 in chamberRunEnd, so a run that is stopped or fails stays at 0.
    expectedCalibFlag = 0;
}

// Reads the form again without checking ranges or results, and text that is no whole number counts
// as 0. The start calls it after readChamberRunForm has accepted the same fields.
void MultiCalib::calc_total_run_time_fun()
{
    ChamberRunParams p;
    wholeNumber(ui->textEdit_hothouse_start_temp->toPlainText(), p.startTemp);
    wholeNumber(ui->textEdit_hothouse_stop_temp->toPlainText(), p.stopTemp);
    wholeNumber(ui->textEdit_hothouse_loops_num->toPlainText(), p.loops);
    wholeNumber(ui->textEdit_hothouse_start_temp_last_times->toPlainText(), p.startSoakMin);
    wholeNumber(ui->textEdit_hothouse_stop_temp_last_times->toPlainText(), p.stopSoakMin);
    m_chamberPlan = ChamberTimePlan::make(p, ui->textEdit_hothouse_current_temperature->toPlainText(),
                                          ui->textEdit_hothouse_temp_slope->toPlainText().toFloat(),
                                          chamberCoolingRate.load());
}

// Gives 1 or 0 for "all live IMUs are past the stop temperature". The stop temperature is read
// from the form at the moment of the call, not from the parameters fixed at the start.
uint8_t MultiCalib::judge_imu_alive_and_reached_calib_temprature()
{
    std::array<bool, 16> linked{};
    for (int b = 0; b < 16; ++b)
        linked[size_t(b)] = portConnectedFlag[size_t(b)].load() != 0;
    return allLiveImusPastStop(imuStatusTable, linked, ui->textEdit_hothouse_stop_temp->toPlainText().toFloat(),
                               peerLinkHeard)
               ? 1
               : 0;
}

void MultiCalib::DC_POWER_OFF_function()
{
    qDebug() << "DC_POWER_OFF_function";
    sendDcCode(102);
}

// Codes for the supply pass through here so that m_dcOutput follows them. A new code that switches
// the output must be added to the switch, or supplyStateText will tell the operator the wrong
// state.
void MultiCalib::sendDcCode(uint16_t code)
{
    switch (code) {
    // Books what was commanded, not what the supply confirmed. In a normal run 103 leaves the
    // value alone, 102 sets it to 0 and the closing 65530 sets it to 1.
    case 101: case 56001: case 58001: case 65530: m_dcOutput = 1; break;
    case 102: case 56003: m_dcOutput = 0; break;
    default: break;
    }
    std::array<std::array<bool, 16>, 16> shielded{};
    // The shields are read at the moment of sending, so the confirm set matches the grid as it is
    // now and not as it was when the run began.
    for (int b = 0; b < 16; ++b)
        shielded[size_t(b)] = m_shieldGrid->shieldedImus(b);
    emit dc_control_cmd(code);
    emit dc_control_cmd_for(code, DcConfirmSet::of(boardAlive, shielded));
}

QString MultiCalib::supplyStateText() const
{
    switch (m_dcOutput) {
    case 1: return QStringLiteral("电源命令执行完后电源输出为开启，请注意断电。");
    case 0: return QStringLiteral("电源命令执行完后电源输出为关闭。");
    // Reached when no code that switches the output has been booked yet.
    default: return QStringLiteral("电源输出状态未知，请检查电源。");
    }
}

// The common end for an operator's stop and a failed run. It sends nothing to the chamber or the
// supply; the callers do that afterwards, each in its own way.
void MultiCalib::endNormalRun()
{
    normalRunTimer->stop();
    normalRunTimerRunning = false;
    m_powerOffShot->stop();
    emit signal_auto_log_imu(0);
}

void MultiCalib::_ackTimeout_hothouse_ctrl_normal()
{
    // The ChamberRun object is kept after its run has ended, so the pointer alone does not tell
    // whether a run is active.
    if (!m_chamberRun || !normalRunTimerRunning)
        return;
    ChamberRun &run = *m_chamberRun;
    run.advance();
    const QDateTime now = QDateTime::currentDateTime();
    // This text replaces reported values on a station in this mode, and it goes into the log's
    // columns too, because writeTick reads the fields.
    if (dualComputerMode.load()) {
        ui->textEdit_hothouse_set_temperature->setPlainText(QStringLiteral("温箱从机模式"));
        ui->textEdit_hothouse_temp_slope_rev->setPlainText(QStringLiteral("温箱从机模式"));
    }
    ui->label_wenxiang_current_run_time->setText(run.runTimeText());
    ui->label_wenxiang_left_run_time->setText(run.leftTimeText());
    ui->textEdit_hothouse_current_loops->setPlainText(run.loopText());
    // Reads the fields back from the page, so it has to follow the updates above; otherwise the
    // row would carry the loop of the previous tick.
    if (heatBoxLogOpen)
        heatBoxLogFile.writeTick(now, run.elapsedEstimate(), ui->textEdit_hothouse_current_temperature->toPlainText(),
                                 ui->textEdit_hothouse_set_temperature->toPlainText(),
                                 ui->textEdit_hothouse_temp_slope_rev->toPlainText(),
                                 ChamberRun::loopNumberOf(ui->textEdit_hothouse_current_loops->toPlainText()),
                                 ui->textEdit_hothouse_user_temp_target->toPlainText(), imuStatusTable);

    ChamberRun::Inputs in;
    in.temperature = ui->textEdit_hothouse_current_temperature->toPlainText().toFloat();
    // Taken from the form on each tick, unlike the temperatures, loops and soak times, which were
    // handed over when the run was made.
    in.slope = ui->textEdit_hothouse_temp_slope->toPlainText().toInt();
    in.tempCycling = tempCyclingMode.load() != 0;
    // An age equal to the limit already counts as silent: with a limit of 60000, 60000 ms is
    // silent and 59999 ms is not. A clock that was never started reports no silence.
    in.chamberSilent = m_lastReading.isValid() && m_lastReading.elapsed() >= m_runTimings.silenceLimitMs;
    // Passed as a function so that the IMU table is gone through when the run asks for it and not
    // on every tick.
    in.allImusPastStop = [this] { return judge_imu_alive_and_reached_calib_temprature() == 1; };
    const QVector<ChamberRun::Action> actions = run.steps(in);
    // The order of the actions is the order of the commands. Finished and Failed return at once,
    // so actions behind them in the list are dropped.
    for (const ChamberRun::Action &a : actions) {
        using K = ChamberRun::Action::Kind;
        switch (a.kind) {
        case K::SetSlope: emit hothouse_cmd_set_slope(uint8_t(a.value)); break;
        case K::SetTarget: emit hothouse_set_target_temp(int16_t(a.value)); break;
        case K::DcCode: sendDcCode(uint16_t(a.value)); break;
        case K::ClearTables: clear_calib_multi_table(); break;
        case K::Status: ui->textEdit_hothouse_current_status->setPlainText(a.text); break;
        case K::TargetField: ui->textEdit_hothouse_user_temp_target->setPlainText(QString::number(a.value)); break;
        case K::Debug: qDebug().noquote() << a.text; break;
        case K::Finished: chamberRunEnd(); return;
        case K::Failed: chamberRunFailed(a.text); return;
        }
    }
}

// The regular end of a run. The timer and the flag go first, because the steps below show a
// question and may call the stop slot.
void MultiCalib::chamberRunEnd()
{
    normalRunTimer->stop();
    normalRunTimerRunning = false;
    ui->textEdit_hothouse_current_status->setPlainText(QStringLiteral("停止"));
    qDebug() << "保温：25停止";
    // Lives until the method returns, and so through the closing question.
    RunEndSound sound;
    expectedCalibFlag = 129;
    showSummaryLayout();
    emit signal_auto_log_imu(0);
    appSettings()->sync();
    uploadResultToMes(0);
    sendDcCode(65530);
    // The flag is already down, so the stop slot sends 0 without asking a second time. After a
    // "no" this method sends the chamber no stop command.
    if (askWarningYesNo(QStringLiteral("温补标定复测完成，请检查复测标志位是否为129")))
        on_pushButton_hothouse_cmd_stop_clicked();
}

// A run that gave up: no flag, no report; the chamber goes back to 25 °C.
void MultiCalib::chamberRunFailed(const QString &why)
{
    // The run ends first, so no later tick can replace the room-temperature target sent below.
    endNormalRun();
    ui->textEdit_hothouse_current_status->setPlainText(QStringLiteral("停止"));
    ui->textEdit_hothouse_user_temp_target->setPlainText(QString::number(kChamberRoomTemperature));
    // Sets a new target and sends no stop command, so the chamber itself is left on.
    emit hothouse_set_target_temp(int16_t(kChamberRoomTemperature));
    appendStatusLine(why);
    showWarningOk(why + QStringLiteral("。温箱设定为25℃。") + supplyStateText());
}
