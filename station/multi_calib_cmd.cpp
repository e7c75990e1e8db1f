#include "multi_calib_cmd.h"
#include "ui_multi_calib_cmd.h"

#include "Helpers.h"
#include "LinkState.h"
#include "RunEndSound.h"
#include "StationBoxes.h"
#include "StationCommandIds.h"
#include "StationState.h"

#include <QDateTime>
#include <QDebug>
#include <QMessageBox>
#include <QTimer>

namespace {
const char *const kIsOk = ":/images/is_ok.png";
const char *const kNotOk = ":/images/not_ok.png";
const char *const kNotOkGray = ":/images/not_ok_gray.png";

void setIcon(QLabel *label, const char *path)
{
    label->setPixmap(QPixmap(QString::fromLatin1(path)));
}
} // namespace

multi_calib_cmd::multi_calib_cmd(QWidget *parent)
    : QWidget(parent), ui(new Ui::multi_calib_cmd), staticRetestTimer(new QTimer), allan4hTimer(new QTimer),
      powerPhaseTimer(new QTimer)
{
    ui->setupUi(this);
    m_buttonStyle = ui->pushButton_static_retest->styleSheet();
    ui->multi_pos_add_angle->setPlainText(QStringLiteral("10"));
    ui->multi_pos_static_time->setPlainText(QStringLiteral("80"));
    for (int i = 0; i < 16; ++i) {
        boardLinkIcons[i] = findChild<QLabel *>(QStringLiteral("label_calib_multi_board_alive%1").arg(i + 1));
        boardStateIcons[i] = findChild<QLabel *>(QStringLiteral("label_calib_multi_board_fcode%1").arg(i + 1));
    }
    staticRetestTimer->setInterval(m_tickMs);
    allan4hTimer->setInterval(m_tickMs);
    powerPhaseTimer->setSingleShot(true);
    connect(staticRetestTimer, &QTimer::timeout, this, &multi_calib_cmd::_ackTimeout_static_retest);
    connect(allan4hTimer, &QTimer::timeout, this, &multi_calib_cmd::_ackTimeout_static_retest_4h);
    m_countdown = [] { return uint8_t(10); };
    m_dcLinkOpen = [] { return false; };
    wireButtons();
}

multi_calib_cmd::~multi_calib_cmd()
{
    delete staticRetestTimer;
    delete allan4hTimer;
    delete powerPhaseTimer;
    delete ui;
}

void multi_calib_cmd::setRunTimings(int tickMs, int powerOffDelayMs, int powerOnDelayMs)
{
    m_tickMs = tickMs;
    m_powerOffDelayMs = powerOffDelayMs;
    m_powerOnDelayMs = powerOnDelayMs;
    staticRetestTimer->setInterval(tickMs);
    allan4hTimer->setInterval(tickMs);
}

// Every button gets exactly one connection: whatever the form's wiring by name
// made is dropped first, because two of the slots carry other names than their
// buttons and the rest would otherwise be wired twice.
void multi_calib_cmd::wireButtons()
{
    using Slot = void (multi_calib_cmd::*)();
    const struct {
        QPushButton *button;
        Slot slot;
    } rows[] = {
        {ui->calib_multi_temp_start, &multi_calib_cmd::on_pushButton_calib_multi_temp_start_clicked},
        {ui->calib_multi_temp_stop, &multi_calib_cmd::on_pushButton_calib_multi_temp_stop_clicked},
        {ui->pushButton_turn_table_retest_temp_start, &multi_calib_cmd::on_pushButton_turn_table_retest_temp_start_clicked},
        {ui->pushButton_turn_table_retest_temp_stop, &multi_calib_cmd::on_pushButton_turn_table_retest_temp_stop_clicked},
        {ui->pushButton_turn_table_calib_accel_start, &multi_calib_cmd::on_pushButton_turn_table_calib_accel_start_clicked},
        {ui->pushButton_turn_table_calib_gyro_start, &multi_calib_cmd::on_pushButton_turn_table_calib_gyro_start_clicked},
        {ui->pushButton_turn_table_calib_accel_gyro_start, &multi_calib_cmd::on_pushButton_turn_table_accel_gyro_auto_clicked},
        {ui->pushButton_turn_table_retest_accel_gyro_start,
         &multi_calib_cmd::on_pushButton_turn_table_retest_gyro_acc_start_clicked},
        {ui->pushButton_turn_table_gyro_nonlinearity, &multi_calib_cmd::on_pushButton_turn_table_gyro_nonlinearity_clicked},
        {ui->pushButton_turn_table_retest_gyro_nolinear_start,
         &multi_calib_cmd::on_pushButton_turn_table_retest_gyro_nolinear_start_clicked},
        {ui->pushButton_turn_table_accel_nonlinearity, &multi_calib_cmd::on_pushButton_turn_table_accel_nonlinearity_clicked},
        {ui->pushButton_turn_table_retest_acc_nolinear_start,
         &multi_calib_cmd::on_pushButton_turn_table_retest_acc_nolinear_start_clicked},
        {ui->pushButton_half_click_calib, &multi_calib_cmd::on_pushButton_half_click_calib_clicked},
        {ui->pushButton_half_click_retest, &multi_calib_cmd::on_pushButton_half_click_retest_clicked},
        {ui->pushButton_one_click_rotate, &multi_calib_cmd::on_pushButton_one_click_rotate_clicked},
        {ui->pushButton_tarvolin_reset, &multi_calib_cmd::on_pushButton_tarvolin_reset_clicked},
        {ui->pushButton_allan_imu32, &multi_calib_cmd::on_pushButton_allan_imu32_clicked},
        {ui->pushButton_scale_factor_test, &multi_calib_cmd::on_pushButton_scale_factor_test_clicked},
        {ui->pushButton_one_click_enter_one_imu_mode, &multi_calib_cmd::on_pushButton_one_click_enter_one_imu_mode_clicked},
        {ui->pushButton_reset_calib_flag, &multi_calib_cmd::on_pushButton_reset_calib_flag_clicked},
        {ui->calib_multi_g_calib1, &multi_calib_cmd::on_calib_multi_g_calib1_clicked},
        {ui->calib_multi_g_calib2, &multi_calib_cmd::on_calib_multi_g_calib2_clicked},
        {ui->calib_multi_g_calib3, &multi_calib_cmd::on_calib_multi_g_calib3_clicked},
        {ui->calib_multi_g_calib4, &multi_calib_cmd::on_calib_multi_g_calib4_clicked},
        {ui->pushButton_rotate_side_to_side, &multi_calib_cmd::on_pushButton_rotate_side_to_side_clicked},
        {ui->pushButton_static_retest, &multi_calib_cmd::on_pushButton_static_retest_clicked},
        {ui->pushButton_allan_advanced_4h, &multi_calib_cmd::on_pushButton_allan_advanced_4h_clicked},
        {ui->pushButton_stop_run, &multi_calib_cmd::on_pushButton_stop_run_clicked},
    };
    for (const auto &row : rows) {
        disconnect(row.button, nullptr, this, nullptr);
        connect(row.button, &QPushButton::clicked, this, row.slot);
    }
}

// --- Boxes and broadcasts

bool multi_calib_cmd::confirm(const QString &question, const QString &yesLine, const QString &noLine)
{
    const bool yes = askWarningYesNo(question);
    qDebug().noquote() << (yes ? (yesLine.isEmpty() ? question + QStringLiteral("确认") : yesLine)
                               : (noLine.isEmpty() ? question + QStringLiteral("返回") : noLine));
    return yes;
}

void multi_calib_cmd::refuse(const QString &text)
{
    showWarningOk(text);
}

bool multi_calib_cmd::turntableDataFresh()
{
    if (currentSecs() - double(lastTurntableRxTime) > 5.0) {
        refuse(QStringLiteral("转台串口数据超时5s以上，请重新检查"));
        return false;
    }
    return confirm(QStringLiteral("请确保转台已配平，已使能转动轴！"));
}

// The row of stationCommandIds gives the arguments (30014 carries today's date).
void multi_calib_cmd::broadcast(uint16_t id)
{
    const StationCommandId *row = findStationCommandId(id);
    const uint32_t cm3 = row ? stationCommandCm3(*row, QDate::currentDate()) : 0;
    emit Send_CMD_LONG_SIGNAL_times(id, 0.0f, 0.0f, cm3, 0, 0, 0);
}

// --- Buttons of "常用标定" and "内部测试用"

void multi_calib_cmd::on_pushButton_calib_multi_temp_start_clicked()
{
    if (confirm(QStringLiteral("请确认是温补，而非温度复测！")))
        broadcast(StationCmd::TempCompStart);
}

void multi_calib_cmd::on_pushButton_calib_multi_temp_stop_clicked()
{
    if (confirm(QStringLiteral("请确认是温补结束，而非温度复测结束！")))
        broadcast(StationCmd::TempCompStop);
}

void multi_calib_cmd::on_pushButton_turn_table_retest_temp_start_clicked()
{
    if (confirm(QStringLiteral("请确认是温度复测开始！")))
        broadcast(StationCmd::TempRetestStart);
}

void multi_calib_cmd::on_pushButton_turn_table_retest_temp_stop_clicked()
{
    if (confirm(QStringLiteral("请确认是温度复测结束！")))
        broadcast(StationCmd::TempRetestStop);
}

void multi_calib_cmd::on_pushButton_turn_table_calib_accel_start_clicked()
{
    if (turntableDataFresh())
        emit signal_common_cmd(16);
}

void multi_calib_cmd::on_pushButton_turn_table_calib_gyro_start_clicked()
{
    if (turntableDataFresh())
        emit signal_common_cmd(17);
}

void multi_calib_cmd::on_pushButton_turn_table_accel_gyro_auto_clicked()
{
    if (turntableDataFresh())
        emit signal_common_cmd(6);
}

void multi_calib_cmd::on_pushButton_turn_table_retest_gyro_acc_start_clicked()
{
    if (!confirm(QStringLiteral("请确保转台已配平，已使能转动轴！")))
        return;
    emit signal_log(75, QString());
    broadcast(StationCmd::RetestDate);
    delayMs(100);
    emit signal_common_cmd(7);
}

void multi_calib_cmd::on_pushButton_turn_table_gyro_nonlinearity_clicked()
{
    emit signal_log(75, QString());
    emit signal_common_cmd(8);
}

void multi_calib_cmd::on_pushButton_turn_table_retest_gyro_nolinear_start_clicked()
{
    emit signal_log(75, QString());
    emit signal_common_cmd(9);
}

void multi_calib_cmd::on_pushButton_turn_table_accel_nonlinearity_clicked()
{
    emit signal_log(75, QString());
    emit signal_common_cmd(10);
}

void multi_calib_cmd::on_pushButton_turn_table_retest_acc_nolinear_start_clicked()
{
    emit signal_log(75, QString());
    emit signal_common_cmd(11);
}

void multi_calib_cmd::on_pushButton_half_click_calib_clicked() { emit signal_common_cmd(3); }
void multi_calib_cmd::on_pushButton_half_click_retest_clicked() { emit signal_common_cmd(4); }
void multi_calib_cmd::on_pushButton_one_click_rotate_clicked() { emit signal_common_cmd(1); }
void multi_calib_cmd::on_pushButton_tarvolin_reset_clicked() { broadcast(StationCmd::Reset); }
void multi_calib_cmd::on_pushButton_allan_imu32_clicked() { broadcast(StationCmd::AllanImu32); }
void multi_calib_cmd::on_pushButton_scale_factor_test_clicked() { emit signal_common_cmd(5); }
void multi_calib_cmd::on_pushButton_one_click_enter_one_imu_mode_clicked() { broadcast(StationCmd::SingleImuMode); }
void multi_calib_cmd::on_pushButton_reset_calib_flag_clicked() { broadcast(StationCmd::ClearCalibFlag); }
void multi_calib_cmd::on_calib_multi_g_calib1_clicked() { emit signal_common_cmd(12); }
void multi_calib_cmd::on_calib_multi_g_calib2_clicked() { emit signal_common_cmd(13); }
void multi_calib_cmd::on_calib_multi_g_calib3_clicked() { emit signal_common_cmd(14); }
void multi_calib_cmd::on_calib_multi_g_calib4_clicked() { emit signal_common_cmd(15); }

void multi_calib_cmd::on_pushButton_rotate_side_to_side_clicked()
{
    // Text that is no number gives 0, as the operator would expect of an empty field.
    const float angle = ui->multi_pos_add_angle->toPlainText().toFloat();
    const float staticTime = ui->multi_pos_static_time->toPlainText().toFloat();
    emit signal_send_turn_table_rotate_side_to_side(angle, staticTime);
    QMessageBox::about(nullptr, QStringLiteral("提示"), QStringLiteral("开始多位置对转"));
}

void multi_calib_cmd::on_pushButton_stop_run_clicked()
{
    if (!confirm(QStringLiteral("请确认是否停止当前运行！")))
        return;
    emit signal_stop_run();
    if (m_static)
        abandonStaticRetest(QString());
    if (m_advanced || m_advancedPending)
        abandonAdvancedRun(QString());
}

// --- Allan static retest

void multi_calib_cmd::on_pushButton_static_retest_clicked()
{
    if (m_static)
        return;
    emit addWorkOrderDetailsDalig();
    const uint8_t n = m_countdown();
    if (!confirm(QString::number(n) + QStringLiteral("min后开始发送静态复测命令！"),
                 QStringLiteral("xmin后开始发送静态复测命令确认"), QStringLiteral("xmin后开始发送静态复测命令返回")))
        return;
    ui->pushButton_static_retest->setEnabled(false);
    ui->pushButton_static_retest->setStyleSheet(QStringLiteral("color:grey"));
    qDebug().noquote() << QStringLiteral("开始Allan静止复测");
    m_static = std::make_unique<AllanRun>(AllanRun::Kind::Static, n);
    staticRetestTimer->stop();
    staticRetestTimer->start(m_tickMs);
    emit signal_auto_log_imu(1);
    emit signal_log(75, QStringLiteral("静止计时") + QString::number(n) +
                            QStringLiteral("min 结束后开始发送命令，开一次上位机只能操作一次"));
}

void multi_calib_cmd::emitLines(const AllanRun::Tick &tick)
{
    for (const AllanRun::Line &line : tick.lines)
        emit signal_log(line.label, line.text);
}

void multi_calib_cmd::_ackTimeout_static_retest()
{
    if (!m_static)
        return;
    const AllanRun::Tick tick = m_static->tick(QDateTime::currentDateTime(), imuStatusTable);
    emitLines(tick);
    if (tick.sendCommand) {
        broadcast(StationCmd::AllanStatic);
        qDebug().noquote() << QStringLiteral("发送命令");
    }
    if (tick.finished)
        finishStaticRetest();
    else if (tick.timedOut)
        abandonStaticRetest(QStringLiteral("Allan静止复测超时：两倍计划时间内没有IMU报告结束，已停止"));
}

void multi_calib_cmd::finishStaticRetest()
{
    emit signal_log(74, QStringLiteral("ALlan静止复测结束"));
    staticRetestTimer->stop();
    m_static.reset();
    qDebug().noquote() << QStringLiteral("结束ALlan静止复测");
    expectedCalibFlag = 4870;
    emit exectuePosMethod(2);
    emit signal_auto_log_imu(0);
    RunEndSound sound;
    confirm(QStringLiteral("ALlan静止复测结束,请检查复测标志位是否为4870"), QStringLiteral("ALlan静止复测结束确认"),
            QStringLiteral("ALlan静止复测结束返回"));
}

// A run given up (stopped by the operator, or no end within twice its length)
// leaves the flag alone and frees its button for another try.
void multi_calib_cmd::abandonStaticRetest(const QString &why)
{
    staticRetestTimer->stop();
    m_static.reset();
    ui->pushButton_static_retest->setEnabled(true);
    ui->pushButton_static_retest->setStyleSheet(m_buttonStyle);
    emit signal_auto_log_imu(0);
    emit signal_log(74, why.isEmpty() ? QStringLiteral("Allan静止复测已停止") : why);
    if (!why.isEmpty())
        refuse(why);
}

// --- Advanced four-hour Allan run

void multi_calib_cmd::on_pushButton_allan_advanced_4h_clicked()
{
    if (m_advanced || m_advancedPending)
        return;
    if (recordingActive.load() == 0) {
        refuse(QStringLiteral("请保存原始数据"));
        return;
    }
    if (!m_dcLinkOpen()) {
        refuse(QStringLiteral("未打开电源串口"));
        return;
    }
    qDebug().noquote() << QStringLiteral("高级Allan-4h");
    if (!confirm(QString::number(1) + QStringLiteral("min后断电！断电后开始等待30min"),
                 QStringLiteral("xmin后开始发送静态复测命令确认"), QStringLiteral("xmin后开始发送静态复测命令返回")))
        return;
    ui->pushButton_allan_advanced_4h->setEnabled(false);
    ui->pushButton_allan_advanced_4h->setStyleSheet(QStringLiteral("color:grey"));
    m_advancedPending = true;
    powerPhaseTimer->disconnect();
    connect(powerPhaseTimer, &QTimer::timeout, this, &multi_calib_cmd::DC_POWER_OFF_function_from_allan_4h);
    powerPhaseTimer->start(m_powerOffDelayMs);
}

void multi_calib_cmd::DC_POWER_OFF_function_from_allan_4h()
{
    emit dc_control_cmd(102);
    m_supplyOff = true;
    emit signal_log(74, QStringLiteral("断电，断电后保温30min"));
    powerPhaseTimer->disconnect();
    connect(powerPhaseTimer, &QTimer::timeout, this, &multi_calib_cmd::DC_POWER_ON_function_from_allan_4h);
    powerPhaseTimer->start(m_powerOnDelayMs);
}

void multi_calib_cmd::DC_POWER_ON_function_from_allan_4h()
{
    powerPhaseTimer->disconnect();
    emit dc_control_cmd(101);
    m_supplyOff = false;
    emit signal_log(74, QStringLiteral("上电"));
    qDebug().noquote() << QStringLiteral("开始Allan静止复测");
    m_advancedPending = false;
    m_advanced = std::make_unique<AllanRun>(AllanRun::Kind::Advanced);
    allan4hTimer->stop();
    allan4hTimer->start(m_tickMs);
    emit signal_log(74, QStringLiteral("1分钟后发送，等待calib_status状态改变后自动结束"));
}

void multi_calib_cmd::_ackTimeout_static_retest_4h()
{
    if (!m_advanced)
        return;
    const AllanRun::Tick tick = m_advanced->tick(QDateTime::currentDateTime(), imuStatusTable);
    emitLines(tick);
    if (tick.sendCommand) {
        broadcast(StationCmd::Allan4h);
        qDebug().noquote() << QStringLiteral("发送命令");
    }
    if (tick.finished)
        finishAdvancedRun();
    else if (tick.timedOut)
        abandonAdvancedRun(QStringLiteral("高级Allan静止复测超时：两倍计划时间内没有IMU报告结束，已停止"));
}

void multi_calib_cmd::finishAdvancedRun()
{
    emit signal_log(74, QStringLiteral("ALlan静止复测结束"));
    allan4hTimer->stop();
    m_advanced.reset();
    qDebug().noquote() << QStringLiteral("结束高级ALlan静止复测");
    RunEndSound sound;
    confirm(QStringLiteral("高级ALlan静止复测结束,请检查标志位是否正确"), QStringLiteral("高级ALlan静止复测结束确认"),
            QStringLiteral("高级ALlan静止复测结束返回"));
}

void multi_calib_cmd::abandonAdvancedRun(const QString &why)
{
    // Stopped while the boards are unpowered: give them their supply back.
    const bool supplyOff = m_supplyOff;
    m_supplyOff = false;
    powerPhaseTimer->stop();
    powerPhaseTimer->disconnect();
    allan4hTimer->stop();
    m_advanced.reset();
    m_advancedPending = false;
    if (supplyOff)
        emit dc_control_cmd(101);
    ui->pushButton_allan_advanced_4h->setEnabled(true);
    ui->pushButton_allan_advanced_4h->setStyleSheet(m_buttonStyle);
    emit signal_log(74, why.isEmpty() ? QStringLiteral("高级Allan静止复测已停止") : why);
    if (!why.isEmpty())
        refuse(why);
}

// --- Status icons

void multi_calib_cmd::showTurntableLinkDown()
{
    setIcon(ui->label_calib_multi_board_turn_table1, kNotOk);
    setIcon(ui->label_calib_multi_board_turn_table2, kNotOk);
}

void multi_calib_cmd::rev_log_from_multi_calib(uint8_t label, QString text)
{
    const QStringList parts = text.split(QLatin1Char('_'));
    const QString who = parts.value(0);
    const QString a = parts.value(1);
    if (label == 37) {
        bool isNumber = false;
        const int board = who.toInt(&isNumber);
        if (isNumber && board >= 1 && board <= 16 && who == QString::number(board))
            setIcon(boardLinkIcons[board - 1], kIsOk);
        else if (who == QLatin1String("net"))
            setIcon(ui->label_calib_multi_board_net, kIsOk);
        else if (who == QLatin1String("turntable1"))
            setIcon(ui->label_calib_multi_board_turn_table1, kIsOk);
        else if (who == QLatin1String("hothouse"))
            setIcon(ui->label_calib_multi_board_hot_house, kIsOk);
        else if (who == QLatin1String("turntable2"))
            setIcon(ui->label_calib_multi_board_turn_table2, kIsOk);
        else if (who == QLatin1String("dcpower") && (a == QLatin1String("1") || a == QLatin1String("0")))
            setIcon(ui->label_calib_multi_board_dc_power, a == QLatin1String("1") ? kIsOk : kNotOk);
    } else if (label == 73) {
        bool isNumber = false;
        const int board = who.toInt(&isNumber);
        if (!isNumber || board < 1 || board > 16 || who != QString::number(board))
            return;
        const QString state = parts.value(1);
        setIcon(boardStateIcons[board - 1], state == QLatin1String("unconnected") ? kNotOkGray
                                            : state == QLatin1String("pass")      ? kIsOk
                                                                                  : kNotOk);
    } else if (label == 72) {
        // With a board's number: that board's link was lost, the others stay.
        bool isNumber = false;
        const int board = who.toInt(&isNumber);
        if (isNumber && board >= 1 && board <= 16) {
            setIcon(boardLinkIcons[board - 1], kNotOk);
            return;
        }
        for (int i = 0; i < 16; ++i) {
            setIcon(boardLinkIcons[i], kNotOk);
            setIcon(boardStateIcons[i], kNotOk);
        }
        for (QLabel *icon : {ui->label_calib_multi_board_net, ui->label_calib_multi_board_turn_table1,
                             ui->label_calib_multi_board_hot_house, ui->label_calib_multi_board_turn_table2,
                             ui->label_calib_multi_board_dc_power})
            setIcon(icon, kNotOk);
    }
}
