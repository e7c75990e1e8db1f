#include "Factory_K500_Dlg.h"
#include "ui_Factory_K500_Dlg.h"

#include "AppSettings.h"
#include "CommandIds.h"
#include "DeviceParamTable.h"
#include "FactoryK500Rules.h"
#include "FactoryPlotLegend.h"
#include "FactorySound.h"
#include "LayoutScaler.h"
#include "LinkState.h"
#include "ProductionRegister.h"

#include <QDateTime>
#include <QDebug>
#include <QMessageBox>
#include <QSettings>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>

namespace R = FactoryK500Rules;

namespace {
const QString kYellow = QStringLiteral("background-color: yellow;color:black");
const QString kRedStatus = QStringLiteral("background-color: red;color:black");
const QString kGreenStatus = QStringLiteral("background-color: green;color:black");
const QString kRedLabel = QStringLiteral("background-color:red");
const QString kWhiteLabel = QStringLiteral("background-color:") + QStringLiteral("white");

constexpr int kSeriesCap = 500;

QString num6(double v)
{
    return QString::number(v, 'g', 6);
}

QString headerK500()
{
    QStringList h{QStringLiteral("test"),       QStringLiteral("sn"),          QStringLiteral("result"),
                  QStringLiteral("start"),      QStringLiteral("operator"),    QStringLiteral("software"),
                  QStringLiteral("hardware"),   QStringLiteral("model"),       QStringLiteral("tests"),
                  QStringLiteral("passes"),     QStringLiteral("fails"),       QStringLiteral("sys_clk"),
                  QStringLiteral("cpu_voltage"), QStringLiteral("fault_code1"), QStringLiteral("fault_code2"),
                  QStringLiteral("acc_noise_bad"), QStringLiteral("acc_noise_bad2"), QStringLiteral("gyro_noise_bad"),
                  QStringLiteral("gyro_noise_bad2"), QStringLiteral("temp1"),   QStringLiteral("temp2"),
                  QStringLiteral("serial1"),    QStringLiteral("serial2"),     QStringLiteral("gyro_bias_x"),
                  QStringLiteral("gyro_bias_y"), QStringLiteral("gyro_bias_z"), QStringLiteral("serial_not_tested"),
                  QStringLiteral("gyro_calibrated")};
    for (int i = 0; i < 12; ++i)
        h << QStringLiteral("max_noise_%1").arg(i);
    h << QStringLiteral("register_total") << QStringLiteral("register_passed");
    return h.join(QLatin1Char(','));
}

double steadySecs()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

Factory_K500_Dlg::Factory_K500_Dlg(QWidget *parent)
    : QWidget(parent),
      ui(new Ui::Factory_K500_Dlg),
      m_resultLog(QStringLiteral("log/FACTORY_K500_LOG"), QStringLiteral("K500_"), headerK500()),
      m_clock(steadySecs),
      m_plot(12, kSeriesCap, {0.01, 0.1, 0.1})
{
    ui->setupUi(this);
    const QVector<Qt::GlobalColor> colours{Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta, Qt::darkCyan, Qt::black};
    ScrollingPlot::setupPlot(ui->ahrs_k500_tet_plot1, QStringLiteral("acc"), 0, 0.05,
                             {QStringLiteral("imu1 x"), QStringLiteral("imu1 y"), QStringLiteral("imu1 z"),
                              QStringLiteral("imu2 x"), QStringLiteral("imu2 y"), QStringLiteral("imu2 z")},
                             colours);
    ScrollingPlot::setupPlot(ui->ahrs_k500_tet_plot2, QStringLiteral("gyro"), 0, 1.0,
                             {QStringLiteral("imu1 x"), QStringLiteral("imu1 y"), QStringLiteral("imu1 z"),
                              QStringLiteral("imu2 x"), QStringLiteral("imu2 y"), QStringLiteral("imu2 z")},
                             colours);
    putLegendInOneRow(ui->ahrs_k500_tet_plot1);
    putLegendInOneRow(ui->ahrs_k500_tet_plot2);
    // The plots count seconds from the page's start.
    m_plotOrigin = m_clock();
    m_plot.clock().setSource([this] { return m_clock() - m_plotOrigin; });

    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &Factory_K500_Dlg::_ackTimeout);
    create_db();
    init_auto_resize();
}

Factory_K500_Dlg::~Factory_K500_Dlg()
{
    delete ui;
}

void Factory_K500_Dlg::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(steadySecs);
    m_plotOrigin = m_clock();
}

QString Factory_K500_Dlg::resultLogPath() const
{
    return m_resultLog.pathFor(QDate::currentDate());
}

void Factory_K500_Dlg::init_auto_resize()
{
    m_scaler.reset(new LayoutScaler(this, width(), height()));
    m_scaler->setMode(7);
    m_scaler->addContainer(ui->ahrs_k500_tet_plot1);
    m_scaler->addContainer(ui->ahrs_k500_tet_plot2);
    m_scaler->record();
    m_scaler->rescale();
}

void Factory_K500_Dlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_scaler)
        m_scaler->rescale();
}

void Factory_K500_Dlg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_tick.start();
    ScrollingPlot::replotAll({ui->ahrs_k500_tet_plot1, ui->ahrs_k500_tet_plot2});
}

void Factory_K500_Dlg::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_tick.stop();
}

void Factory_K500_Dlg::setStatus(const QString &text, const QString &style)
{
    ui->label_ahrs_k500_test_current_status->setText(text);
    ui->label_ahrs_k500_test_current_status->setStyleSheet(style);
}

void Factory_K500_Dlg::setRed(QLabel *label)
{
    label->setStyleSheet(kRedLabel);
}

void Factory_K500_Dlg::setWhite(QLabel *label)
{
    label->setStyleSheet(kWhiteLabel);
}

QString Factory_K500_Dlg::operatorName() const
{
    return ui->textEdit_ahrs_k500_user_name->toPlainText();
}

void Factory_K500_Dlg::showCounts()
{
    ui->ahrs_k500_test_total_num->setText(QString::number(m_registerTotal));
    ui->ahrs_k500_test_succssful_num->setText(QString::number(m_registerPassed));
    ui->ahrs_k500_test_failed_num->setText(QString::number(m_registerTotal - m_registerPassed));
}

// --------------------------------------------------------------- live records

void Factory_K500_Dlg::displayK500_test()
{
    if (portConnectedFlag[0].load() == 0 || operatorName().isEmpty())
        return;
    const int clockIndex = ui->comboBox_k500_sysclk->currentIndex();
    const double now = m_clock();
    lastUpdateTime = now;
    if (judged)
        return;
    const FactoryK500Fields f = readFactoryK500(factoryK500TestRecord.read());
    const bool rawView = ui->checkBox_dont_show_std->isChecked();

    const double x = m_plot.now();
    if (m_plot.appendClock().due(x)) {
        m_plot.makeRoom();
        for (int q = 0; q < 3; ++q) {
            if (rawView) {
                m_plot.series(q).append(x, double(f.imu1Acc[q]));
                m_plot.series(3 + q).append(x, double(f.imu2Acc[q]));
                m_plot.series(6 + q).append(x, double(f.imu1Gyro[q]));
                m_plot.series(9 + q).append(x, double(f.imu2Gyro[q]));
            } else {
                m_plot.series(q).append(x, double(f.noiseOf(0, q)));
                m_plot.series(3 + q).append(x, double(f.noiseOf(1, q)));
                m_plot.series(6 + q).append(x, double(f.noiseOf(0, 3 + q)));
                m_plot.series(9 + q).append(x, double(f.noiseOf(1, 3 + q)));
            }
        }
    }
    if (!m_plot.refreshClock().due(x))
        return;

    for (int g = 0; g < 6; ++g) {
        m_plot.showSeries(ui->ahrs_k500_tet_plot1, g, g);
        m_plot.showSeries(ui->ahrs_k500_tet_plot2, g, 6 + g);
    }
    ScrollingPlot::scrollTo(ui->ahrs_k500_tet_plot1, x, 5.0, rawView ? 6 : 0);
    ScrollingPlot::scrollTo(ui->ahrs_k500_tet_plot2, x, 5.0, rawView ? 6 : 0);

    snText = factorySnText(f);
    // The expected firmware of a running test is the one it started with.
    const std::optional<uint32_t> expected =
        running ? std::optional<uint32_t>(m_expectedVersion) : R::expectedVersion(ui->textEdit_k500_software_ver->toPlainText());
    const bool versionWrong = expected && *expected != f.softwareVersion;
    if (versionWrong)
        ++faultCount;
    emit displayVersionToMain(QString::number(f.softwareVersion), QString::number(f.hardwareVersion),
                              QString::number(f.snPart0), QString::number(f.snPart1), QString::number(f.snPart2),
                              R::boardText(f.modelNumber), QStringLiteral("0"), QStringLiteral("0"),
                              QStringLiteral("0"), versionWrong ? 1 : 0);

    ui->ahrs_k500_test_cpu_votage->setText(QString::number(double(f.cpuVoltage), 'f', 2));
    if (R::cpuVoltageFault(f.cpuVoltage)) {
        setRed(ui->ahrs_k500_test_cpu_votage);
        ++faultCount;
    }
    ui->ahrs_k500_test_crystal->setText(QString::number(f.sysClock));
    if (!R::clockOk(f.sysClock, clockIndex)) {
        setRed(ui->ahrs_k500_test_crystal);
        ++faultCount;
    }
    for (int q = 0; q < 3; ++q) {
        maxLevels[q] = std::max(maxLevels[q], f.noiseOf(0, q));
        maxLevels[6 + q] = std::max(maxLevels[6 + q], f.noiseOf(0, 3 + q));
    }

    struct Noise {
        QLabel *label;
        int first;
        const double *limits;
    };
    const Noise noises[2] = {{ui->ahrs_k500_test_acc_noise1, 0, R::kAccNoiseLimit},
                             {ui->ahrs_k500_test_gyro_noise1, 3, R::kGyroNoiseLimit}};
    for (const Noise &n : noises) {
        const float values[3] = {f.noiseOf(0, n.first), f.noiseOf(0, n.first + 1), f.noiseOf(0, n.first + 2)};
        const R::NoiseVerdict v = R::noiseVerdict(values, n.limits, n.label->text());
        if (v.good)
            setWhite(n.label);
        else
            setRed(n.label);
        if (!v.text.isEmpty())
            n.label->setText(v.text);
        if (v.fault)
            ++faultCount;
    }

    ui->ahrs_k500_test_fault_code_imu1->setText(QString::number(f.imu1FaultCode));
    if (R::faultCodeFault(f.imu1FaultCode)) {
        setRed(ui->ahrs_k500_test_fault_code_imu1);
        ++faultCount;
    }

    ui->ahrs_k500_test_serial1->setText(QStringLiteral("串口1：") + QString::number(f.serial1State));
    ui->ahrs_k500_test_serial2->setText(QStringLiteral("串口2：") + QString::number(f.serial2State));
    const bool dontTest1 = running ? m_dontTestSerial1 : ui->checkBox_dont_test_serial1->isChecked();
    const bool dontTest = running ? m_dontTestSerial : ui->checkBox_dont_test_serial->isChecked();
    const R::SerialFaults sf = R::serialFaults(f.serial1State, f.serial2State, dontTest1, dontTest);
    if (sf.port1) {
        setRed(ui->ahrs_k500_test_serial1);
        ++faultCount;
    }
    if (sf.port2) {
        setRed(ui->ahrs_k500_test_serial2);
        ++faultCount;
    }

    const bool calib = running ? m_calibChosen : ui->checkBox_calib_gyro->isChecked();
    if (calib && calibSent && calibReadTime > 0 && now - calibReadTime > R::kShowBiasAfter) {
        ui->ahrs_k500_test_calib_gyro_bias1->setText(QStringLiteral("零偏:") + QString::number(double(deviceParam(8)), 'f', 4));
        ui->ahrs_k500_test_calib_gyro_bias2->setText(QStringLiteral("零偏:") + QString::number(double(deviceParam(9)), 'f', 4));
        ui->ahrs_k500_test_calib_gyro_bias3->setText(QStringLiteral("零偏:") + QString::number(double(deviceParam(10)), 'f', 4));
    }
    showCounts();

    ui->ahrs_k500_test_tempature_imu1->setText(QStringLiteral("温度:") + QString::number(double(f.imu1Temp), 'f', 1));
    if (R::temperatureFault(f.imu1Temp)) {
        setRed(ui->ahrs_k500_test_tempature_imu1);
        ++faultCount;
    }
}

// --------------------------------------------------------------- timed test

void Factory_K500_Dlg::_ackTimeout()
{
    // A tick inside one of this tick's modal boxes waits its turn.
    if (m_inTick)
        return;
    m_inTick = true;
    tick();
    m_inTick = false;
}

void Factory_K500_Dlg::tick()
{
    if (linkErrorCount.load() > 5) {
        linkErrorCount = 0;
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("串口硬件已断开，请重新连接！"),
                                 QMessageBox::Ok);
    }
    if (!running)
        testLength = ui->checkBox_calib_gyro->isChecked() ? R::kCalibTest : R::kShortTest;
    emit Send_CMD_LONG_SIGNAL(CommandIds::StartStream, CommandIds::StreamFactoryK500, 0.0f,
                              CommandIds::StreamGuardWord1, CommandIds::StreamGuardWord2, CommandIds::StreamGuard5,
                              CommandIds::StreamGuard6);

    if (operatorName().isEmpty()) {
        setStatus(QStringLiteral("请输入姓名"), kYellow);
        clear_k500_test();
        return;
    }
    if (ui->label_ahrs_k500_test_current_status->text() == QStringLiteral("请输入姓名")) {
        setStatus(QStringLiteral("等待下一测试"), kYellow);
        clear_k500_test();
    }
    if (portConnectedFlag[0].load() == 0) {
        setStatus(QStringLiteral("请打开串口"), kYellow);
        clear_k500_test();
        return;
    }
    if (ui->label_ahrs_k500_test_current_status->text() == QStringLiteral("请打开串口")) {
        setStatus(QStringLiteral("等待下一测试"), kYellow);
        clear_k500_test();
    }

    const double now = m_clock();
    if (now - lastUpdateTime > R::kSilenceSecs) {
        if (!judged && !calibSent) {
            setStatus(QStringLiteral("无连接，等待中"), kRedStatus);
            running = false;
            waitingAfterIdle = true;
            clear_k500_test();
            return;
        }
        if (judged) {
            setStatus(QStringLiteral("等待下一测试"), kYellow);
            clear_k500_test();
            running = false;
            ui->progressBar_k500_test->setValue(0);
            return;
        }
        // Calibrating: gaps are tolerated.
    }

    if (!running && (judged || waitingAfterIdle)) {
        const std::optional<uint32_t> expected = R::expectedVersion(ui->textEdit_k500_software_ver->toPlainText());
        if (!expected) {
            // Not a test at all: every module would fail on the version.
            setStatus(QStringLiteral("请输入参考版本号（十进制数字）"), kYellow);
            return;
        }
        m_expectedVersion = *expected;
        m_calibChosen = ui->checkBox_calib_gyro->isChecked();
        m_dontTestSerial1 = ui->checkBox_dont_test_serial1->isChecked();
        m_dontTestSerial = ui->checkBox_dont_test_serial->isChecked();
        testLength = m_calibChosen ? R::kCalibTest : R::kShortTest;

        judged = false;
        running = true;
        faultCount = 0;
        startTime = now;
        setStatus(QStringLiteral("测试中，请注意保持静止！"), kYellow);
        for (QLabel *l : {ui->ahrs_k500_test_cpu_votage, ui->ahrs_k500_test_crystal, ui->ahrs_k500_test_fault_code_imu1,
                          ui->ahrs_k500_test_acc_noise1, ui->ahrs_k500_test_gyro_noise1,
                          ui->ahrs_k500_test_tempature_imu1, ui->ahrs_k500_test_serial1, ui->ahrs_k500_test_serial2})
            setWhite(l);
        playFactorySound(QStringLiteral(":/images/start.wav"));
        for (int i = 8; i <= 10; ++i)
            setDeviceParam(i, 0.0f);
        std::fill(std::begin(maxLevels), std::end(maxLevels), 0.0f);
        calibSent = false;
        calibRead = false;
        calibReadTime = 0;
        startTimeText = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MMdd_HHmm_ss"));
    }

    const double t = now - startTime;
    if (startTime > 0 && !judged && m_calibChosen) {
        if (t >= R::kCalibAt && !calibSent) {
            emit Send_CMD_LONG_SIGNAL(CommandIds::GyroCalib, 0, 0, 0, 0, 0, 0);
            setStatus(QStringLiteral("校准陀螺,请确保静止！"), kYellow);
            calibSent = true;
        }
        if (t >= R::kReadBackAt && calibSent && !calibRead) {
            calibReadTime = now;
            calibRead = true;
            emit signal_gyro_calib_result_read();
            setStatus(QStringLiteral("读取陀螺校准结果"), kYellow);
        }
    }
    if (t >= testLength) {
        if (startTime == 0 || judged)
            return;
        judge();
    } else if (startTime > 0) {
        ui->progressBar_k500_test->setValue(int(t / testLength * 100));
    }
}

void Factory_K500_Dlg::judge()
{
    // The verdict is settled before any box can open.
    judged = true;
    waitingAfterIdle = false;
    ++testNumber;
    const float bias[3] = {deviceParam(8), deviceParam(9), deviceParam(10)};
    if (m_calibChosen && R::calibFault(bias[0], bias[1], bias[2])) {
        setRed(ui->ahrs_k500_test_calib_gyro_bias1);
        setRed(ui->ahrs_k500_test_calib_gyro_bias2);
        setRed(ui->ahrs_k500_test_calib_gyro_bias3);
        ++faultCount;
    }
    const uint16_t faults = faultCount;
    ++testsRun;
    if (faults == 0)
        ++passesRun;
    else
        ++failsRun;
    const FactoryK500Fields f = readFactoryK500(factoryK500TestRecord.read());

    save_db(); // may show a notice (modal)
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
    if (!m_resultLog.append(resultLine(f, faults != 0), QDate::currentDate(), &error)) {
        qWarning().noquote() << error;
        setStatus(ui->label_ahrs_k500_test_current_status->text() + QStringLiteral("（日志写入失败）"),
                  ui->label_ahrs_k500_test_current_status->styleSheet());
    }
    QSettings *s = appSettings();
    s->setValue(QStringLiteral("k500_factory/k500_clk"), ui->comboBox_k500_sysclk->currentIndex());
    s->setValue(QStringLiteral("k500_factory/k500_version"), ui->textEdit_k500_software_ver->toPlainText());
    s->setValue(QStringLiteral("k500_factory/k500_name"), operatorName());
    s->sync();
    ui->progressBar_k500_test->setValue(100);
    faultCount = 0;
}

QString Factory_K500_Dlg::resultLine(const FactoryK500Fields &f, bool failed) const
{
    const QString good = QStringLiteral("良好");
    QStringList fields;
    fields << QString::number(testNumber) << snText << QString::number(failed ? 1 : 0) << startTimeText
           << FactoryResultLog::field(operatorName()) << QString::number(f.softwareVersion)
           << QString::number(f.hardwareVersion) << QString::number(f.modelNumber) << QString::number(testsRun)
           << QString::number(passesRun) << QString::number(failsRun) << QString::number(f.sysClock)
           << num6(double(f.cpuVoltage)) << QString::number(f.imu1FaultCode) << QString::number(f.imu2FaultCode)
           << QString::number(ui->ahrs_k500_test_acc_noise1->text() != good ? 1 : 0) << QStringLiteral("0")
           << QString::number(ui->ahrs_k500_test_gyro_noise1->text() != good ? 1 : 0) << QStringLiteral("0")
           << num6(double(f.imu1Temp)) << num6(double(f.imu2Temp)) << QString::number(f.serial1State)
           << QString::number(f.serial2State) << num6(double(deviceParam(8))) << num6(double(deviceParam(9)))
           << num6(double(deviceParam(10))) << QString::number(m_dontTestSerial ? 1 : 0)
           << QString::number(m_calibChosen ? 1 : 0);
    for (float m : maxLevels)
        fields << num6(double(m));
    fields << QString::number(m_registerTotal) << QString::number(m_registerPassed);
    return fields.join(QLatin1Char(','));
}

void Factory_K500_Dlg::clear_k500_test()
{
    emit displayVersionToMain(QStringLiteral("N/A"), QStringLiteral("N/A"), QStringLiteral("N/A"), QString(),
                              QString(), QStringLiteral("N/A"), QStringLiteral("N/A"), QStringLiteral("N/A"),
                              QStringLiteral("N/A"), 0);
    for (QLabel *l : {ui->ahrs_k500_test_acc_noise1, ui->ahrs_k500_test_gyro_noise1, ui->ahrs_k500_test_fault_code_imu1,
                      ui->ahrs_k500_test_cpu_votage, ui->ahrs_k500_test_crystal})
        l->setText(QStringLiteral("N/A"));
    ui->ahrs_k500_test_tempature_imu1->setText(QStringLiteral("温度:N/A"));
    ui->ahrs_k500_test_serial1->setText(QStringLiteral("串口1：N/A"));
    ui->ahrs_k500_test_serial2->setText(QStringLiteral("串口2：N/A"));
    for (QLabel *l : {ui->ahrs_k500_test_calib_gyro_bias1, ui->ahrs_k500_test_calib_gyro_bias2,
                      ui->ahrs_k500_test_calib_gyro_bias3})
        l->setText(QStringLiteral("零偏：N/A"));
    for (QLabel *l : {ui->ahrs_k500_test_cpu_votage, ui->ahrs_k500_test_crystal, ui->ahrs_k500_test_fault_code_imu1,
                      ui->ahrs_k500_test_acc_noise1, ui->ahrs_k500_test_gyro_noise1, ui->ahrs_k500_test_tempature_imu1,
                      ui->ahrs_k500_test_serial1, ui->ahrs_k500_test_serial2, ui->ahrs_k500_test_calib_gyro_bias1,
                      ui->ahrs_k500_test_calib_gyro_bias2, ui->ahrs_k500_test_calib_gyro_bias3})
        setWhite(l);
}

// --------------------------------------------------------------- register

void Factory_K500_Dlg::create_db()
{
    if (!m_register)
        m_register.reset(new ProductionRegister(QStringLiteral("factory_k500"),
                                                QString::fromLatin1(ProductionRegister::kFileK500),
                                                QString::fromLatin1(ProductionRegister::kTableK500),
                                                ProductionRegister::Policy::FirstPassStands));
    m_register->setUp();
}

void Factory_K500_Dlg::save_db()
{
    const ProductionRegister::SaveOutcome out = m_register->save(snText, faultCount == 0);
    m_saveFailed = !out.saved;
    m_registerTotal = m_register->total();
    m_registerPassed = m_register->passed();
}

void Factory_K500_Dlg::find_from_db()
{
    m_register->count();
    m_registerTotal = m_register->total();
    m_registerPassed = m_register->passed();
}
