// Station page: port choices, connect-all and disconnect-all, the per-link
// toggles, the links' open results, the DC log and the shield file.
#include "MultiCalib.h"
#include "ui_MultiCalib.h"

#include "AppSettings.h"
#include "LinkState.h"
#include "NoticeBatch.h"
#include "PortChoices.h"
#include "ShieldStateFile.h"
#include "StationBoxes.h"
#include "ChamberCurrentTemp.h"
#include "WorkerThread_DC_power.h"
#include "WorkerThread_hothouse.h"
#include "WorkerThread_net.h"
#include "WorkerThread_turn_table.h"
#include "StationPorts.h"
#include "StationSettings.h"
#include "StationState.h"
#include "StationWorkerLifecycle.h"
#include "TableView.h"
#include "WorkerThread_Multi.h"

#include <QDateTime>
#include <QDebug>
#include <QFontMetrics>
#include <QListView>
#include <QScrollBar>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QThread>

namespace {
enum Instrument { TurnTable = 0, Net = 1, Hothouse = 2, DcPower = 3 };

QString boardKey(int n)
{
    return QStringLiteral("serial_port_index/serial_multi%1").arg(n);
}
} // namespace

QList<QComboBox *> MultiCalib::allPortCombos() const
{
    QList<QComboBox *> all = boardPortCombos;
    all << ui->comboBox_calib_multi_turn_table << ui->comboBox_calib_multi_turn_table_2
        << ui->comboBox_calib_multi_serial_net << ui->comboBox_calib_multi_hot_house
        << ui->comboBox_calib_multi_DC_power;
    return all;
}

QStringList MultiCalib::boardChoiceTexts() const
{
    QStringList texts;
    for (QComboBox *c : boardPortCombos)
        texts << (c->currentIndex() > 0 ? c->currentText() : QString());
    return texts;
}

QStringList MultiCalib::instrumentChoiceTexts() const
{
    QStringList texts;
    for (QComboBox *c : {ui->comboBox_calib_multi_turn_table, ui->comboBox_calib_multi_serial_net,
                         ui->comboBox_calib_multi_hot_house, ui->comboBox_calib_multi_DC_power})
        texts << (c->currentIndex() > 0 ? c->currentText() : QString());
    return texts;
}

void MultiCalib::setViewAndItemDelegate(QComboBox *comboBox)
{
    comboBox->setView(new QListView(comboBox));
    comboBox->setItemDelegate(new QStyledItemDelegate(comboBox));
}

void MultiCalib::setAdjustToContentOfComboBox(QComboBox *comboBox)
{
    int widest = 0;
    const QFontMetrics metrics(comboBox->view()->font());
    for (int i = 0; i < comboBox->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(comboBox->itemText(i)));
    comboBox->view()->setFixedWidth(widest + comboBox->view()->verticalScrollBar()->sizeHint().width());
}

void MultiCalib::on_pushButton_connect_renew_com_ports_clicked()
{
    const QList<QComboBox *> combos = allPortCombos();
    for (QComboBox *c : combos)
        c->clear();
    const QStringList choices = PortChoices::choiceTexts();
    if (!choices.isEmpty()) {
        for (QComboBox *c : combos)
            c->addItem(QString());
    }
    for (const QString &text : choices) {
        qDebug() << PortChoices::portNameOf(text) << "num:" << choices.size();
        for (QComboBox *c : combos)
            c->addItem(text);
    }
    for (QComboBox *c : combos)
        setAdjustToContentOfComboBox(c);

    QSettings *s = appSettings();
    QStringList stored;
    for (int n = 0; n < kBoardLinks; ++n)
        stored << s->value(boardKey(n), QStringLiteral("COM%1").arg(n)).toString();
    stored << s->value(QStringLiteral("serial_port_index/serial_table"), QStringLiteral("COM11")).toString()
           << s->value(QStringLiteral("serial_port_index/serial_table2"), QStringLiteral("COM11")).toString()
           << s->value(QStringLiteral("serial_port_index/serial_net"), QStringLiteral("COM11")).toString()
           << s->value(QStringLiteral("serial_port_index/serial_hot_house"), QStringLiteral("COM12")).toString()
           << s->value(QStringLiteral("serial_port_index/serial_dc_power"), QStringLiteral("COM12")).toString();
    for (int i = 0; i < combos.size(); ++i) {
        const int k = combos.at(i)->findText(stored.at(i), Qt::MatchExactly);
        if (k >= 0)
            combos.at(i)->setCurrentIndex(k);
    }
}

void MultiCalib::on_pushButton_connect_save_current_port_index_clicked()
{
    QSettings *s = appSettings();
    for (int n = 0; n < kBoardLinks; ++n)
        s->setValue(boardKey(n), boardPortCombos.at(n)->currentText());
    s->setValue(QStringLiteral("serial_port_index/serial_table"), ui->comboBox_calib_multi_turn_table->currentText());
    s->setValue(QStringLiteral("serial_port_index/serial_table2"),
                ui->comboBox_calib_multi_turn_table_2->currentText());
    s->setValue(QStringLiteral("serial_port_index/serial_net"), ui->comboBox_calib_multi_serial_net->currentText());
    s->setValue(QStringLiteral("serial_port_index/serial_hot_house"),
                ui->comboBox_calib_multi_hot_house->currentText());
    s->setValue(QStringLiteral("serial_port_index/serial_dc_power"), ui->comboBox_calib_multi_DC_power->currentText());
    s->sync();
}

void MultiCalib::connect_serial_port(uint8_t on)
{
    if (on == 1) {
        const int conflict = firstBoardPortConflict(boardChoiceTexts(), currentPortName);
        if (conflict >= 0) {
            showWarningOk(boardConflictText(conflict));
            return;
        }
        const uint32_t baud = mainBaudSetting.load();
        // The per-link toggles close an open link: the links already open
        // (a second 连接 after a failed main-port open) are left as they are.
        const auto wanted = [](QComboBox *c, const std::atomic<uint8_t> &connected) {
            return c->currentIndex() > 0 && !connected.load();
        };
        QStringList unopened;
        for (int i = 0; i < kBoardLinks; ++i) {
            if (!wanted(boardPortCombos.at(i), portConnectedFlag[size_t(i + 1)]))
                continue;
            if (baud == 0)
                unopened << QStringLiteral("底板%1").arg(i + 2);
            else
                on_clicked_pushButton_connect_calib_multi_serial(uint8_t(i));
        }
        if (wanted(ui->comboBox_calib_multi_turn_table, turnTableConnectedFlag))
            on_clicked_pushButton_connect_calib_multi_turn_table();
        if (wanted(ui->comboBox_calib_multi_serial_net, netConnectedFlag))
            on_clicked_pushButton_connect_calib_multi_net();
        // The chamber and the supply run at 9600 whatever the main rate.
        if (wanted(ui->comboBox_calib_multi_hot_house, hothouseConnectedFlag))
            on_clicked_pushButton_connect_calib_hot_house_ctrl();
        if (wanted(ui->comboBox_calib_multi_DC_power, dcPowerConnectedFlag))
            on_clicked_pushButton_connect_dc_power_ctrl();
        // The board links take the main window's rate, and "AUTO" gives none.
        if (!unopened.isEmpty())
            showWarningOk(autoBaudRefusalText(unopened));
        return;
    }

    for (int i = 0; i < kBoardLinks; ++i)
        portConnectedFlag[size_t(i + 1)] = 0;
    emit signal_closePort_Worker_Multi();
    boardAlive.fill(false);
    for (QString &s : boardSerialNumbers)
        s.clear();
    for (QString &s : boardVersionTexts)
        s.clear();
    if (worker_turn_table) {
        stopTurntableRun();
        emit signal_closePort_Worker_turn_table();
    }
    if (worker_net)
        emit signal_closePort_Worker_net();
    if (worker_hothouse)
        emit signal_closePort_hothouse();
    if (worker_dc_power)
        emit signal_closePort_dc_power();
    turnTableConnectedFlag = 0;
    netConnectedFlag = 0;
    hothouseConnectedFlag = 0;
    dcPowerConnectedFlag = 0;
    emit signal_log_from_multi_calib(72, QString());
}

void MultiCalib::on_clicked_pushButton_connect_calib_multi_serial(uint8_t board_index)
{
    const int i = board_index;
    if (i < 0 || i >= kBoardLinks)
        return;
    if (portConnectedFlag[size_t(i + 1)].load()) {
        qDebug() << "断开";
        // This board only: the common close signal would close every board.
        if (WorkerThread_Multi *w = worker_multi[size_t(i)])
            QMetaObject::invokeMethod(w, "closePort", Qt::QueuedConnection);
        portConnectedFlag[size_t(i + 1)] = 0;
        emit signal_label_record_visible(0);
        expectedCalibFlag = 0;
        return;
    }
    if (boardPortConflicts(i, boardChoiceTexts(), currentPortName)
        || boardTakesInstrumentPort(i, boardChoiceTexts(), instrumentChoiceTexts())) {
        showWarningOk(boardConflictText(i));
        return;
    }
    // A board link takes the main window's rate; "AUTO" (or no connect yet)
    // gives none, and a link made with it would never open.
    if (mainBaudSetting.load() == 0) {
        showWarningOk(autoBaudRefusalText({QStringLiteral("底板%1").arg(i + 2)}));
        return;
    }
    if (worker_multi[size_t(i)]
        && !tornDownInTime(StationWorkerLifecycle::tearDownAndWait(this, &MultiCalib::deleteObjAndNewNext_Worker_multi,
                                                                   worker_multi[size_t(i)]),
                           QStringLiteral("底板%1").arg(i + 2)))
        return;
    qDebug() << "workThread_multi-------------> main " << QThread::currentThreadId();
    // Wired before its thread starts: its open result cannot go unheard.
    worker_multi[size_t(i)] = createMultiWorker(PortChoices::portNameOf(boardPortCombos.at(i)->currentText()),
                                                mainBaudSetting.load(), i,
                                                [this](WorkerThread_Multi *w) { wireBoardWorker(w); });
    emit signal_label_record_visible(1);
}

// The old link of a toggle did not end within its wait (its thread is stuck):
// its port may still be held, so no second link opens on it. The operator is
// told; the next toggle, once the old thread has ended, opens it.
bool MultiCalib::tornDownInTime(bool ended, const QString &link)
{
    if (ended)
        return true;
    showWarningOk(QStringLiteral("%1的上一个连接未能及时关闭，串口没有打开，请稍后重试").arg(link));
    return false;
}

void MultiCalib::wireBoardWorker(WorkerThread_Multi *w)
{
    const auto unique = Qt::UniqueConnection;
    connect(w, &WorkerThread_Multi::signal_connectIsSuccess, this, &MultiCalib::connectIsOk_Worker_Multi, unique);
    connect(w, &WorkerThread_Multi::signal_send_835e_calib, this, &MultiCalib::display_calib_multi, unique);
    connect(w, &WorkerThread_Multi::signal_log, this, &MultiCalib::rev_log_from_worker, unique);
    connect(w, &WorkerThread_Multi::signal_sendVersionValue, this, &MultiCalib::signal_sendVersionValue, unique);
    connect(this, &MultiCalib::signal_closePort_Worker_Multi, w, &WorkerThread_Multi::closePort, unique);
    connect(this, &MultiCalib::signal_file_recoding, w, &WorkerThread_Multi::do_file_recording);
    connect(this, &MultiCalib::Send_CMD_LONG_SIGNAL, w, &WorkerThread_Multi::Send_CMD_LONG, unique);
    connect(this, &MultiCalib::Send_CMD_LONG_SIGNAL_times, w, &WorkerThread_Multi::Send_CMD_LONG_times, unique);
    connect(this, &MultiCalib::Send_QString_times, w, &WorkerThread_Multi::Send_QString_times, unique);
    connect(this, &MultiCalib::signal_auto_log_imu, w, &WorkerThread_Multi::auto_log_imu, unique);
}

bool MultiCalib::instrumentConflict(int which)
{
    const auto kind = StationInstrument(which);
    if (!instrumentPortConflicts(kind, instrumentChoiceTexts(), boardChoiceTexts(), currentPortName))
        return false;
    showWarningOk(instrumentConflictText(kind));
    return true;
}

void MultiCalib::wireHothouseWorker(WorkerThread_hothouse *w)
{
    const auto unique = Qt::UniqueConnection;
    connect(w, &WorkerThread_hothouse::signal_connectIsSuccess, this, &MultiCalib::connectIsOk_Worker_hothouse, unique);
    connect(w, &WorkerThread_hothouse::signal_log, this, &MultiCalib::rev_log_from_worker, unique);
    connect(w, &WorkerThread_hothouse::signal_show_current_temp, this, &MultiCalib::show_heat_value, unique);
    connect(w, &WorkerThread_hothouse::signal_show_temp_slope, this, &MultiCalib::show_slope_value, unique);
    connect(w, &WorkerThread_hothouse::signal_show_target_temp, this, &MultiCalib::show_set_heat_value, unique);
    connect(this, &MultiCalib::signal_closePort_hothouse, w, &WorkerThread_hothouse::closePort, unique);
    connect(this, &MultiCalib::hothouse_set_target_temp, w, &WorkerThread_hothouse::hothouse_set_target_temp, unique);
    connect(this, &MultiCalib::hothouse_cmd_read_slope, w, &WorkerThread_hothouse::hothouse_read_temp_slope, unique);
    connect(this, &MultiCalib::hothouse_cmd_set_slope, w, &WorkerThread_hothouse::hothouse_set_temp_slope, unique);
    connect(this, &MultiCalib::hothouse_read_target_temp, w, &WorkerThread_hothouse::hothouse_read_target_temp, unique);
    connect(this, &MultiCalib::hothouse_generate_start_stop_cmd, w,
            &WorkerThread_hothouse::hothouse_generate_start_stop_cmd, unique);
}

void MultiCalib::wireDcPowerWorker(WorkerThread_DC_power *w)
{
    const auto unique = Qt::UniqueConnection;
    connect(w, &WorkerThread_DC_power::signal_connectIsSuccess, this, &MultiCalib::connectIsOk_DC_power, unique);
    connect(w, &WorkerThread_DC_power::signal_log, this, &MultiCalib::rev_log_from_worker, unique);
    connect(w, &WorkerThread_DC_power::Send_CMD_LONG_SIGNAL, this, &MultiCalib::Send_CMD_LONG_SIGNAL, unique);
    connect(w, &WorkerThread_DC_power::Send_CMD_LONG_SIGNAL_times, this, &MultiCalib::Send_CMD_LONG_SIGNAL_times,
            unique);
    // A running code holds the worker's thread: the close reaches it at once,
    // so the code ends at its next wait before the queued close runs.
    connect(this, &MultiCalib::signal_closePort_dc_power, w, [w] { w->requestStop(); }, Qt::DirectConnection);
    connect(this, &MultiCalib::signal_closePort_dc_power, w, &WorkerThread_DC_power::closePort, unique);
    connect(this, &MultiCalib::dc_control_cmd_for, w,
            QOverload<uint16_t, DcConfirmSet>::of(&WorkerThread_DC_power::rev_dc_control), unique);
    connect(this, &MultiCalib::signal_send_modbus_mutex, w, &WorkerThread_DC_power::send_modbus_mutex, unique);
}

void MultiCalib::on_clicked_pushButton_connect_calib_multi_turn_table()
{
    qDebug() << "on_clicked_pushButton_connect_calib_multi_turn_table";
    if (turnTableConnectedFlag.load()) {
        if (worker_turn_table) {
            stopTurntableRun();
            emit signal_closePort_Worker_turn_table();
        }
        turnTableConnectedFlag = 0;
        return;
    }
    if (instrumentConflict(TurnTable))
        return;
    stopTurntableRun();
    if (!tornDownInTime(StationWorkerLifecycle::tearDownAndWait(this, &MultiCalib::deleteObjAndNewNext_Worker_turn_table,
                                                                worker_turn_table),
                        QStringLiteral("转台")))
        return;
    qDebug() << "WorkerThread_turn_table-------------> main " << QThread::currentThreadId();
    worker_turn_table = startTurnTableWorker(PortChoices::portNameOf(ui->comboBox_calib_multi_turn_table->currentText()),
                                             PortChoices::portNameOf(ui->comboBox_calib_multi_turn_table_2->currentText()));
}

void MultiCalib::on_clicked_pushButton_connect_calib_multi_net()
{
    if (netConnectedFlag.load()) {
        if (worker_net)
            emit signal_closePort_Worker_net();
        netConnectedFlag = 0;
        return;
    }
    if (instrumentConflict(Net))
        return;
    if (!tornDownInTime(StationWorkerLifecycle::tearDownAndWait(this, &MultiCalib::deleteObjAndNewNext_Worker_net, worker_net),
                        QStringLiteral("网络")))
        return;
    qDebug() << "WorkerThread_net-------------> main " << QThread::currentThreadId();
    worker_net = createNetWorker(PortChoices::portNameOf(ui->comboBox_calib_multi_serial_net->currentText()),
                                 [] { return chamberCurrentTemp.load(); },
                                 [this](WorkerThread_net *w) { wireNetWorker(w); });
}

void MultiCalib::wireNetWorker(WorkerThread_net *w)
{
    const auto unique = Qt::UniqueConnection;
    connect(w, &WorkerThread_net::signal_connectIsSuccess, this, &MultiCalib::connectIsOk_Worker_net, unique);
    connect(w, &WorkerThread_net::signal_log, this, &MultiCalib::rev_log_from_worker, unique);
    connect(w, &WorkerThread_net::signal_show_current_temp, this, &MultiCalib::show_heat_value, unique);
    connect(this, &MultiCalib::signal_closePort_Worker_net, w, &WorkerThread_net::closePort, unique);
}

void MultiCalib::on_clicked_pushButton_connect_calib_hot_house_ctrl()
{
    if (hothouseConnectedFlag.load()) {
        stopAdvancedRunForChamberClose(); // its 25 °C still reaches the chamber before the close
        if (worker_hothouse)
            emit signal_closePort_hothouse();
        // The run's tick stops with the link; the peer is heard anew.
        if (normalRunTimerRunning) {
            normalRunTimer->stop();
            normalRunTimerRunning = false;
        }
        hothouseConnectedFlag = 0;
        peerLinkHeard = false;
        emit signal_label_record_visible(0);
        return;
    }
    if (instrumentConflict(Hothouse))
        return;
    if (worker_hothouse) {
        qDebug() << "m_analyzeThread != NULL";
        if (!tornDownInTime(StationWorkerLifecycle::tearDownAndWait(this, &MultiCalib::deleteObjAndNewNext_Worker_hothouse,
                                                                    worker_hothouse),
                            QStringLiteral("温箱")))
            return;
    }
    worker_hothouse = createHothouseWorker(PortChoices::portNameOf(ui->comboBox_calib_multi_hot_house->currentText()),
                                           mainBaudSetting.load(),
                                           [this](WorkerThread_hothouse *w) { wireHothouseWorker(w); });
    emit signal_label_record_visible(1);
}

void MultiCalib::on_clicked_pushButton_connect_dc_power_ctrl()
{
    qDebug() << "用户操作打开/断开串口连接";
    if (dcPowerConnectedFlag.load()) {
        if (worker_dc_power)
            emit signal_closePort_dc_power();
        dcPowerConnectedFlag = 0;
        emit signal_label_record_visible(0);
    } else {
        if (instrumentConflict(DcPower))
            return;
        if (worker_dc_power) {
            qDebug() << "m_analyzeThread != NULL";
            if (!tornDownInTime(StationWorkerLifecycle::tearDownAndWait(
                                    this, &MultiCalib::deleteObjAndNewNext_Worker_dc_power, worker_dc_power),
                                QStringLiteral("电源")))
                return;
        }
        worker_dc_power = createDcPowerWorker(PortChoices::portNameOf(ui->comboBox_calib_multi_DC_power->currentText()),
                                              mainBaudSetting.load(),
                                              [this](WorkerThread_DC_power *w) { wireDcPowerWorker(w); });
        emit signal_label_record_visible(1);
        openNewDcLog();
    }
    showDcModelLabel();
}

void MultiCalib::showDcModelLabel()
{
    const int model = appSettings()->value(QLatin1String(StationSettingsKeys::DcType), 0).toInt();
    connectedDcModel = uint8_t(model);
    if (model >= 0 && model < kDcSupplyModels)
        ui->label_dc_power_type->setText(QString::fromUtf8(dcSupplyModel(model).labelText));
    ui->label_dc_power_type->setStyleSheet(QStringLiteral("background-color: red;color:black"));
}

void MultiCalib::openNewDcLog()
{
    if (!m_dcLog.open(m_logFolder, QDateTime::currentDateTime()))
        showWarningOk(QStringLiteral("电源日志文件无法打开，电压记录不会写入文件：") + m_logFolder +
                      QStringLiteral("/log/log_dc_power/"));
}

void MultiCalib::showDcReading(uint8_t label, const QString &text)
{
    if (label == 78) {
        ui->textEdit_dc_power_supply_current_current->setPlainText(text);
        return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    ui->textEdit_dc_power_supply_current_voltage->setPlainText(text);
    m_dcLog.writeLine(now, text, ui->textEdit_dc_power_supply_current_current->toPlainText(),
                      ui->textEdit_dc_power_supply_max_voltage->toPlainText(),
                      ui->textEdit_dc_power_supply_max_current->toPlainText());
    ui->label_dc_power_current_time->setText(QStringLiteral("更新时间：") +
                                             now.toString(QStringLiteral("yyyy_MMdd HH:mm:ss")));
}

// false comes for a failed open and for an open port that was lost: either
// way the link is down, its board unconnected, and one click opens it again.
void MultiCalib::connectIsOk_Worker_Multi(int board_index, bool value)
{
    if (board_index >= 0 && board_index < kBoardLinks)
        portConnectedFlag[size_t(board_index + 1)] = value ? 1 : 0;
}

// A board's link lost its port (board 1: the main link). That board alone is
// down and reads "_unconnected"; the other boards, the instruments and a run
// go on. The operator is told which board in a status line, a self-closing
// notice (board 1's box is the main window's) and the command page's link icon.
void MultiCalib::boardLinkLost(int board, const QString &line)
{
    appendStatusLine(line);
    if (board != 1)
        m_boardNotices->add(line);
    emit signal_log_from_multi_calib(72, QString::number(board));
}

void MultiCalib::connectIsOk_Worker_turn_table(bool value)
{
    turnTableConnectedFlag = value ? 1 : 0;
}

void MultiCalib::connectIsOk_Worker_net(bool value)
{
    netConnectedFlag = value ? 1 : 0;
}

void MultiCalib::connectIsOk_Worker_hothouse(bool value)
{
    hothouseConnectedFlag = value ? 1 : 0;
}

void MultiCalib::connectIsOk_DC_power(bool value)
{
    dcPowerConnectedFlag = value ? 1 : 0;
}

void MultiCalib::init_dc_power_Widget()
{
    ui->textEdit_dc_power_supply_current_voltage->setPlainText(QStringLiteral("N/A"));
    ui->textEdit_dc_power_supply_current_current->setPlainText(QStringLiteral("N/A"));
    const float voltage = appSettings()->value(QLatin1String(StationSettingsKeys::DcMaxVoltage), 0).toFloat();
    const float current = appSettings()->value(QLatin1String(StationSettingsKeys::DcMaxCurrent), 0).toFloat();
    ui->textEdit_dc_power_supply_max_voltage->setPlainText(QString::number(double(voltage), 'g', 6));
    ui->textEdit_dc_power_supply_max_current->setPlainText(QString::number(double(current), 'g', 6));
    DcSetpointFrame frame{};
    buildDcSetpointFrame(voltage, current, dcSupplyFullScale(), frame.bytes);
    dcSetpointFrame.write(frame);
}

void MultiCalib::read_select_state()
{
    qDebug() << (m_shieldLoads == 0 ? "程序自启动读取屏蔽状态" : "手动点击读取屏蔽状态");
    ++m_shieldLoads;
    ShieldCells cells{};
    if (!ShieldStateFile(selectStateFile).load(cells))
        qDebug() << "屏蔽状态文件无法读取" << selectStateFile;
    m_shieldGrid->setCells(cells);
}

void MultiCalib::on_pushButton_ReadLastSelectState_clicked()
{
    read_select_state();
}

void MultiCalib::on_pushButton_SaveSelectState_clicked()
{
    if (!ShieldStateFile(selectStateFile).save(m_shieldGrid->tickedCells()))
        showWarningOk(QStringLiteral("屏蔽状态无法保存到文件：") + selectStateFile);
}
