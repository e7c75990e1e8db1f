// Station page: the page set (removable pages and their settings keys), the
// administrator mode, the manual turntable and supply controls, the turntable
// type choice, the log window, the layout scaler, the replay buttons' styles
// and the log upload's start.
#include "MultiCalib.h"
#include "ui_MultiCalib.h"

#include "AdminPassword.h"
#include "AppSettings.h"
#include "DebugLineFeed.h"
#include "FrmShowLog.h"
#include "LayoutScaler.h"
#include "RemovablePages.h"
#include "Settings.h"
#include "StationBoxes.h"
#include "StationSettings.h"
#include "StationState.h"
#include "StationWorkerLifecycle.h"
#include "TableView.h"
#include "WorkerThread_ftp.h"

#include <QDebug>
#include <QInputDialog>
#include <QSettings>
#include <QTimer>

namespace {
// 86,400,000 ms, which fits a 32-bit int; an interval above about 24 days would overflow it.
constexpr int kFtpIntervalMs = 24 * 60 * 60 * 1000;

// Removes every page titled name; a removed page stays a child of the page.
void removeTitled(QTabWidget *tabs, const QString &name)
{
    // The index moves on only when nothing was removed, because removeTab shifts the following
    // pages down. With A, B, B and the name B, index 1 is removed twice; a plain ++i would skip
    // the second B.
    for (int i = 0; i < tabs->count();) {
        if (tabs->tabText(i) == name)
            tabs->removeTab(i);
        else
            ++i;
    }
}

bool hasTitled(QTabWidget *tabs, const QString &name)
{
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == name)
            return true;
    return false;
}

// Titles from left to right as they stand now. The insert positions are worked out from this list,
// so it has to be taken before the insertion.
QStringList titlesOf(QTabWidget *tabs)
{
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}
} // namespace

// --- Page set

QWidget *MultiCalib::removablePage(int position) const
{
    // Turns a page's position number, the one its settings key is built from, into its widget. The
    // widget is taken from the form and not from the tab widget, so it is also found while the
    // page is removed.
    switch (position) {
    case 1: return ui->tab;
    case 3: return ui->tab_2;
    case 4: return ui->tab_turntable_manual;
    case 5: return ui->tab_turntable_auto;
    case 6: return ui->tab_wenxiang_manual;
    case 7: return ui->tab_wenxiang_auto;
    case 8: return ui->tab_power_dc;
    case 9: return ui->tab_imu;
    // Positions 10 to 17 are the tables at index 8 to 15: 10 gives boardTables[8] and 17 gives
    // boardTables[15]. Numbers without a page, such as 0 for an unknown title, give null, and the
    // add methods then do nothing.
    default:
        // The board's table becomes the page itself.
        return position >= 10 && position <= 17 ? boardTables[position - 2] : nullptr;
    }
}

// Fills the selector, removes the pages stored as removed, connects the log window and starts the
// upload timer. The form must exist already, since the pages are taken out of its tab widgets.
void MultiCalib::setUpPageSet()
{
    ui->comboBox_remove_tableWidget_items->addItems(RemovablePages::selectorNames());
    setAdjustToContentOfComboBox(ui->comboBox_remove_tableWidget_items);
    setAdjustToContentOfComboBox(ui->comboBox_TurnTableType);
    initTableWidgetFormConfig();
    removeConfigPage();

    logWindow = std::make_unique<FrmShowLog>();
    // Queued, so a debug line added in a worker thread is handled in the page's thread, where
    // widgets may be touched.
    connect(DebugLineFeed::instance(), &DebugLineFeed::lineAdded, this, &MultiCalib::onSignalSendMsg,
            Qt::QueuedConnection);
    connect(this, &MultiCalib::signalTranspondLog, logWindow.get(), &FrmShowLog::displayReceiveLog,
            Qt::UniqueConnection);

    // The log upload: at start, then once a day.
    m_ftpTimer = new QTimer(this);
    m_ftpTimer->setInterval(kFtpIntervalMs);
    connect(m_ftpTimer, &QTimer::timeout, this, &MultiCalib::init_ftp);
    m_ftpTimer->start();
    // A zero delay lets the first upload wait for the event loop, after the code that sets the
    // page up has returned. The timer above covers the repeats, the first of them a day later.
    QTimer::singleShot(0, this, &MultiCalib::init_ftp);
}

// A key holds the title of a page that is removed, and an empty text or "0" when the page is
// shown. The remove button writes the title and the add methods write the empty text; this method
// applies the result at start-up.
void MultiCalib::initTableWidgetFormConfig()
{
    QSettings *s = appSettings();
    QStringList stored;
    for (int n = 1; n <= RemovablePages::kCount; ++n)
        stored << s->value(RemovablePages::settingsKey(n), QStringLiteral("0")).toString();
    s->sync();
    // A key that names no page (the default "0", an old name) matches no title.
    for (int n = 1; n <= RemovablePages::kCount; ++n) {
        // Keys count from 1 and the list from 0. The stored text itself is looked for among the
        // tabs, not the title that belongs to position n.
        const QString name = stored[n - 1];
        if (name.isEmpty() || name == QLatin1String("0"))
            continue;
        removeTitled(RemovablePages::widgetOf(n) == RemovablePages::Widget::Top ? ui->tabWidget_top
                                                                                : ui->tabWidget_bottom,
                     name);
    }
}

void MultiCalib::on_pushButton_remove_tableWidget_top_clicked()
{
    const QString name = ui->comboBox_remove_tableWidget_items->currentText();
    qDebug() << "当前索引：" << ui->comboBox_remove_tableWidget_items->currentIndex() << "当前移除表名字：" << name;
    // Position 0 means the title is not one of the removable pages; there is no key to write then.
    const int n = RemovablePages::position(name);
    if (n == 0)
        return;
    // The key stores the title itself, because initTableWidgetFormConfig finds the page by that
    // text at the next start.
    appSettings()->setValue(RemovablePages::settingsKey(n), name);
    appSettings()->sync();
    removeTitled(RemovablePages::widgetOf(n) == RemovablePages::Widget::Top ? ui->tabWidget_top
                                                                            : ui->tabWidget_bottom,
                 name);
}

// Both are called without asking where the page belongs. Each returns at once for a title of the
// other tab widget, so at most one of them inserts.
void MultiCalib::on_pushButton_add_tableWidget_top_clicked()
{
    const QString name = ui->comboBox_remove_tableWidget_items->currentText();
    addItemToTableWidgetTop(name);
    addItemToTableWidgetBottom(name);
}

void MultiCalib::addItemToTableWidgetTop(QString addTabName)
{
    const int n = RemovablePages::position(addTabName);
    QWidget *page = removablePage(n);
    // The test for 0 stands first so that widgetOf is not asked about an unknown title. A page
    // that is already shown is left where it is, and its key is not written again.
    if (n == 0 || RemovablePages::widgetOf(n) != RemovablePages::Widget::Top || !page ||
        hasTitled(ui->tabWidget_top, addTabName))
        return;
    int index = 0;
    calcBeforeTabTopCount(index, addTabName);
    ui->tabWidget_top->insertTab(index, page, addTabName);
    // The empty text marks the page as shown, so the next start does not remove it.
    appSettings()->setValue(RemovablePages::settingsKey(n), QString());
    appSettings()->sync();
}

void MultiCalib::addItemToTableWidgetBottom(QString addTabName)
{
    const int n = RemovablePages::position(addTabName);
    QWidget *page = removablePage(n);
    if (n == 0 || RemovablePages::widgetOf(n) != RemovablePages::Widget::Bottom || !page ||
        hasTitled(ui->tabWidget_bottom, addTabName))
        return;
    // Starts at 9 for the fixed pages in front, as calcBeforeTabBottomCount expects; with another
    // starting value the page would land in the wrong place.
    int index = 9;
    calcBeforeTabBottomCount(index, addTabName);
    ui->tabWidget_bottom->insertTab(index, page, addTabName);
    appSettings()->setValue(RemovablePages::settingsKey(n), QString());
    appSettings()->sync();
}

// Gives the index the add methods would use, without inserting anything. A title that does not
// belong to the chosen tab widget yields the starting value, 0 for the top and 9 for the bottom.
int MultiCalib::calcInsertIndex(QString insertTabName, AddTableWidgetType type)
{
    int count = 0;
    switch (type) {
    case AddTableWidgetType::Top:
        calcBeforeTabTopCount(count, insertTabName);
        return count;
    case AddTableWidgetType::Bottom:
        count = 9;
        calcBeforeTabBottomCount(count, insertTabName);
        return count;
    }
    // Reached only with a value outside the enum's two cases.
    return -1;
}

void MultiCalib::calcBeforeTabTopCount(int &beforeCount, QString insertTabName)
{
    const int n = RemovablePages::position(insertTabName);
    if (n == 0 || RemovablePages::widgetOf(n) != RemovablePages::Widget::Top)
        return;
    // Adds to the caller's value instead of setting it, so beforeCount has to be 0 on entry for
    // the result to be a tab index.
    beforeCount += RemovablePages::insertIndex(insertTabName, titlesOf(ui->tabWidget_top));
}

// Works on the caller's starting value of 9. If insertIndex gives 11, the sum is 9 + 11 - 9 = 11,
// so the page goes in behind the nine fixed pages and two removable ones. For an unknown or top
// title the value stays as it was.
void MultiCalib::calcBeforeTabBottomCount(int &beforeCount, QString insertTabName)
{
    const int n = RemovablePages::position(insertTabName);
    if (n == 0 || RemovablePages::widgetOf(n) != RemovablePages::Widget::Bottom)
        return;
    // insertIndex counts the nine fixed pages already; beforeCount starts at 9.
    beforeCount += RemovablePages::insertIndex(insertTabName, titlesOf(ui->tabWidget_bottom)) - 9;
}

QString MultiCalib::getCurTableWidgetName(int index)
{
    // An index outside the tabs, -1 for "no current tab" included, gives an empty string.
    if (index < 0 || index >= ui->tabWidget_top->count())
        return QString();
    return ui->tabWidget_top->tabText(index);
}

void MultiCalib::removeConfigPage()
{
    // This page has no settings key, so it is taken out at each start and comes back through
    // enterAdminMode.
    removeTitled(ui->tabWidget_top, QStringLiteral("配置"));
}

// --- Administrator mode

// "管理员设置": the password is asked each time; the administrator's pages and
// the settings dialog open only on a match with the stored hash. There is no
// built-in password: until one is set the mode is refused with how to set it.
void MultiCalib::on_pushButton_show_setting_page_clicked()
{
    if (!AdminPassword::isSet()) {
        const QString text = QStringLiteral("未设置管理员密码。请在终端以 --set-admin-password 选项运行本程序，"
                                            "输入六位数字密码后再进入管理员模式");
        qDebug().noquote() << text;
        showInformationOk(QStringLiteral("notice"), text);
        return;
    }
    bool ok = false;
    QString typed = QInputDialog::getText(this, QStringLiteral("管理员密码"), QStringLiteral("密码:"),
                                          QLineEdit::Password, QString(), &ok);
    // Cancelling the dialog ends here without a message; an empty entry that was confirmed counts
    // as a wrong password below.
    if (!ok)
        return;
    const bool match = !typed.isEmpty() && AdminPassword::matches(typed);
    // The typed text is overwritten as soon as it has been compared, on a match and on a mismatch
    // alike.
    typed.fill(QLatin1Char('\0'));
    if (!match) {
        const QString text = QStringLiteral("密码错误，返回操作员模式");
        showInformationOk(QStringLiteral("notice"), text);
        qDebug().noquote() << text;
        return;
    }
    showInformationOk(QStringLiteral("notice"), QStringLiteral("进入管理员模式"));
    enterAdminMode();
    m_settings->show();
    m_settings->raise();
}

// Unlocks the run and supply fields, brings the administrator's pages back and raises adminMode.
// It does not check the password; the caller must have done so.
void MultiCalib::enterAdminMode()
{
    for (QTextEdit *w : {ui->textEdit_hothouse_loops_num, ui->textEdit_hothouse_start_temp,
                       ui->textEdit_hothouse_start_temp_last_times, ui->textEdit_hothouse_stop_temp,
                       ui->textEdit_hothouse_stop_temp_last_times, ui->textEdit_hothouse_temp_slope,
                       ui->textEdit_dc_power_supply_max_voltage, ui->textEdit_dc_power_supply_max_current})
        w->setEnabled(true);
    // Entered again, pages already shown are not inserted twice.
    const struct {
        QWidget *page;
        const char *title;
        // The place among the top tabs. When fewer tabs are shown, insertTab appends the page at
        // the end.
        int index;
        int position; // its key, 0 for none
    } pages[] = {{ui->tab_turntable_manual, "转台手动", 5, 4},
                 {ui->tab_wenxiang_manual, "温箱手动", 6, 6},
                 {ui->tab_17, "配置", 9, 0}};
    for (const auto &p : pages) {
        // Looks for the page widget and not its title, so a renamed tab is still recognised.
        if (ui->tabWidget_top->indexOf(p.page) < 0)
            ui->tabWidget_top->insertTab(p.index, p.page, QString::fromUtf8(p.title));
        // Written also when the page was already shown, so both manual pages remain after a
        // restart. The configuration page has position 0 and is skipped.
        if (p.position)
            appSettings()->setValue(RemovablePages::settingsKey(p.position), QString());
    }
    appSettings()->sync();
    qDebug() << "进入管理员模式";
    // From now on the start of a normal chamber run offers to store changed form values.
    adminMode = true;
}

// --- Manual turntable

bool MultiCalib::turntableLinkForManual()
{
    // The common gate for the manual turntable commands. It shows the box itself, so callers just
    // return on false.
    if (turnTableConnectedFlag.load() != 0)
        return true;
    showWarningOk(QStringLiteral("转台串口没有打开，手动命令未发送"));
    return false;
}

void MultiCalib::on_comboBox_neihuan_manual_currentIndexChanged(int index)
{
    // A target position counts only in the first mode. In the others manualRingRun does not read
    // the field, so it is locked; the rate is used in every mode.
    ui->neihuan_target_pos_manual->setEnabled(index == 0);
    ui->neihuan_target_vel_manual->setEnabled(true);
}

void MultiCalib::on_comboBox_waihuan_manual_currentIndexChanged(int index)
{
    ui->waihuan_target_pos_manual->setEnabled(index == 0);
    ui->waihuan_target_vel_manual->setEnabled(true);
}

void MultiCalib::manualRingRun(bool inner)
{
    const float rate = (inner ? ui->neihuan_target_vel_manual : ui->waihuan_target_vel_manual)->text().toFloat();
    // Text that is no number also reads as 0 and ends here, so an empty rate field sends nothing.
    if (rate == 0.0f) {
        showInformationOk(QStringLiteral("提示"), QStringLiteral("转动速率不能为0!"));
        return;
    }
    if (!turntableLinkForManual())
        return;
    const int mode = (inner ? ui->comboBox_neihuan_manual : ui->comboBox_waihuan_manual)->currentIndex();
    if (mode == 0) {
        const float pos = (inner ? ui->neihuan_target_pos_manual : ui->waihuan_target_pos_manual)->text().toFloat();
        // The rate changes its place with the mode: here it is the third value behind the
        // position, in the other modes it is the first. The codes differ by 16 between the rings:
        // 17 and 33 here, 19 and 35 below.
        emit signal_send_turn_table_cmd_general(inner ? 17 : 33, pos, 160.0f, rate);
    } else {
        emit signal_send_turn_table_cmd_general(inner ? 19 : 35, rate, 0.0f, 20.0f);
    }
}

void MultiCalib::manualRingStop(bool inner)
{
    ui->textEdit_turn_table_status_auto->clear();
    if (!turntableLinkForManual())
        return;
    // A running script holds the worker's thread, so the queued stop command
    // would wait for its end: the script is asked to stop directly.
    stopTurntableRun();
    // Sent after the script was asked to stop, since it can be handled only once the worker's
    // thread is free again.
    emit signal_send_turn_table_cmd_general(inner ? 31 : 47, 0.0f, 0.0f, 0.0f);
}

// Sends a bare code without values and on another signal than the ring commands. The four buttons
// below use the codes 30 to 33.
void MultiCalib::manualEnable(uint8_t code)
{
    if (turntableLinkForManual())
        emit signal_common_cmd(code);
}

void MultiCalib::on_pushButton_neihuan_control_manual_clicked() { manualRingRun(true); }
void MultiCalib::on_pushButton_waihuan_control_manual_clicked() { manualRingRun(false); }
void MultiCalib::on_pushButton_neihuan_control_stop_manual_clicked() { manualRingStop(true); }
void MultiCalib::on_pushButton_waihuan_control_stop_manual_clicked() { manualRingStop(false); }
void MultiCalib::on_pushButton_neihuan_enable_advanced_clicked() { manualEnable(30); }
void MultiCalib::on_pushButton_waihuan_enable_advanced_clicked() { manualEnable(31); }
void MultiCalib::on_pushButton_neihuan_unEnable_advanced_clicked() { manualEnable(32); }
void MultiCalib::on_pushButton_waihuan_unEnable_advanced_clicked() { manualEnable(33); }

// --- Manual DC switch

void MultiCalib::on_pushButton_dc_power_supply_ON_OFF_clicked()
{
    if (dcPowerConnectedFlag.load() == 0) {
        showWarningOk(QStringLiteral("电源串口没有打开"));
        return;
    }
    if (!askWarningYesNo(QStringLiteral("确认是否开关电源？"))) {
        qDebug() << "确认是否开关电源？返回";
        return;
    }
    qDebug() << "确认是否开关电源？确认";
    // Text that is no number reads as 0 and is refused by the next check. Both accepted values are
    // exact as floats, so comparing with != is reliable: "12.0" passes and "12.5" does not.
    const float voltage = ui->textEdit_dc_power_supply_max_voltage->toPlainText().toFloat();
    if (voltage != 12.0f && voltage != 31.0f) {
        showWarningOk(QStringLiteral("电压值设置有误"));
        qDebug() << "电压设置有误:" << voltage;
        return;
    }
    // Asked when the output is about to be switched on; switching off at 31 needs no second
    // question.
    if (voltage == 31.0f && manualDcOutputOn == 0) {
        if (!askWarningYesNo(QStringLiteral("确认需要这么高电压？除非用DC-DC"))) {
            qDebug() << "确认需要这么高电压？返回";
            return;
        }
        qDebug() << "确认需要这么高电压？确认";
    }
    // Checked before a frame is built, so that nothing is written to the shared frame or sent for
    // an unknown supply.
    if (connectedDcModel.load() == 0) {
        const QString text = QStringLiteral("电源型号未知，请重新确认");
        showWarningOk(text);
        qDebug().noquote() << text;
        return;
    }
    const float current = ui->textEdit_dc_power_supply_max_current->toPlainText().toFloat();
    DcSetpointFrame frame{};
    buildDcSetpointFrame(voltage, current, dcSupplyFullScale(), frame.bytes);
    // Byte 12 carries the wanted output state, the opposite of the current one: with
    // manualDcOutputOn at 0 it is 1.
    frame.bytes[12] = manualDcOutputOn == 0 ? 1 : 0;
    // Shared with the normal chamber run, whose start reads the voltage bytes of this frame and
    // refuses if they are 0.
    dcSetpointFrame.write(frame);
    // 13 bytes, index 0 to 12, so the output state is the last one. The QByteArray copies them,
    // and the local frame may go out of scope before a queued receiver runs.
    emit signal_send_modbus_mutex(QByteArray(reinterpret_cast<const char *>(frame.bytes), 13), 0);

    // Follows the command that was sent, without waiting for an answer. The caption and the next
    // click depend on it.
    manualDcOutputOn = manualDcOutputOn == 0 ? 1 : 0;
    ui->pushButton_dc_power_supply_ON_OFF->setText(manualDcOutputOn ? QStringLiteral("手动关电源")
                                                                    : QStringLiteral("手动开电源"));
    // Stored at the very end, so a value refused by one of the checks above does not reach the
    // settings.
    appSettings()->setValue(QLatin1String(StationSettingsKeys::DcMaxCurrent), current);
    appSettings()->setValue(QLatin1String(StationSettingsKeys::DcMaxVoltage), voltage);
    appSettings()->sync();
}

// --- Turntable type, log window, scaler, replay buttons

// The link factories read the stored type at the next connect;
// pageTurnTableType keeps its start-up value.
void MultiCalib::on_comboBox_TurnTableType_currentIndexChanged(int index)
{
    // Qt reports -1 when the box has no current entry; that must not be stored as a type.
    if (index < 0)
        return;
    appSettings()->setValue(QLatin1String(StationSettingsKeys::TurnTableType), index);
    appSettings()->sync();
}

void MultiCalib::on_pushButton_ShowLog_clicked()
{
    logWindow->show();
    logWindow->raise();
}

// Fed by the program's debug lines; only a shown window takes them (it starts
// from the kept lines when it is shown).
void MultiCalib::onSignalSendMsg(QString msg)
{
    // Lines are dropped while the window is hidden, which spares the work of updating a text
    // nobody sees.
    if (logWindow && logWindow->isVisible())
        emit signalTranspondLog(msg);
}

void MultiCalib::init_auto_resize()
{
    auto scaler = std::make_unique<LayoutScaler>(this, float(kDesignWidth), float(kDesignHeight));
    scaler->setMode(7);
    scaler->addContainer(ui->tabWidget_top);
    scaler->addContainer(ui->tabWidget_bottom);
    scaler->addContainer(ui->calib_multi_plot1);
    scaler->addContainer(ui->calib_multi_plot2);
    scaler->addContainer(ui->calib_multi_plot3);
    scaler->addContainer(ui->tableWidget_calib_multi_total);
    scaler->addContainer(ui->horizontalSlider_Percentage);
    for (QTableWidget *t : boardTables)
        scaler->addContainer(t);
    // The shield grid is made in code, so it is added here as well.
    scaler->addContainer(m_shieldGrid);
    // The containers are all added before this call and the rescaling after it, so a new widget to
    // be scaled belongs above this line.
    scaler->record();
    scaler->rescale();
    // Kept in a member because the local pointer ends with this method. A second call replaces the
    // earlier scaler.
    m_scaler = std::move(scaler);
}

// True means that a repeated serial number was found and false that there was none, so callers
// must read the result that way round.
bool MultiCalib::check_mother_board_sn_unique()
{
    for (int a = 0; a < 16; ++a) {
        if (!boardAlive[size_t(a)])
            continue;
        for (int b = a + 1; b < 16; ++b)
            if (boardSerialNumbers[size_t(a)] == boardSerialNumbers[size_t(b)])
                return true;
    }
    return false;
}

// --- Log upload

void MultiCalib::init_ftp()
{
    // Runs at start and then daily. The previous worker is torn down before a new one is made, so
    // two uploads do not work on the log folder side by side.
    if (worker_ftp) {
        qDebug() << "m_analyzeThread != NULL";
        StationWorkerLifecycle::tearDown(this, &MultiCalib::deleteObjAndNewNext_Worker_ftp, worker_ftp);
    }
    QString why;
    const FtpConfig config = FtpConfig::fromSettings(m_logFolder + QStringLiteral("/log"), nullptr, &why);
    // Incomplete settings end this attempt without a worker, and why goes to the debug output. The
    // settings are read anew on each call, so entries completed later take effect at the next
    // daily run.
    if (!config.complete()) {
        qDebug().noquote() << "FTP upload skipped, nothing sent:" << why;
        return;
    }
    worker_ftp = createFtpWorker(config, [this](WorkerThread_ftp *w) {
        // The source for today is optional and is handed over only when one was set.
        if (m_ftpToday)
            w->setTodaySource(m_ftpToday);
        connect(w, &WorkerThread_ftp::signal_uploadFinished, this, &MultiCalib::ftpUploadFinished);
    });
}
