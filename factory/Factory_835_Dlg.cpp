#include "Factory_835_Dlg.h"
#include "ui_Factory_835_Dlg.h"

#include "CommandIds.h"
#include "Factory835Rules.h"
#include "FactoryPlotLegend.h"
#include "FactorySound.h"
#include "LayoutScaler.h"
#include "LinkState.h"
#include "ProductionRegister.h"

#include <QDateTime>
#include <QDebug>
#include <QMessageBox>
#include <QTableWidgetItem>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>

namespace R = Factory835Rules;

namespace {
const QString kYellow = QStringLiteral("background-color: yellow;color:black");
const QString kRedStatus = QStringLiteral("background-color: red;color:black");
const QString kGreenStatus = QStringLiteral("background-color: green;color:black");
const QColor kFailColour(Qt::red);
const QColor kPassColour(Qt::green);

constexpr int kSeriesCap = 300;
constexpr int kLevelRow0 = 7;
constexpr int kStatusColumn = 7;
constexpr int kRows = 13;

QString num6(double v)
{
    return QString::number(v, 'g', 6);
}

QString header835()
{
    QStringList h{QStringLiteral("test"), QStringLiteral("sn"), QStringLiteral("result"), QStringLiteral("start"),
                  QStringLiteral("operator"), QStringLiteral("software"), QStringLiteral("hardware"),
                  QStringLiteral("model"), QStringLiteral("tests"), QStringLiteral("passes"),
                  QStringLiteral("fails"), QStringLiteral("sys_clk"), QStringLiteral("status_a"),
                  QStringLiteral("status_b"), QStringLiteral("status_c"), QStringLiteral("status_d"),
                  QStringLiteral("status_seen"), QStringLiteral("detect1"), QStringLiteral("detect2"),
                  QStringLiteral("detect3"), QStringLiteral("reboot_failed")};
    for (int g = 0; g < 4; ++g)
        for (int k = 0; k < 6; ++k)
            h << QStringLiteral("max_level_%1_%2").arg(g).arg(k);
    return h.join(QLatin1Char(','));
}

double steadySecs()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

Factory_835_Dlg::Factory_835_Dlg(QWidget *parent)
    : QWidget(parent),
      ui(new Ui::Factory_835_Dlg),
      m_resultLog(QStringLiteral("log/FACTORY_835_LOG"), QStringLiteral("835_"), header835()),
      m_clock(steadySecs),
      m_plot(24, kSeriesCap, {0.01, 0.1, 0.1})
{
    ui->setupUi(this);
    m_plots = {ui->ahrs_835e_test_plot_1, ui->ahrs_835e_test_plot_2, ui->ahrs_835e_test_plot_3,
               ui->ahrs_835e_test_plot_11, ui->ahrs_835e_test_plot_12, ui->ahrs_835e_test_plot_13};
    const QVector<Qt::GlobalColor> colours{Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta};
    for (int k = 0; k < 6; ++k)
        ScrollingPlot::setupPlot(m_plots[size_t(k)], QStringLiteral("level %1").arg(k), 0, 0.2,
                                 {QStringLiteral("g1"), QStringLiteral("g2"), QStringLiteral("g3"),
                                  QStringLiteral("g4")},
                                 colours);
    for (QCustomPlot *p : m_plots)
        putLegendInOneRow(p);
    // The plots count seconds from the page's start.
    m_plotOrigin = m_clock();
    m_plot.clock().setSource([this] { return m_clock() - m_plotOrigin; });

    ui->tableWidget_835e->setHorizontalHeaderLabels({QStringLiteral("项目"), QStringLiteral("组1"),
                                                      QStringLiteral("组2"), QStringLiteral("组3"),
                                                      QStringLiteral("组4"), QString(), QStringLiteral("项目"),
                                                      QStringLiteral("值")});
    ui->tableWidget_835e->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->tableWidget_835e->horizontalHeader()->setStretchLastSection(true);
    // Every cell exists from the start, so a judgement can always colour it.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < ui->tableWidget_835e->columnCount(); ++c)
            ui->tableWidget_835e->setItem(r, c, new QTableWidgetItem);
    fillCaptions();

    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &Factory_835_Dlg::_ackTimeout_835e);
    create_db_835e();
    init_auto_resize();
}

Factory_835_Dlg::~Factory_835_Dlg()
{
    delete ui;
}

void Factory_835_Dlg::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(steadySecs);
    m_plotOrigin = m_clock();
}

QString Factory_835_Dlg::resultLogPath() const
{
    return m_resultLog.pathFor(QDate::currentDate());
}

void Factory_835_Dlg::fillCaptions()
{
    for (int k = 0; k < 7; ++k)
        setCell(k, 0, QStringLiteral("数值%1").arg(k));
    for (int k = 0; k < 6; ++k)
        setCell(kLevelRow0 + k, 0, QStringLiteral("幅值%1").arg(k));
    const QStringList status{QStringLiteral("时间标"), QStringLiteral("系统时钟"), QStringLiteral("状态E"),
                             QStringLiteral("检测1"),  QStringLiteral("检测2"),    QStringLiteral("检测3"),
                             QStringLiteral("状态A"),  QStringLiteral("状态B"),    QStringLiteral("状态C"),
                             QStringLiteral("状态D"),  QStringLiteral("状态F")};
    for (int r = 0; r < status.size(); ++r)
        setCell(r, 6, status.at(r));
}

void Factory_835_Dlg::init_auto_resize()
{
    m_scaler.reset(new LayoutScaler(this, width(), height()));
    m_scaler->setMode(7);
    m_scaler->addContainer(ui->tabWidget_2);
    m_scaler->addContainer(ui->tableWidget_835e);
    for (QCustomPlot *p : m_plots)
        m_scaler->addContainer(p);
    m_scaler->record();
    m_scaler->rescale();
}

void Factory_835_Dlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_scaler)
        m_scaler->rescale();
}

void Factory_835_Dlg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_tick.start();
    ScrollingPlot::replotAll({m_plots[0], m_plots[1], m_plots[2], m_plots[3], m_plots[4], m_plots[5]});
}

void Factory_835_Dlg::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_tick.stop();
}

// --------------------------------------------------------------- table cells

QTableWidgetItem *Factory_835_Dlg::cell(int row, int column) const
{
    return ui->tableWidget_835e->item(row, column);
}

void Factory_835_Dlg::setCell(int row, int column, const QString &text)
{
    if (QTableWidgetItem *c = cell(row, column))
        c->setText(text);
}

void Factory_835_Dlg::markRed(int row, int column)
{
    if (QTableWidgetItem *c = cell(row, column))
        c->setBackground(kFailColour);
}

bool Factory_835_Dlg::isRed(int row, int column) const
{
    const QTableWidgetItem *c = cell(row, column);
    return c && c->background().style() != Qt::NoBrush && c->background().color() == kFailColour;
}

void Factory_835_Dlg::setStatus(const QString &text, const QString &style)
{
    ui->label_835e_test_current_status->setText(text);
    ui->label_835e_test_current_status->setStyleSheet(style);
}

QString Factory_835_Dlg::operatorName() const
{
    return ui->textEdit_835e_test_user_name->toPlainText();
}

void Factory_835_Dlg::showCounts()
{
    ui->ahrs_v3v4_test1->setText(QString::number(m_registerTotal));
    ui->ahrs_v3v4_test2->setText(QString::number(m_registerPassed));
    ui->ahrs_v3v4_test3->setText(QString::number(m_registerTotal - m_registerPassed));
}

// --------------------------------------------------------------- live records

void Factory_835_Dlg::display_835e_test()
{
    if (portConnectedFlag[0].load() == 0 || operatorName().isEmpty())
        return;
    const double now = m_clock();
    lastUpdateTime = now;
    if (judged)
        return;
    const Factory835Fields f = readFactory835(factory835TestRecord.read());

    const double x = m_plot.now();
    if (m_plot.appendClock().due(x)) {
        m_plot.makeRoom();
        for (int g = 0; g < 4; ++g)
            for (int k = 0; k < 6; ++k)
                m_plot.series(g * 6 + k).append(x, double(float(f.sensorLevels[g][k]) / 1000.0f));
    }
    if (m_plot.refreshClock().due(x)) {
        m_last = f;
        for (int k = 0; k < 6; ++k) {
            for (int g = 0; g < 4; ++g)
                m_plot.showSeries(m_plots[size_t(k)], g, g * 6 + k);
            ScrollingPlot::scrollTo(m_plots[size_t(k)], x, 5.0, 4);
        }

        const bool softwareWrong = !R::softwareOk(f.softwareVersion);
        if (softwareWrong)
            ++faultCount;
        emit displayVersionToMain(QString::number(f.softwareVersion), QString::number(f.hardwareVersion),
                                  QString::number(f.snPart0), QString::number(f.snPart1),
                                  QString::number(f.snPart2), R::boardText(f.modelWord), QStringLiteral("0"),
                                  QStringLiteral("0"), QStringLiteral("0"), softwareWrong ? 1 : 0);
        snText = factorySnText(f);
        maxTimeStamp = std::max(maxTimeStamp, f.timeStampMs);

        setCell(0, kStatusColumn, QString::number(f.timeStampMs));
        const double t = now - startTime;
        for (int g = 0; g < 4; ++g) {
            const int column = g + 1;
            for (int k = 0; k < 6; ++k)
                setCell(k, column, num6(double(f.sensorValues[g][k]) / 1000.0));
            setCell(6, column, num6(double(f.sensorValues[g][6]) / 100.0));
            for (int k = 0; k < 6; ++k) {
                const int row = kLevelRow0 + k;
                const uint16_t v = f.sensorLevels[g][k];
                if (!isRed(row, column))
                    setCell(row, column, num6(double(float(v) / 1000.0f)));
                // Judged only inside a running test's window.
                if (running && !judged && R::levelFault(k, v, t)) {
                    markRed(row, column);
                    ++faultCount;
                }
            }
        }
        for (int g = 0; g < 4; ++g)
            for (int k = 0; k < 6; ++k)
                maxLevels[g * 6 + k] = std::max(maxLevels[g * 6 + k], float(f.sensorLevels[g][k]));

        if (!rebootSent) {
            const uint32_t values[10] = {f.sysClock,     f.statusE, f.detectState1, f.detectState2, f.detectState3,
                                         f.statusA,      f.statusB, f.statusC,      f.statusD,      f.statusF};
            for (int r = 1; r <= 10; ++r)
                if (!isRed(r, kStatusColumn))
                    setCell(r, kStatusColumn, QString::number(values[r - 1]));
            if (!R::clockOk(f.sysClock)) {
                markRed(1, kStatusColumn);
                ++faultCount;
            }
            if (f.statusE == 1)
                statusSeen = true;
            const uint8_t detect[3] = {f.detectState1, f.detectState2, f.detectState3};
            for (int i = 0; i < 3; ++i) {
                if (R::detectFault(detect[i], f.timeStampMs)) {
                    markRed(3 + i, kStatusColumn);
                    ++faultCount;
                    if (i == 0)
                        qDebug() << "_835e_test_rev_detect_error";
                }
            }
        }
        const uint8_t status[4] = {f.statusA, f.statusB, f.statusC, f.statusD};
        for (int i = 0; i < 4; ++i) {
            if (!R::statusOk(i, status[i])) {
                markRed(6 + i, kStatusColumn);
                ++faultCount;
            }
        }
    }
    showCounts();
}

// --------------------------------------------------------------- timed test

void Factory_835_Dlg::_ackTimeout_835e()
{
    // A tick that fires inside one of this tick's modal boxes waits its turn:
    // it must neither start the next module nor judge this one again.
    if (m_inTick)
        return;
    m_inTick = true;
    tick();
    m_inTick = false;
}

void Factory_835_Dlg::tick()
{
    if (linkErrorCount.load() > 5) {
        linkErrorCount = 0;
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("串口硬件已断开，请重新连接！"),
                                 QMessageBox::Ok);
    }
    emit Send_CMD_LONG_SIGNAL(CommandIds::StartStream, CommandIds::StreamFactory835, 0.0f,
                              CommandIds::StreamGuardWord1, CommandIds::StreamGuardWord2, CommandIds::StreamGuard5,
                              CommandIds::StreamGuard6);

    const QString status = ui->label_835e_test_current_status->text();
    if (operatorName().isEmpty()) {
        setStatus(QStringLiteral("请输入姓名"), kYellow);
        clear_835e_test();
        return;
    }
    if (status == QStringLiteral("请输入姓名")) {
        setStatus(QStringLiteral("等待下一测试"), kYellow);
        clear_835e_test();
    }
    if (portConnectedFlag[0].load() == 0) {
        setStatus(QStringLiteral("请打开串口"), kYellow);
        clear_835e_test();
        return;
    }
    if (ui->label_835e_test_current_status->text() == QStringLiteral("请打开串口")) {
        setStatus(QStringLiteral("等待下一测试"), kYellow);
        clear_835e_test();
    }

    const double now = m_clock();
    if (now - lastUpdateTime > R::kSilenceSecs) {
        if (!judged && !rebootSent) {
            setStatus(QStringLiteral("无连接，等待中"), kRedStatus);
            running = false;
            waitingAfterIdle = true;
            clear_835e_test();
            return;
        }
        if (judged) {
            setStatus(QStringLiteral("等待下一测试"), kYellow);
            clear_835e_test();
            running = false;
            ui->progressBar_ahrs_835e_test->setValue(0);
            return;
        }
        // Rebooting: the gap is expected.
    }

    if (!running && (judged || waitingAfterIdle)) {
        judged = false;
        running = true;
        faultCount = 0;
        startTime = now;
        setStatus(QStringLiteral("测试中，请注意保持静止！"), kYellow);
        clear_835e_test();
        playFactorySound(QStringLiteral(":/images/start.wav"));
        std::fill(std::begin(maxLevels), std::end(maxLevels), 0.0f);
        rebootSent = false;
        timeStampRead = false;
        startTimeText = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MMdd_HHmm_ss"));
    }

    const double t = now - startTime;
    if (startTime > 0 && !judged) {
        if (t >= R::kRebootAt && !rebootSent) {
            emit Send_CMD_LONG_SIGNAL(CommandIds::SoftReboot, 0, 0, 0, 0, 0, 0);
            setStatus(QStringLiteral("测试RST重启"), kYellow);
            rebootSent = true;
        }
        if (t >= R::kTimeStampAt && rebootSent && !timeStampRead) {
            timeStampRead = true;
            setStatus(QStringLiteral("读取时间标"), kYellow);
        }
    }
    if (t >= R::kJudgeAt) {
        if (startTime == 0 || judged)
            return;
        judge();
    } else if (startTime > 0) {
        ui->progressBar_ahrs_835e_test->setValue(int(t / R::kJudgeAt * 100));
    }
}

void Factory_835_Dlg::judge()
{
    // Everything the verdict rests on is settled before any box can open.
    judged = true;
    waitingAfterIdle = false;
    ++testNumber;
    const Factory835Fields f = readFactory835(factory835TestRecord.read());
    if (R::restarted(f.timeStampMs, maxTimeStamp)) {
        rebootFailed = false;
        cell(0, kStatusColumn)->setBackground(kPassColour);
    } else {
        markRed(0, kStatusColumn);
        ++faultCount;
        rebootFailed = true;
    }
    const bool failed = faultCount != 0;
    ++testsRun;
    if (failed)
        ++failsRun;
    else
        ++passesRun;
    // A status byte never seen fails only the line's result field.
    const QString line = resultLine(f, failed || !statusSeen);
    const uint16_t faults = faultCount;

    save_db_835e(); // may show a notice (modal)
    const QString unsaved = m_saveFailed ? QStringLiteral("（结果未保存！）") : QString();
    if (faults == 0) {
        setStatus(QStringLiteral("测试通过") + unsaved, kGreenStatus);
        playFactorySound(QStringLiteral(":/images/pass.wav"));
    } else {
        setStatus(QStringLiteral("测试不通过，出现故障") + unsaved, kRedStatus);
        playFactorySound(QStringLiteral(":/images/alarm.wav"));
    }
    showCounts();
    QString error;
    if (!m_resultLog.append(line, QDate::currentDate(), &error)) {
        qWarning().noquote() << error;
        setStatus(ui->label_835e_test_current_status->text() + QStringLiteral("（日志写入失败）"),
                  ui->label_835e_test_current_status->styleSheet());
    }
    ui->progressBar_ahrs_835e_test->setValue(100);
    faultCount = 0;
}

QString Factory_835_Dlg::resultLine(const Factory835Fields &f, bool failed) const
{
    QStringList fields;
    fields << QString::number(testNumber) << snText << QString::number(failed ? 1 : 0) << startTimeText
           << FactoryResultLog::field(operatorName()) << QString::number(f.softwareVersion)
           << QString::number(f.hardwareVersion) << QString::number(f.modelWord) << QString::number(testsRun)
           << QString::number(passesRun) << QString::number(failsRun) << QString::number(f.sysClock)
           << QString::number(f.statusA) << QString::number(f.statusB) << QString::number(f.statusC)
           << QString::number(f.statusD) << QString::number(statusSeen ? 1 : 0) << QString::number(f.detectState1)
           << QString::number(f.detectState2) << QString::number(f.detectState3)
           << QString::number(rebootFailed ? 1 : 0);
    for (float m : maxLevels)
        fields << num6(double(m / 1000.0f));
    return fields.join(QLatin1Char(','));
}

void Factory_835_Dlg::clear_835e_test()
{
    emit displayVersionToMain(QStringLiteral("N/A"), QStringLiteral("N/A"), QStringLiteral("N/A"), QString(),
                              QString(), QStringLiteral("N/A"), QStringLiteral("N/A"), QStringLiteral("N/A"),
                              QStringLiteral("N/A"), 0);
    for (int r = 0; r <= 10; ++r)
        ui->tableWidget_835e->setItem(r, kStatusColumn, new QTableWidgetItem);
    for (int c = 1; c <= 4; ++c)
        for (int r = 0; r < kRows; ++r)
            ui->tableWidget_835e->setItem(r, c, new QTableWidgetItem);
    rebootFailed = false;
    statusSeen = false;
    maxTimeStamp = 0;
}

// --------------------------------------------------------------- register

void Factory_835_Dlg::create_db_835e()
{
    if (!m_register)
        m_register.reset(new ProductionRegister(QStringLiteral("factory_835"),
                                                QString::fromLatin1(ProductionRegister::kFile835),
                                                QString::fromLatin1(ProductionRegister::kTable835),
                                                ProductionRegister::Policy::FirstPassStands));
    m_register->setUp();
}

void Factory_835_Dlg::save_db_835e()
{
    const ProductionRegister::SaveOutcome out = m_register->save(snText, faultCount == 0);
    m_saveFailed = !out.saved;
    // The save ends with a count; the page takes the totals it found.
    m_registerTotal = m_register->total();
    m_registerPassed = m_register->passed();
}

void Factory_835_Dlg::find_from_db_835e()
{
    m_register->count();
    m_registerTotal = m_register->total();
    m_registerPassed = m_register->passed();
}
