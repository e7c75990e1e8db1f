/*
 * Plots inertial samples in three scrolling graphs and prints one record of the module table as
 * text. The constructor fills the selectors, sets up the graphs and starts the plot clock before
 * any sample is handled. display9IMU then works at two rates: it appends the selected values to
 * the series often, and trims, redraws and relabels less often. The record selector only writes
 * the shared nineImuSelect, which the labels read back at their next refresh.
 */
#include "NineIMUDlg.h"
#include "ui_NineIMUDlg.h"

#include "CommandIds.h"
#include "LayoutScaler.h"
#include "LinkState.h"

#include <QDebug>
#include <array>
#include <cmath>

namespace {
// Series 0..3 acceleration plot (x y z norm), 4..6 angular rate (x y z),
// 7..10 attitude plot (roll pitch yaw temp).
constexpr int kAccBase = 0, kGyroBase = 4, kAttBase = 7, kSeriesCount = 11;
// Records run from 0 to 32; the selector's items, the range check in its slot and the clamp before
// the table is read all use this count.
constexpr int kRecords = 33;

QString fixed(const QString &prefix, float value, int decimals)
{
    return prefix + QString::number(double(value), 'f', decimals);
}
} // namespace

NineIMUDlg::NineIMUDlg(QWidget *parent)
    // Points every 10 ms; axes, replots and labels every 100 ms. The graphs keep
    // only what the 10 s window shows, so a long session does not pile up points.
    : QWidget(parent), ui(new Ui::NineIMUDlg), m_plot(kSeriesCount, 0, {0.01, 0.1, 0.1})
{
    ui->setupUi(this);
    init_plots();
    init_auto_resize();
    // The form's connection by name is already there; this one is refused as a
    // duplicate, so the slot runs once per change.
    connect(ui->comboBox_module_9imu_select, SIGNAL(currentIndexChanged(int)), this,
            SLOT(on_comboBox_module_9imu_select_currentIndexChanged(int)), Qt::UniqueConnection);
}

NineIMUDlg::~NineIMUDlg()
{
    delete ui;
}

void NineIMUDlg::init_plots()
{
    // Entry 0 means all curves and entry k + 1 means curve k alone; display9IMU relies on this
    // order in all three curve selectors.
    ui->comboBox_module_27->addItems({"All", "ax", "ay", "az", "norm"});
    ui->comboBox_module_26->addItems({"All", "gx", "gy", "gz"});
    QStringList records;
    for (int i = 0; i < kRecords; ++i)
        records << QString::number(i);
    // If the selector was empty, this moves its index from -1 to 0, and the slot connected by name
    // stores record 0 at once.
    ui->comboBox_module_9imu_select->addItems(records);
    ui->comboBox_module_28->addItems({"All", "roll", "pitch", "yaw", "temp"});

    const QVector<Qt::GlobalColor> colours{Qt::red, Qt::blue, Qt::green, Qt::cyan};
    ScrollingPlot::setupPlot(ui->nine_imu_plot1, QStringLiteral("accel"), -2, 2, {"x", "y", "z", "norm"}, colours);
    ScrollingPlot::setupPlot(ui->nine_imu_plot2, QStringLiteral("gyro"), -100, 100, {"x", "y", "z"}, colours);
    ScrollingPlot::setupPlot(ui->nine_imu_plot3, QStringLiteral("attitude"), -100, 100,
                             {"roll", "pitch", "yaw", "temp"}, colours);
    m_plot.clock().start();
}

void NineIMUDlg::init_auto_resize()
{
    m_scaler.reset(new LayoutScaler(this, width(), height()));
    m_scaler->setMode(7);
    m_scaler->addContainer(ui->nine_imu_plot1);
    m_scaler->addContainer(ui->nine_imu_plot2);
    m_scaler->addContainer(ui->nine_imu_plot3);
    m_scaler->record();
    m_scaler->rescale();
}

void NineIMUDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_scaler)
        m_scaler->rescale();
}

void NineIMUDlg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // display9IMU does not test whether the page is in front, so data goes on arriving while it is
    // hidden; this draws the graphs afresh as the page appears.
    ScrollingPlot::replotAll({ui->nine_imu_plot1, ui->nine_imu_plot2, ui->nine_imu_plot3});
}

void NineIMUDlg::cmd_start(uint32_t index)
{
    if (index != 7)
        return;
    emit Send_CMD_LONG_SIGNAL(CommandIds::StartStream, CommandIds::StreamNineAxis, 0.0f, CommandIds::StreamGuardWord1,
                              CommandIds::StreamGuardWord2, CommandIds::StreamGuard5, CommandIds::StreamGuard6);
}

void NineIMUDlg::on_comboBox_module_9imu_select_currentIndexChanged(int index)
{
    // An emptied selector reports -1; the link must never see a record beyond 32.
    if (index < 0 || index >= kRecords)
        return;
    // The cast loses nothing after the check above, as 0 to 32 fits in a byte.
    nineImuSelect.store(uint8_t(index));
    qDebug().noquote() << QStringLiteral("nine_imu_select:%1").arg(nineImuSelect.load());
}

void NineIMUDlg::display9IMU(AhrsSample s)
{
    display9IMU(s.ax, s.ay, s.az, s.gx, s.gy, s.gz, s.roll, s.pitch, s.yaw, s.temp);
}

void NineIMUDlg::display9IMU(float ax, float ay, float az, float gx, float gy, float gz, float roll, float pitch,
                             float yaw, float temp)
{
    if (portConnectedFlag[0].load() == 0)
        return;
    const double t = m_plot.now();
    // Worked out before the append test because the ACC_NORM label needs it at a refresh too; 0,
    // 0.6 and 0.8 give 1.0.
    const float norm = std::sqrt(ax * ax + ay * ay + az * az);

    if (m_plot.appendClock().due(t)) {
        const int accSel = ui->comboBox_module_27->currentIndex();
        const int gyroSel = ui->comboBox_module_26->currentIndex();
        const int attSel = ui->comboBox_module_28->currentIndex();
        const float acc[4] = {ax, ay, az, norm};
        const float gyro[3] = {gx, gy, gz};
        const float att[4] = {roll, pitch, yaw, temp};
        for (int k = 0; k < 4; ++k)
            if (accSel == 0 || accSel == k + 1)
                m_plot.series(kAccBase + k).append(t, double(acc[k]));
        // With gyroSel at 2 only k = 1 passes, so gy goes to series 4 + 1 = 5.
        for (int k = 0; k < 3; ++k)
            if (gyroSel == 0 || gyroSel == k + 1)
                m_plot.series(kGyroBase + k).append(t, double(gyro[k]));
        for (int k = 0; k < 4; ++k)
            if (attSel == 0 || attSel == k + 1)
                m_plot.series(kAttBase + k).append(t, double(att[k]));
    }

    // Any append is done by now, so returning here skips a redraw but loses no point.
    if (!m_plot.refreshClock().due(t))
        return;
    // At t = 25 this drops points older than 15 s. A deselected curve gets no new points, and its
    // old ones go out here as they age.
    m_plot.dropBefore(t - kWindowSecs);
    for (int g = 0; g < 4; ++g)
        m_plot.showSeries(ui->nine_imu_plot1, g, kAccBase + g);
    for (int g = 0; g < 3; ++g)
        m_plot.showSeries(ui->nine_imu_plot2, g, kGyroBase + g);
    for (int g = 0; g < 4; ++g)
        m_plot.showSeries(ui->nine_imu_plot3, g, kAttBase + g);
    ScrollingPlot::scrollTo(ui->nine_imu_plot1, t, kWindowSecs, 3);
    ScrollingPlot::scrollTo(ui->nine_imu_plot2, t, kWindowSecs, 3);
    ScrollingPlot::scrollTo(ui->nine_imu_plot3, t, kWindowSecs, 3, 3);

    // One consistent copy of the chosen record, taken under the table's lock.
    const int k = std::min<int>(nineImuSelect.load(), kRecords - 1);
    // The seven floats leave the lambda by value, so the text is formatted after inspect has
    // returned. Elements 0 to 2 are shown as acceleration, 3 to 5 as angular rate and 6 as
    // temperature.
    const auto rec = moduleRawFrame.inspect([k](const ModuleRawFrame &f) {
        std::array<float, 7> r;
        for (int i = 0; i < 7; ++i)
            r[size_t(i)] = f.record[k][i];
        return r;
    });
    ui->label_1022->setText(fixed(QStringLiteral("ACCX："), rec[0], 3));
    ui->label_1025->setText(fixed(QStringLiteral("ACCY："), rec[1], 3));
    ui->label_1029->setText(fixed(QStringLiteral("ACCZ："), rec[2], 3));
    ui->label_1023->setText(fixed(QStringLiteral("GYROX："), rec[3], 3));
    ui->label_1026->setText(fixed(QStringLiteral("GYROY："), rec[4], 3));
    ui->label_1030->setText(fixed(QStringLiteral("GYROZ："), rec[5], 3));
    ui->label_1028->setText(fixed(QStringLiteral("ACC_NORM："), norm, 4));
    ui->label_1032->setText(fixed(QStringLiteral("TEMP："), rec[6], 2));
}
