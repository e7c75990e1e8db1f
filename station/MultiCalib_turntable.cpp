// Station page: the turntable worker, the command page, the turntable scripts'
// step labels turned into broadcasts to every board, the turntable status
// display and the ends of runs.
#include "MultiCalib.h"
#include "ui_MultiCalib.h"

#include "Helpers.h"
#include "LabelBroadcast.h"
#include "RunEndSound.h"
#include "Settings.h"
#include "StationBoxes.h"
#include "StationCommandIds.h"
#include "StationSettings.h"
#include "StationState.h"
#include "CommonCmdCodes.h"
#include "WorkerThread_turn_table.h"
#include "multi_calib_cmd.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>

#include <utility>

namespace {
// The chamber's target when a full-temperature run ends (°C).
constexpr int16_t kRoomTemperature = 25;

QString stamped(const QString &text)
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + text;
}

// Script codes whose run end leaves the calibration flag 774 in every IMU:
// the codes that run a calibration or retest script. Code 1 only rotates,
// code 5 is the scale-factor test, and unknown codes run nothing.
bool codeLeavesCalibFlag(uint8_t code)
{
    switch (code) {
    case 2: case 3: case 4: case 6: case 7: case 8: case 9: case 10: case 11: case 16: case 17:
        return true;
    default:
        return false;
    }
}

// A code that ends without its run end (stopped, or failed by its
// turntable): the one-click run may be started again after its code 2.
void codeEndedWithoutRunEnd(Ui::MultiCalib *ui, uint8_t code)
{
    if (code != commonCmdCodes::FactoryCalib)
        return;
    QPushButton *button = ui->pushButton_one_click_calib;
    if (button->isEnabled())
        return;
    button->setEnabled(true);
    button->setStyleSheet(button->property("styleBeforeRun").toString());
}
} // namespace

void MultiCalib::setUpTurntableSide()
{
    m_cmdPage = std::make_unique<multi_calib_cmd>();
    multi_calib_cmd *page = m_cmdPage.get();
    const auto unique = Qt::UniqueConnection;
    connect(page, &multi_calib_cmd::signal_common_cmd, this, &MultiCalib::relay_common_cmd, unique);
    connect(page, &multi_calib_cmd::Send_CMD_LONG_SIGNAL_times, this, &MultiCalib::Send_CMD_LONG_SIGNAL_times, unique);
    connect(page, &multi_calib_cmd::signal_send_turn_table_rotate_side_to_side, this,
            &MultiCalib::signal_send_turn_table_rotate_side_to_side, unique);
    connect(page, &multi_calib_cmd::dc_control_cmd, this, &MultiCalib::relayDcCommand, unique);
    connect(page, &multi_calib_cmd::signal_log, this, &MultiCalib::rev_log_from_worker, unique);
    connect(page, &multi_calib_cmd::signal_auto_log_imu, this, &MultiCalib::signal_auto_log_imu, unique);
    connect(page, &multi_calib_cmd::addWorkOrderDetailsDalig, this, &MultiCalib::addWorkOrderDetailsDalig, unique);
    connect(page, &multi_calib_cmd::signal_stop_run, this, &MultiCalib::stopTurntableRun, unique);
    connect(this, &MultiCalib::signal_log_from_multi_calib, page, &multi_calib_cmd::rev_log_from_multi_calib, unique);
    connect(this, &MultiCalib::signal_log, page, &multi_calib_cmd::rev_log_from_multi_calib, unique);
    page->setCountdownSource([] { return staticRetestCountdown.load(); });
    page->setDcLinkSource([] { return dcPowerConnectedFlag.load() != 0; });
}

void MultiCalib::on_pushButton_show_cmd_page_clicked()
{
    m_cmdPage->show();
    m_cmdPage->raise();
}

WorkerThread_turn_table *MultiCalib::startTurnTableWorker(const QString &portName, const QString &portName2)
{
    const auto unique = Qt::UniqueConnection;
    // Codes sent to an earlier worker, or to none, end nowhere.
    m_runningCodes.clear();
    return createTurnTableWorker(
        pageTurnTableType, portName, portName2, [this, unique](WorkerThread_turn_table *t) {
            // A lost or unopened link shows on the command page at once.
            connect(t, &WorkerThread_turn_table::signal_connectIsSuccess, this, [this](bool open) {
                if (!open)
                    m_cmdPage->showTurntableLinkDown();
            });
            connect(t, &WorkerThread_turn_table::signal_connectIsSuccess, this,
                    &MultiCalib::connectIsOk_Worker_turn_table, unique);
            connect(t, &WorkerThread_turn_table::signal_log, this, &MultiCalib::rev_log_from_worker, unique);
            connect(t, &WorkerThread_turn_table::signal_send_zhuantai_status, this,
                    &MultiCalib::rev_signal_send_zhuantai_status, unique);
            connect(this, &MultiCalib::signal_closePort_Worker_turn_table, t, &WorkerThread_turn_table::closePort,
                    unique);
            connect(this, &MultiCalib::signal_common_cmd, t, &WorkerThread_turn_table::rev_common_cmd, unique);
            connect(this, &MultiCalib::signal_send_turn_table_cmd_general, t,
                    &WorkerThread_turn_table::on_send_turn_table_cmd_general, unique);
            connect(this, &MultiCalib::signal_send_turn_table_rotate_side_to_side, t,
                    &WorkerThread_turn_table::on_clicked_turn_table_12pos, unique);
            connect(this, &MultiCalib::signal_turnTable_constant_heat_rotate, t,
                    &WorkerThread_turn_table::turn_table_constant_heat_rotate, unique);
            connect(this, &MultiCalib::signal_turn_table_reset_rotated_times, t,
                    &WorkerThread_turn_table::turn_table_reset_rotated_times, unique);
        });
}

// A running script holds the worker's thread, so queued requests (close,
// teardown) wait behind it: the stop request goes to the worker directly. It
// ends the running code and every code sent before it, none with a run end.
void MultiCalib::stopTurntableRun()
{
    if (worker_turn_table)
        worker_turn_table->requestStop();
    const QList<uint8_t> stopped = std::exchange(m_runningCodes, {});
    for (uint8_t code : stopped)
        codeEndedWithoutRunEnd(ui, code);
}

void MultiCalib::relay_common_cmd(uint8_t code)
{
    m_lastCommonCode = code;
    if (commonCmdHasRunEnd(code))
        m_runningCodes.append(code);
    emit signal_common_cmd(code);
}

// The one relay of the command page's supply codes (the Allan runs' 102 and
// 101) to the supply worker.
void MultiCalib::relayDcCommand(uint16_t code)
{
    sendDcCode(code);
}

void MultiCalib::appendStatusLine(const QString &text)
{
    ui->textEdit_turn_table_status_auto->append(stamped(text));
    ui->textEdit_turn_table_status_advanced->append(stamped(text));
    qDebug().noquote() << text;
}

// --- Labels the page acts on besides the link labels

void MultiCalib::actOnRunLabel(uint8_t label, const QString &str)
{
    const QVector<StationBroadcast> broadcasts = labelBroadcasts(label, QDate::currentDate());
    if (!broadcasts.isEmpty()) {
        if (label == 46)
            qDebug().noquote() << QStringLiteral("当前标定加表的时间") << broadcasts.first().cm3;
        for (const StationBroadcast &b : broadcasts) {
            if (b.waitBeforeMs > 0)
                delayMs(b.waitBeforeMs);
            emit Send_CMD_LONG_SIGNAL_times(b.id, 0.0f, 0.0f, b.cm3, 0, 0, 0);
        }
        return;
    }
    switch (label) {
    case 38:
        ui->textEdit_turn_table_status_advanced->append(stamped(str));
        qDebug().noquote() << str;
        break;
    case 39:
        QTimer::singleShot(0, this, &MultiCalib::heat_box_end);
        ui->textEdit_turn_table_status_advanced->append(QStringLiteral("降温到常温，30min后结束"));
        emit hothouse_set_target_temp(kRoomTemperature);
        break;
    case 59: {
        // The oldest code still running failed: it has no run end to come.
        if (str == QString::fromUtf8(commonCmdCodes::trackingFailureText) && !m_runningCodes.isEmpty())
            codeEndedWithoutRunEnd(ui, m_runningCodes.takeFirst());
        showInformationOk(QStringLiteral("提示"), str);
        break;
    }
    case 62:
        turntableRunEnd();
        break;
    case 74:
        appendStatusLine(str);
        break;
    case 75:
        ui->textEdit_turn_table_status_auto->setPlainText(stamped(str));
        ui->textEdit_turn_table_status_advanced->setPlainText(stamped(str));
        break;
    case 79:
    case 83:
        ui->label_turn_table_current_run_time->setText(str);
        break;
    case 80:
        ui->label_turn_table_left_run_time->setText(str);
        break;
    case 81:
        ui->label_turn_table_current_time_auto->setText(str);
        break;
    case 84:
        ui->label_turn_table_left_run_time->setText(str);
        ui->label_turn_table_left_run_time_advanced->setText(str);
        break;
    case 85:
        ui->label_replay_percentage->setText(str);
        break;
    case 102:
        ui->textEdit_hothouse_set_temperature_by_user_manual->setPlainText(str);
        break;
    default:
        break;
    }
}

// Label 62, the end of the oldest code still running. A run that calibrated
// leaves 774 in every IMU and is reported; a run that only rotated or
// measured the scale factor sounds its end only.
void MultiCalib::turntableRunEnd()
{
    RunEndSound sound;
    const bool calibrated = !m_runningCodes.isEmpty() && codeLeavesCalibFlag(m_runningCodes.takeFirst());
    if (calibrated) {
        expectedCalibFlag = 774;
        showSummaryLayout();
    }
    emit signal_auto_log_imu(0);
    if (calibrated)
        uploadResultToMes(1);
    askWarningYesNo(QStringLiteral("转台标定完成，请检查校准标志位"));
}

void MultiCalib::heat_box_end()
{
    expectedCalibFlag = 16383;
    showSummaryLayout();
    RunEndSound sound;
    qDebug().noquote() << (askWarningYesNo(QStringLiteral("全温标定复测结束,请检查复测标志位是否为16383"))
                               ? QStringLiteral("全温标定复测结束确认")
                               : QStringLiteral("全温标定复测结束返回"));
}

void MultiCalib::on_pushButton_calib_multi_acc_calib_start_clicked()
{
    actOnRunLabel(46, QString());
}

void MultiCalib::on_pushButton_calib_multi_gyro_calib_start_clicked()
{
    emit Send_CMD_LONG_SIGNAL_times(StationCmd::GyroCalib, 0.0f, 0.0f, 0, 0, 0, 0);
}

void MultiCalib::on_pushButton_one_click_calib_clicked()
{
    if (pageTurnTableType == 2 && !addWorkOrderDetailsDalig())
        return;
    ui->pushButton_one_click_calib->setEnabled(false);
    ui->pushButton_one_click_calib->setProperty("styleBeforeRun", ui->pushButton_one_click_calib->styleSheet());
    ui->pushButton_one_click_calib->setStyleSheet(QStringLiteral("color:grey"));
    emit signal_auto_log_imu(1);
    relay_common_cmd(2);
}

// --- Turntable status

void MultiCalib::rev_signal_send_zhuantai_status(int32_t innerPos, int32_t innerRate, uint16_t innerStatus,
                                                 int32_t outerPos, int32_t outerRate, uint16_t outerStatus)
{
    ++turntableReports;
    if (turntableReports % 10 == 0) {
        const auto deg = [](int32_t v) { return QString::number(double(v) / 10000.0, 'f', 4); };
        for (QLineEdit *e : {ui->neihuan_current_pos_auto, ui->neihuan_current_pos_advanced, ui->neihuan_current_pos_manual})
            e->setText(deg(innerPos));
        for (QLineEdit *e : {ui->neihuan_current_vel_auto, ui->neihuan_current_vel_advanced, ui->neihuan_current_vel_manual})
            e->setText(deg(innerRate));
        for (QLineEdit *e : {ui->waihuan_current_pos_auto, ui->waihuan_current_pos_advanced, ui->waihuan_current_pos_manual})
            e->setText(deg(outerPos));
        for (QLineEdit *e : {ui->waihuan_current_vel_auto, ui->waihuan_current_vel_advanced, ui->waihuan_current_vel_manual})
            e->setText(deg(outerRate));
        ui->neihuan_current_status->setText(QString::number(innerStatus));
        ui->neihuan_current_status_advanced->setText(QString::number(innerStatus));
        ui->waihuan_current_status->setText(QString::number(outerStatus));
        ui->waihuan_current_status_advanced->setText(QString::number(outerStatus));
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MMdd HH:mm:ss"));
        ui->label_turn_table_current_time_manual->setText(now);
        ui->label_turn_table_current_time_auto->setText(now);
    }
    if (turntableReports % 1000 == 0 && pageTurnTableType == 4) {
        for (uint16_t status : {innerStatus, outerStatus}) {
            if (status & 0x80)
                continue;
            qDebug() << "转台使能状态：" << status;
            if (turntableEnableWarningOpen)
                continue;
            turntableEnableWarningOpen = true;
            askWarningYesNo(QStringLiteral("内框或外框没有使能！"));
            turntableEnableWarningOpen = false;
            return; // this report's time stamp is skipped
        }
    }
    lastTurntableRxTime = uint32_t(QDateTime::currentSecsSinceEpoch());
}
