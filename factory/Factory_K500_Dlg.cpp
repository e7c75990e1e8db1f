/*
 * Shows and judges the records of a K500 module and supplies its steps of the shared timed test,
 * with an optional gyro calibration. prepareTest freezes the operator's choices in members, and
 * while a test runs these replace the form's boxes. Records enter through displayK500_test, which
 * plots them and, at the refresh pace, colours labels and raises faultCount. The timer enters
 * through _ackTimeout, and the base calls back into the start, the timed steps and judge. The
 * calibration result travels by another way, through device parameters 8 to 10, which are zeroed
 * at a start and read at the verdict.
 */
#include "Factory_K500_Dlg.h"
#include "ui_Factory_K500_Dlg.h"

#include "AppSettings.h"
#include "CommandIds.h"
#include "DeviceParamTable.h"
#include "FactoryK500Rules.h"
#include "FactoryPlotLegend.h"
#include "LinkState.h"
#include "ProductionRegister.h"

#include <QSettings>
#include <qcustomplot.h>

#include <algorithm>

namespace R = FactoryK500Rules;

namespace {
// setRed and setWhite compare a label's whole style sheet with these strings, so a label styled in
// any other way is simply restyled.
const QString kRedLabel = QStringLiteral("background-color:red");
const QString kWhiteLabel = QStringLiteral("background-color:") + QStringLiteral("white");

constexpr int kSeriesCap = 500;

// Names the log's columns in the order of resultLine: 28 fixed names, 12 noise maxima, then the
// two register totals. Both functions must change together.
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
} // namespace

// The base is built before ui exists, so it learns of the widgets only through bindForm, after
// setupUi. Of the 12 series, the first six belong to the acc plot and the last six to the gyro
// plot.
Factory_K500_Dlg::Factory_K500_Dlg(QWidget *parent)
    : FactoryTestPage({QStringLiteral("log/FACTORY_K500_LOG"), QStringLiteral("K500_"), headerK500(), 12, kSeriesCap,
                       CommandIds::StreamFactoryK500, R::kSilenceSecs},
                      parent),
      ui(new Ui::Factory_K500_Dlg)
{
    ui->setupUi(this);
    bindForm({ui->label_ahrs_k500_test_current_status, ui->progressBar_k500_test, ui->textEdit_ahrs_k500_user_name,
              ui->ahrs_k500_test_total_num, ui->ahrs_k500_test_succssful_num, ui->ahrs_k500_test_failed_num});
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

    connect(&tickTimer(), &QTimer::timeout, this, &Factory_K500_Dlg::_ackTimeout);
    // The last argument marks a call made while the page is built; create_db repeats it without
    // that.
    setUpRegister(QStringLiteral("factory_k500"), ProductionRegister::kFileK500, ProductionRegister::kTableK500, true);
    init_auto_resize();
}

Factory_K500_Dlg::~Factory_K500_Dlg()
{
    delete ui;
}

void Factory_K500_Dlg::init_auto_resize()
{
    rescaleOver({ui->ahrs_k500_tet_plot1, ui->ahrs_k500_tet_plot2});
}

void Factory_K500_Dlg::replot()
{
    ScrollingPlot::replotAll({ui->ahrs_k500_tet_plot1, ui->ahrs_k500_tet_plot2});
}

// A style sheet set again, even the same one, re-polishes the label.
void Factory_K500_Dlg::setRed(QLabel *label)
{
    if (label->styleSheet() != kRedLabel)
        label->setStyleSheet(kRedLabel);
}

void Factory_K500_Dlg::setWhite(QLabel *label)
{
    if (label->styleSheet() != kWhiteLabel)
        label->setStyleSheet(kWhiteLabel);
}

// --------------------------------------------------------------- live records

void Factory_K500_Dlg::displayK500_test()
{
    // Must come first: it sets lastUpdateTime, read below, and refuses records that are not to be
    // judged, so the labels of a judged module stay as they were.
    if (!recordArrived())
        return;
    const int clockIndex = ui->comboBox_k500_sysclk->currentIndex();
    const double now = lastUpdateTime;
    const FactoryK500Fields f = readFactoryK500(factoryK500TestRecord.read());
    // Chooses only what is plotted. The judgement below works on the noise values in either view.
    const bool rawView = ui->checkBox_dont_show_std->isChecked();

    const double x = m_plot.now();
    if (m_plot.appendClock().due(x)) {
        m_plot.makeRoom();
        // Series run imu1 acc, imu2 acc, imu1 gyro, imu2 gyro, three axes each. noiseOf takes the
        // IMU and a channel, 0 to 2 for acc and 3 to 5 for gyro, so noiseOf(1, 4) goes to series
        // 10.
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
    // Everything below, judging included, runs at the refresh pace. A record between two refreshes
    // can add a plot point but no fault.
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
    // With no readable version on an idle page, expected is empty and nothing is compared. A
    // running test has one, since prepareTest refuses to start without it.
    const bool versionWrong = expected && *expected != f.softwareVersion;
    if (versionWrong)
        ++faultCount;
    emit displayVersionToMain(QString::number(f.softwareVersion), QString::number(f.hardwareVersion),
                              QString::number(f.snPart0), QString::number(f.snPart1), QString::number(f.snPart2),
                              R::boardText(f.modelNumber), QStringLiteral("0"), QStringLiteral("0"),
                              QStringLiteral("0"), versionWrong ? 1 : 0);

    ui->ahrs_k500_test_cpu_votage->setText(QString::number(double(f.cpuVoltage), 'f', 2));
    // A label reddened here stays red when later values are good, while its text follows the
    // record. Only resetForTest or clear_k500_test whitens it. The fault is counted again on each
    // refresh that finds it.
    if (R::cpuVoltageFault(f.cpuVoltage)) {
        setRed(ui->ahrs_k500_test_cpu_votage);
        ++faultCount;
    }
    ui->ahrs_k500_test_crystal->setText(QString::number(f.sysClock));
    if (!R::clockOk(f.sysClock, clockIndex)) {
        setRed(ui->ahrs_k500_test_crystal);
        ++faultCount;
    }
    // Only imu1 is gathered: slots 0 to 2 take acc and 6 to 8 gyro. The others keep the zero of
    // the reset and are logged as such.
    for (int q = 0; q < 3; ++q) {
        maxLevels[q] = std::max(maxLevels[q], f.noiseOf(0, q));
        maxLevels[6 + q] = std::max(maxLevels[6 + q], f.noiseOf(0, 3 + q));
    }

    // What differs between the two noise checks: the label, the first of its three noiseOf
    // channels and the limits, so that one loop serves both.
    struct Noise {
        QLabel *label;
        int first;
        const double *limits;
    };
    const Noise noises[2] = {{ui->ahrs_k500_test_acc_noise1, 0, R::kAccNoiseLimit},
                             {ui->ahrs_k500_test_gyro_noise1, 3, R::kGyroNoiseLimit}};
    for (const Noise &n : noises) {
        const float values[3] = {f.noiseOf(0, n.first), f.noiseOf(0, n.first + 1), f.noiseOf(0, n.first + 2)};
        // The label's present text goes into the verdict, so the label is part of the state:
        // writing other text into it can change the next result.
        const R::NoiseVerdict v = R::noiseVerdict(values, n.limits, n.label->text());
        // Unlike the other labels, these turn white again when the values are good. The colour
        // follows good and the count follows fault, two separate answers of the rule.
        if (v.good)
            setWhite(n.label);
        else
            setRed(n.label);
        // An empty text means that the label keeps what it shows.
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
    // A running test uses the choices it started with; an idle page follows the boxes as they are
    // now.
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
    // The biases appear only once more than kShowBiasAfter seconds have passed since the read-back
    // was requested, which gives the reply time to reach parameters 8 to 10. A calibReadTime of 0
    // means that no read-back was requested.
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
    runTick();
}

// Reads the form once for the whole test. Ticking a box or editing the version in mid-test
// therefore changes neither the length, the steps nor the limits that depend on these four
// members.
bool Factory_K500_Dlg::prepareTest()
{
    const std::optional<uint32_t> expected = R::expectedVersion(ui->textEdit_k500_software_ver->toPlainText());
    if (!expected) {
        // Not a test at all: every module would fail on the version.
        setStatus(QStringLiteral("请输入参考版本号（十进制数字）"), kYellow);
        return false;
    }
    // Set only after the version has proved readable, so a refused start leaves all four members
    // as they were.
    m_expectedVersion = *expected;
    m_calibChosen = ui->checkBox_calib_gyro->isChecked();
    m_dontTestSerial1 = ui->checkBox_dont_test_serial1->isChecked();
    m_dontTestSerial = ui->checkBox_dont_test_serial->isChecked();
    return true;
}

// Whitens the labels but leaves their text, which clear_k500_test sets.
void Factory_K500_Dlg::resetForTest()
{
    for (QLabel *l : {ui->ahrs_k500_test_cpu_votage, ui->ahrs_k500_test_crystal, ui->ahrs_k500_test_fault_code_imu1,
                      ui->ahrs_k500_test_acc_noise1, ui->ahrs_k500_test_gyro_noise1, ui->ahrs_k500_test_tempature_imu1,
                      ui->ahrs_k500_test_serial1, ui->ahrs_k500_test_serial2})
        setWhite(l);
    // Without this, a module that never answers the read-back would be judged and logged with the
    // previous module's biases.
    for (int i = 8; i <= 10; ++i)
        setDeviceParam(i, 0.0f);
    std::fill(std::begin(maxLevels), std::end(maxLevels), 0.0f);
    calibSent = false;
    calibRead = false;
    calibReadTime = 0;
}

void Factory_K500_Dlg::timedSteps(double t, double now)
{
    // Without calibration the test has no timed steps; it only gathers records until judge.
    if (!m_calibChosen)
        return;
    // The flag sends the command once, although the condition holds on every later tick.
    if (t >= R::kCalibAt && !calibSent) {
        emit Send_CMD_LONG_SIGNAL(CommandIds::GyroCalib, 0, 0, 0, 0, 0, 0);
        setStatus(QStringLiteral("校准陀螺,请确保静止！"), kYellow);
        calibSent = true;
    }
    // Waits for calibSent as well as the time, so a result is never asked for before its
    // calibration. The time kept here starts the delay after which the live display shows the
    // biases.
    if (t >= R::kReadBackAt && calibSent && !calibRead) {
        calibReadTime = now;
        calibRead = true;
        emit signal_gyro_calib_result_read();
        setStatus(QStringLiteral("读取陀螺校准结果"), kYellow);
    }
}

double Factory_K500_Dlg::testSeconds() const
{
    // A running test keeps the length it started with.
    const bool calib = running ? m_calibChosen : ui->checkBox_calib_gyro->isChecked();
    return calib ? R::kCalibTest : R::kShortTest;
}

// The calibration check may add the last fault, so it comes before the count is taken and the
// verdict made.
void Factory_K500_Dlg::judge()
{
    beginVerdict();
    // Copied once, so that the check and the log line use the same three numbers.
    const float bias[3] = {deviceParam(8), deviceParam(9), deviceParam(10)};
    if (m_calibChosen && R::calibFault(bias[0], bias[1], bias[2])) {
        setRed(ui->ahrs_k500_test_calib_gyro_bias1);
        setRed(ui->ahrs_k500_test_calib_gyro_bias2);
        setRed(ui->ahrs_k500_test_calib_gyro_bias3);
        ++faultCount;
    }
    // A local copy keeps the counted verdict, the recorded fault number and the line's result
    // field in agreement, even if faultCount changes during the save.
    const uint16_t faults = faultCount;
    countVerdict(faults != 0);
    const FactoryK500Fields f = readFactoryK500(factoryK500TestRecord.read());
    // The line is made after the save, for the register's totals, but from
    // the record and the calibration result the verdict saw: a reply that
    // comes while the save's notice is up changes neither.
    recordVerdict(faults, [&] { return resultLine(f, bias, faults != 0); });
    // Keeps the clock choice, the version text and the operator at every verdict, passed or
    // failed. sync writes them out now instead of at some later moment.
    QSettings *s = appSettings();
    s->setValue(QStringLiteral("k500_factory/k500_clk"), ui->comboBox_k500_sysclk->currentIndex());
    s->setValue(QStringLiteral("k500_factory/k500_version"), ui->textEdit_k500_software_ver->toPlainText());
    s->setValue(QStringLiteral("k500_factory/k500_name"), operatorName());
    s->sync();
}

// Runs inside recordVerdict, when m_registerTotal and m_registerPassed are up to date; the record
// and biases are handed in because they must be the older ones.
QString Factory_K500_Dlg::resultLine(const FactoryK500Fields &f, const float bias[3], bool failed) const
{
    // The noise columns are taken from the labels, not from the record: any text but this one is
    // logged as 1, even the N/A of a cleared page. It must match the text that noiseVerdict gives
    // for a good result.
    const QString good = QStringLiteral("良好");
    QStringList fields;
    // Values follow headerK500 column by column. The two literal zeros fill acc_noise_bad2 and
    // gyro_noise_bad2, and the typed operator name goes through FactoryResultLog::field because
    // the line is comma-separated.
    fields << QString::number(testNumber) << snText << QString::number(failed ? 1 : 0) << startTimeText
           << FactoryResultLog::field(operatorName()) << QString::number(f.softwareVersion)
           << QString::number(f.hardwareVersion) << QString::number(f.modelNumber) << QString::number(testsRun)
           << QString::number(passesRun) << QString::number(failsRun) << QString::number(f.sysClock)
           << num6(double(f.cpuVoltage)) << QString::number(f.imu1FaultCode) << QString::number(f.imu2FaultCode)
           << QString::number(ui->ahrs_k500_test_acc_noise1->text() != good ? 1 : 0) << QStringLiteral("0")
           << QString::number(ui->ahrs_k500_test_gyro_noise1->text() != good ? 1 : 0) << QStringLiteral("0")
           << num6(double(f.imu1Temp)) << num6(double(f.imu2Temp)) << QString::number(f.serial1State)
           << QString::number(f.serial2State) << num6(double(bias[0])) << num6(double(bias[1]))
           << num6(double(bias[2])) << QString::number(m_dontTestSerial ? 1 : 0)
           << QString::number(m_calibChosen ? 1 : 0);
    for (float m : maxLevels)
        fields << num6(double(m));
    fields << QString::number(m_registerTotal) << QString::number(m_registerPassed);
    return fields.join(QLatin1Char(','));
}

// Resets only what is shown. The maxima and the calibration flags wait for resetForTest at the
// next start.
void Factory_K500_Dlg::clear_k500_test()
{
    clearMainVersion();
    // For the two noise labels N/A is also the text that the next noiseVerdict starts from.
    for (QLabel *l : {ui->ahrs_k500_test_acc_noise1, ui->ahrs_k500_test_gyro_noise1, ui->ahrs_k500_test_fault_code_imu1,
                      ui->ahrs_k500_test_cpu_votage, ui->ahrs_k500_test_crystal})
        l->setText(QStringLiteral("N/A"));
    ui->ahrs_k500_test_tempature_imu1->setText(QStringLiteral("温度:N/A"));
    ui->ahrs_k500_test_serial1->setText(QStringLiteral("串口1：N/A"));
    ui->ahrs_k500_test_serial2->setText(QStringLiteral("串口2：N/A"));
    for (QLabel *l : {ui->ahrs_k500_test_calib_gyro_bias1, ui->ahrs_k500_test_calib_gyro_bias2,
                      ui->ahrs_k500_test_calib_gyro_bias3})
        l->setText(QStringLiteral("零偏：N/A"));
    // Includes the three bias labels, which judge may have reddened and resetForTest does not
    // whiten.
    for (QLabel *l : {ui->ahrs_k500_test_cpu_votage, ui->ahrs_k500_test_crystal, ui->ahrs_k500_test_fault_code_imu1,
                      ui->ahrs_k500_test_acc_noise1, ui->ahrs_k500_test_gyro_noise1, ui->ahrs_k500_test_tempature_imu1,
                      ui->ahrs_k500_test_serial1, ui->ahrs_k500_test_serial2, ui->ahrs_k500_test_calib_gyro_bias1,
                      ui->ahrs_k500_test_calib_gyro_bias2, ui->ahrs_k500_test_calib_gyro_bias3})
        setWhite(l);
}

// --------------------------------------------------------------- register

void Factory_K500_Dlg::create_db()
{
    setUpRegister(QStringLiteral("factory_k500"), ProductionRegister::kFileK500, ProductionRegister::kTableK500);
}

void Factory_K500_Dlg::save_db()
{
    saveResult();
}

void Factory_K500_Dlg::find_from_db()
{
    countResults();
}
