/*
 * Drives a screening run from two inputs that share m_run. The timer slot sends the stream
 * requests, drops the run when the port is closed or the stream has gone silent, and otherwise
 * moves the timeline on by one step. Incoming messages refresh the live table between the ticks.
 * The step that ends the run takes one last snapshot of the records, and the final status, the CSV
 * lines and the register entries all follow from it. The operator's reference fields are read
 * again for each refresh, so an edit takes effect in the middle of a run.
 */
#include "IMU_Screening_Dlg.h"
#include "ui_IMU_Screening_Dlg.h"

#include "AppSettings.h"
#include "CommandIds.h"
#include "FactoryTestPage.h"
#include "FactorySound.h"
#include "Helpers.h"
#include "LayoutScaler.h"
#include "LinkState.h"

#include <QDateTime>
#include <QDebug>
#include <QHeaderView>
#include <QHideEvent>
#include <QScopedValueRollback>
#include <QSettings>
#include <QShowEvent>
#include <QTableWidgetItem>
#include <QTimer>

namespace {

const char *const kInvalidField = "background-color: rgb(255, 170, 170);";

} // namespace

// The order matters: the table items must exist before a paint, and the timer before
// setTickPeriodMs or a show event touches it. The timer is only prepared here; showEvent starts
// it. The scaler comes last, when the table has its column and row sizes.
IMU_Screening_Dlg::IMU_Screening_Dlg(QWidget *parent, ProductionRegister::Presenter presenter)
    : QWidget(parent), ui(new Ui::IMU_Screening_Dlg)
{
    ui->setupUi(this);
    m_monotonic.start();
    // Milliseconds become seconds as a double, so 2500 ms elapsed reads as 2.5.
    m_clock = [this] { return double(m_monotonic.elapsed()) / 1000.0; };
    buildTable();
    loadReferenceSettings();
    setStatus(QStringLiteral("N/A"), QStringLiteral("background-color:") + QStringLiteral("white"));

    m_tickTimer = new QTimer(this);
    m_tickTimer->setInterval(m_tickPeriod);
    connect(m_tickTimer, &QTimer::timeout, this, &IMU_Screening_Dlg::_ackTimeout_imu_screening_16module);

    m_register.reset(new ProductionRegister(QStringLiteral("imu_screening"),
                                            QString::fromLatin1(ProductionRegister::kFileScreening),
                                            QString::fromLatin1(ProductionRegister::kTableScreening),
                                            ProductionRegister::Policy::LastResultStands,
                                            std::move(presenter)));
    // A register that cannot be opened does not stop the page: the failure is handed to
    // RegisterOpenNotice instead of opening a box here, and the next use tries the file again.
    m_register->setUpAtStart();
    init_auto_resize();
}

IMU_Screening_Dlg::~IMU_Screening_Dlg()
{
    delete m_scaler;
    delete ui;
}

void IMU_Screening_Dlg::setClock(std::function<double()> nowSecs)
{
    // The function must be callable: the message slot and the tick both call it without a check,
    // and an empty std::function throws.
    m_clock = std::move(nowSecs);
}

void IMU_Screening_Dlg::setTickPeriodMs(int ms)
{
    // Kept even while the page is hidden, because showEvent reads it: a period of 0 or less also
    // stops showEvent from starting the timer.
    m_tickPeriod = ms;
    if (ms <= 0) {
        m_tickTimer->stop();
        return;
    }
    m_tickTimer->setInterval(ms);
    // A hidden page only takes over the new interval; its ticks begin when it is shown.
    if (isVisible())
        m_tickTimer->start();
}

bool IMU_Screening_Dlg::isTicking() const
{
    return m_tickTimer->isActive();
}

// Only the current page asks the module for its stream: the stack hides the
// other pages. A minimised window (a spontaneous hide) keeps its run going.
void IMU_Screening_Dlg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming back from a minimised window finds the timer still running, and a second start()
    // would begin its current interval anew and delay the tick.
    if (m_tickPeriod > 0 && !m_tickTimer->isActive())
        m_tickTimer->start();
}

void IMU_Screening_Dlg::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_tickTimer->stop();
}

void IMU_Screening_Dlg::buildTable()
{
    QTableWidget *t = ui->tableWidget_835_calib_16;
    // One row per judged value and one column per module, with the row titles in column 0. The
    // fill loop below therefore runs up to and including kModules.
    t->setRowCount(ScreeningJudge::kRows);
    t->setColumnCount(1 + ScreeningRecord::kModules);
    QStringList columns{QStringLiteral("模块")};
    for (int m = 1; m <= ScreeningRecord::kModules; ++m)
        columns << QString::number(m);
    t->setHorizontalHeaderLabels(columns);
    // All 28 value rows in view at the design size.
    t->verticalHeader()->hide();
    t->verticalHeader()->setMinimumSectionSize(14);
    t->verticalHeader()->setDefaultSectionSize(17);
    t->horizontalHeader()->setDefaultSectionSize(60);
    t->setColumnWidth(0, 100);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A serial number differs from its neighbours in its last digits.
    t->setTextElideMode(Qt::ElideLeft);
    // Every cell exists from the start, so marking one never meets a null item.
    for (int row = 0; row < ScreeningJudge::kRows; ++row) {
        for (int col = 0; col <= ScreeningRecord::kModules; ++col) {
            auto *item = new QTableWidgetItem(col == 0 ? ScreeningJudge::rowTitle(row) : QString());
            item->setTextAlignment(Qt::AlignCenter);
            t->setItem(row, col, item);
        }
    }
}

// Copies the cells of m_run into the table and touches an item only where its text or colour
// differs, which spares needless redraws on frequent refreshes. It relies on buildTable having
// filled every cell, as the items are used without a null check.
void IMU_Screening_Dlg::paintTable()
{
    QTableWidget *t = ui->tableWidget_835_calib_16;
    for (int m = 0; m < ScreeningRecord::kModules; ++m) {
        for (int row = 0; row < ScreeningJudge::kRows; ++row) {
            const ScreeningRun::Cell &cell = m_run.cell(m, row);
            // Modules count from 0 in the run, but column 0 holds the titles: module 0 lands in
            // column 1, which is headed "1".
            QTableWidgetItem *item = t->item(row, m + 1);
            if (item->text() != cell.text) {
                item->setText(cell.text);
                item->setToolTip(cell.text); // long values (SN, clock) do not fit a column
            }
            // An invalid QVariant stands for no colour. Writing it removes the old brush, so a
            // cell that is no longer red or green goes back to plain.
            QVariant background;
            if (cell.colour == ScreeningRun::Colour::Red)
                background = QBrush(Qt::red);
            else if (cell.colour == ScreeningRun::Colour::Green)
                background = QBrush(Qt::green);
            if (item->data(Qt::BackgroundRole) != background)
                item->setData(Qt::BackgroundRole, background);
        }
    }
}

void IMU_Screening_Dlg::showCounts()
{
    ui->imu_screening_test_total_num->setText(QString::number(m_register->total()));
    ui->imu_screening_test_succssful_num->setText(QString::number(m_register->passed()));
    // These are totals of the whole register, not of this run. Failures are derived: 120 rows with
    // 117 passes show 3.
    ui->imu_screening_test_failed_num->setText(QString::number(m_register->total() - m_register->passed()));
}

void IMU_Screening_Dlg::setStatus(const QString &text, const QString &style)
{
    // A call without a style leaves the present colour alone. That is how endOfRun can add its
    // note about unsaved results and keep the red or green background.
    ui->label_imu_screening_status_auto_16->setText(text);
    if (!style.isNull())
        ui->label_imu_screening_status_auto_16->setStyleSheet(style);
}

void IMU_Screening_Dlg::loadReferenceSettings()
{
    // Only these three references outlive the program; the three version fields are not loaded or
    // stored here.
    const std::pair<QTextEdit *, const char *> fields[] = {
        {ui->textEdit_tetest_stream_mode_compare_16, kStreamModeKey},
        {ui->textEdit_tetest_sys_clk_compare_16, kSysClkKey},
        {ui->textEdit_tetest_bias2_limit_compare_16, kBias2LimitKey},
    };
    for (const auto &f : fields) {
        QTextEdit *edit = f.first;
        const char *key = f.second;
        edit->setPlaceholderText(QStringLiteral("未设置"));
        edit->setPlainText(appSettings()->value(QLatin1String(key)).toString());
        const bool limit = edit == ui->textEdit_tetest_bias2_limit_compare_16;
        // Called once by hand, since the signal is connected only afterwards: a bad stored value
        // is thus marked as soon as the page is built. Nothing is written back unless trimming
        // changed the text.
        storeReferenceSetting(edit, key, limit);
        // The lambda keeps the key as a bare pointer, which stays valid because the keys are
        // string constants of the class. Running this method twice would connect each field twice.
        connect(edit, &QTextEdit::textChanged, this, [this, edit, key, limit] {
            storeReferenceSetting(edit, key, limit);
        });
    }
}

// An empty field is an unset reference; one that is not a number is unset too
// and shown marked, so that the operator sees nothing is judged against it.
void IMU_Screening_Dlg::storeReferenceSetting(QTextEdit *edit, const char *key, bool limit)
{
    const QString text = edit->toPlainText().trimmed();
    const bool valid = text.isEmpty() || (limit ? bool(ScreeningReferences::limit(text))
                                                : bool(ScreeningReferences::wholeNumber(text)));
    // The mark does not keep the text from being stored, so an invalid entry comes back after a
    // restart, marked again.
    edit->setStyleSheet(valid ? QString() : QString::fromLatin1(kInvalidField));
    // This runs on each edit, so the comparison avoids a write and a sync when the trimmed text is
    // the same: adding a space after "12" still compares as "12".
    if (appSettings()->value(QLatin1String(key)).toString() != text) {
        appSettings()->setValue(QLatin1String(key), text);
        appSettings()->sync();
    }
}

ScreeningReferences IMU_Screening_Dlg::references() const
{
    // Built from the fields on each call, with no cached copy. The version texts go in as typed,
    // while a number that does not parse leaves its reference unset.
    ScreeningReferences refs;
    refs.softwareVer = ui->textEdit_tetest_sw_version_compare_16->toPlainText();
    refs.hardwareVer = ui->textEdit_tetest_hw_version_compare_16->toPlainText();
    refs.boardVer = ui->textEdit_tetest_board_version_compare_16->toPlainText();
    refs.streamMode = ScreeningReferences::wholeNumber(ui->textEdit_tetest_stream_mode_compare_16->toPlainText());
    refs.sysClk = ScreeningReferences::wholeNumber(ui->textEdit_tetest_sys_clk_compare_16->toPlainText());
    refs.bias2Limit = ScreeningReferences::limit(ui->textEdit_tetest_bias2_limit_compare_16->toPlainText());
    return refs;
}

void IMU_Screening_Dlg::display_835e_imu_screening()
{
    const double now = m_clock();
    // Noted before the port check and before the refresh is granted, so a message counts as
    // received even when it leads to no repaint. The tick's silence test uses the same clock, so
    // one replaced by setClock governs both.
    m_run.noteMessage(now);
    if (portConnectedFlag[0].load() == 0)
        return;
    // One copy of the block serves both the decision and the refresh; a second read could return
    // newer data than the data that was accepted.
    const ScreeningRun::Records records = ScreeningRecord::readAll(screeningBlock.read());
    if (!m_run.takeRefresh(records, now))
        return;
    m_run.refresh(records, references());
    paintTable();
    showCounts();
}

void IMU_Screening_Dlg::_ackTimeout_imu_screening_16module()
{
    // A box opened below runs the event loop, and with it this timer: such a
    // nested tick must neither advance nor judge the run.
    if (m_inTick)
        return;
    // Puts the flag back to false on every way out of the slot, including the early returns below.
    QScopedValueRollback<bool> inTick(m_inTick, true);

    FactoryTestPage::tellLinkErrors(this);
    if (portConnectedFlag[0].load() == 0) {
        // Clearing comes first because it sets the status to "N/A" itself; in the other order the
        // hint to the operator would be lost. The silent case below depends on the same order.
        clear_imu_screening_16module();
        setStatus(QStringLiteral("请打开串口"));
        return;
    }
    showCounts();
    // The requests go out on every tick and ahead of the silence test, so a page waiting for the
    // next modules keeps asking for the stream that ends the wait.
    emit Send_CMD_LONG_SIGNAL(CommandIds::ScreeningStep1, 5.0f, 0, 0, 0, 0, 0);
    emit Send_CMD_LONG_SIGNAL(CommandIds::StartStream, CommandIds::StreamScreening, 0, CommandIds::StreamGuardWord1,
                              CommandIds::StreamGuardWord2, CommandIds::StreamGuard5, CommandIds::StreamGuard6);
    if (m_run.isSilent(m_clock())) {
        clear_imu_screening_16module();
        setStatus(QStringLiteral("等待下一测试"));
        return;
    }
    // Once the verdict is on display, later ticks leave it standing instead of going back to the
    // yellow "testing" text.
    if (!m_run.verdictShown()) {
        setStatus(m_run.errorCount() > 0 ? QStringLiteral("正在测试,有错误")
                                         : QStringLiteral("正在测试，正常，请保持静止"),
                  FactoryTestPage::kYellow);
    }
    // The timeline moves one step per call, so its pace is set by the tick period and not by
    // m_clock. The log file is opened on the first step because the save at the end returns at
    // once without an open file.
    const ScreeningRun::TickOutcome step = m_run.advance();
    if (step.firstTick)
        create_testfile_imu_screening();
    if (step.secondPhase) {
        for (int i = 0; i < 3; ++i)
            emit Send_CMD_LONG_SIGNAL(CommandIds::ScreeningStep2, 0, 0, 0, 0, 0, 0);
        playFactorySound(QStringLiteral(":/images/start.wav"));
    }
    if (step.endOfRun)
        endOfRun();
}

void IMU_Screening_Dlg::endOfRun()
{
    // The verdicts come from this one snapshot, fixed before any box opens.
    m_run.endRun(ScreeningRecord::readAll(screeningBlock.read()));
    paintTable();
    if (m_run.errorCount() > 0) {
        playFactorySound(QStringLiteral(":/images/alarm.wav"));
        setStatus(QStringLiteral("测试完成,有错误"), FactoryTestPage::kRedStatus);
    } else {
        playFactorySound(QStringLiteral(":/images/pass.wav"));
        setStatus(QStringLiteral("测试完成，正常"), FactoryTestPage::kGreenStatus);
    }
    // Each serial number is listed once, in slot order. Slots holding A, B, A give A, B: the CSV
    // call for A then writes a line for both of its slots, while the register gets a single result
    // for A.
    QStringList sns;
    for (int m = 0; m < ScreeningRecord::kModules; ++m) {
        if (!m_run.presentAtEnd(m))
            continue;
        const QString sn = m_run.endRecords()[size_t(m)].snText();
        if (!sns.contains(sn))
            sns << sn;
    }
    for (const QString &sn : sns)
        save_testfile_imu_screening(sn);
    m_csv.close();
    // The run's verdicts go in together: a register that cannot take them
    // (locked by another program, read-only) costs one short wait and one
    // message, and the status says that nothing was stored.
    QVector<ProductionRegister::Result> results;
    for (const QString &sn : sns)
        results.append({sn, passedAtEnd(sn)});
    // With no module present the list is empty, which saveAll reports as saved, so no note is
    // added.
    if (!m_register->saveAll(results).saved)
        setStatus(ui->label_imu_screening_status_auto_16->text() + QStringLiteral("（结果未保存！）"));
    showCounts();
}

// Each module has its own verdict; a serial number shared by two slots passes
// only when both passed.
bool IMU_Screening_Dlg::passedAtEnd(const QString &sn) const
{
    // Needed beside passed, which starts as true: a serial number that no slot held at the end
    // would otherwise count as passed. If slots 3 and 7 share a number and only 3 passed, the
    // result is false.
    bool found = false;
    bool passed = true;
    for (int m = 0; m < ScreeningRecord::kModules; ++m) {
        if (!m_run.presentAtEnd(m) || m_run.endRecords()[size_t(m)].snText() != sn)
            continue;
        found = true;
        passed = passed && m_run.passedAtEnd(m);
    }
    return found && passed;
}

void IMU_Screening_Dlg::clear_imu_screening_16module()
{
    // Resets only the display and the run; rows already in the register and lines already in the
    // log stay.
    setStatus(QStringLiteral("N/A"), QStringLiteral("background-color:") + QStringLiteral("white"));
    m_run.clear();
    paintTable();
}

void IMU_Screening_Dlg::create_testfile_imu_screening()
{
    const QDateTime now = QDateTime::currentDateTime();
    // A file that cannot be created costs a warning, not the run: judging and the register go on
    // without the log.
    if (!m_csv.open(QString::fromLatin1(ScreeningCsvLog::kFolder), now)) {
        qDebug() << "Open file failed." << m_csv.path() << m_csv.errorString();
        showWarningNotice(this, QStringLiteral("无法创建筛选日志文件：%1\n%2").arg(m_csv.path(), m_csv.errorString()));
    }
    m_startTime = ScreeningCsvLog::timeText(now);
}

void IMU_Screening_Dlg::save_testfile_imu_screening(QString sn)
{
    if (!m_csv.isOpen())
        return;
    for (int m = 0; m < ScreeningRecord::kModules; ++m) {
        const ScreeningRecord &r = m_run.endRecords()[size_t(m)];
        if (!m_run.presentAtEnd(m) || r.snText() != sn)
            continue;
        m_startTime = ScreeningCsvLog::timeText(QDateTime::currentDateTime());
        if (!m_csv.append(ScreeningCsvLog::line(sn, m_startTime, r, m_run.maxima(m)))) {
            qDebug() << "Write file failed." << m_csv.path() << m_csv.errorString();
            showWarningNotice(this, QStringLiteral("筛选日志写入失败：%1\n%2").arg(m_csv.path(), m_csv.errorString()));
            m_csv.close(); // one message, not one per module
            return;
        }
    }
}

void IMU_Screening_Dlg::create_db_imu_screeing()
{
    // Unlike the set-up in the constructor, this one reports a failure in a box.
    m_register->setUp();
}

void IMU_Screening_Dlg::save_db_imu_screeing(QString sn_ref)
{
    // The verdict comes from the last ended run, so a number not present there is stored as
    // failed.
    m_register->save(sn_ref, passedAtEnd(sn_ref));
    showCounts();
}

void IMU_Screening_Dlg::find_from_db_imu_screeing()
{
    // Counting can also bring up the reminder when the number of passes is a multiple of one
    // hundred.
    m_register->count();
    showCounts();
}

void IMU_Screening_Dlg::init_auto_resize()
{
    // A repeated call drops the old scaler and takes the page's current size as the new base. The
    // containers have to be added before record(), and the sizes recorded before rescale().
    delete m_scaler;
    m_scaler = new LayoutScaler(this, float(width()), float(height()));
    m_scaler->setMode(7);
    m_scaler->addContainer(ui->tabWidget_imu_screening);
    m_scaler->addContainer(ui->tableWidget_835_calib_16);
    m_scaler->record();
    m_scaler->rescale();
}

void IMU_Screening_Dlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resize events can arrive before the constructor has made the scaler.
    if (m_scaler)
        m_scaler->rescale();
}
