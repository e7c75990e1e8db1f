/*
 * Turns incoming AHRS samples into curves on three scrolling plots, value labels and a relay
 * signal. The other display slots end in the overload with ten floats, which drops a sample unless
 * port 0 is connected and the current page index is below 2. One time reading per sample is put to
 * three clocks of the shared plot state, so storing points, redrawing and updating labels run at
 * separate rates. The three selector boxes decide which series are stored and shown, while the
 * labels take every value whatever is selected.
 */
#include "AHRS_Dlg.h"
#include "ui_AHRS_Dlg.h"

#include "CommandIds.h"
#include "LayoutScaler.h"
#include "LinkState.h"

#include <cmath>

namespace {
// Series 0..11: ax ay az, gx gy gz, roll pitch yaw, |acc|, temp, |gyro|.
enum Series { Ax, Ay, Az, Gx, Gy, Gz, Roll, Pitch, Yaw, AccNorm, Temp, GyroNorm, SeriesCount };

// Selector item 0 shows the three axes of its plot, 1..3 one axis, 4 only the
// fourth graph (norm, or the temperature on the attitude plot).
bool axisSelected(int selector, int axis)
{
    // The item number is one above the axis: selector 2 picks axis 1 (y) only. Selector 4 matches
    // no axis, because axis + 1 ends at 3.
    return selector == 0 || selector == axis + 1;
}

QString fixed(const QString &prefix, float value, int decimals)
{
    // Rounds to a fixed number of decimals, so 1.23456 with 3 gives "1.235". QString::number
    // ignores the system locale and writes a dot.
    return prefix + QString::number(double(value), 'f', decimals);
}
} // namespace

AHRS_Dlg::AHRS_Dlg(QWidget *parent)
    : QWidget(parent), ui(new Ui::AHRS_Dlg), m_plot(SeriesCount, kSeriesCap, {0.01, 0.02, 0.1})
{
    // The widgets exist only after setupUi, so init_plots has to follow it.
    ui->setupUi(this);
    init_plots();
}

// Defined here because the unique_ptr member needs LayoutScaler as a complete type when it is
// destroyed, and the header only declares it.
AHRS_Dlg::~AHRS_Dlg()
{
    delete ui;
}

void AHRS_Dlg::init_plots()
{
    // The item order is a contract: axisSelected and the tests for index 4 in displayAHRSValue
    // work on positions, not on these texts.
    ui->comboBox_module_14->addItems({"All", "ax", "ay", "az", "norm"});
    ui->comboBox_module_15->addItems({"All", "gx", "gy", "gz", "norm"});
    ui->comboBox_module_16->addItems({"All", "roll", "pitch", "yaw", "temp"});

    // Colours go by graph number, so the fourth one (cyan) belongs to the norm or temperature
    // graph.
    const QVector<Qt::GlobalColor> colours{Qt::red, Qt::blue, Qt::green, Qt::cyan};
    ScrollingPlot::setupPlot(ui->ahrs_plot1, QStringLiteral("accel"), -2, 2, {"x", "y", "z", "norm"}, colours);
    ScrollingPlot::setupPlot(ui->ahrs_plot2, QStringLiteral("gyro"), -100, 100, {"x", "y", "z", "norm"}, colours);
    ScrollingPlot::setupPlot(ui->ahrs_plot3, QStringLiteral("attitude"), -100, 100, {"roll", "pitch", "yaw", "temp"},
                             colours);

    m_plot.clock().start();
    buildScaler();
}

void AHRS_Dlg::buildScaler()
{
    // Replaces any earlier scaler, which lets init_auto_resize run again later. The plots are
    // added before record and rescale are called.
    m_scaler.reset(new LayoutScaler(this, width(), height()));
    m_scaler->setMode(7);
    m_scaler->addContainer(ui->ahrs_plot1);
    m_scaler->addContainer(ui->ahrs_plot2);
    m_scaler->addContainer(ui->ahrs_plot3);
    m_scaler->record();
    m_scaler->rescale();
}

void AHRS_Dlg::init_auto_resize()
{
    buildScaler();
}

void AHRS_Dlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize that arrives before the scaler is built is passed to the base class only.
    if (m_scaler)
        m_scaler->rescale();
}

void AHRS_Dlg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ScrollingPlot::replotAll({ui->ahrs_plot1, ui->ahrs_plot2, ui->ahrs_plot3});
}

void AHRS_Dlg::cmd_start(uint32_t index)
{
    // Only index 0 requests the stream; other indices are ignored.
    if (index != 0)
        return;
    emit Send_CMD_LONG_SIGNAL(CommandIds::StartStream, CommandIds::StreamAhrs, 0.0f, CommandIds::StreamGuardWord1,
                              CommandIds::StreamGuardWord2, CommandIds::StreamGuard5, CommandIds::StreamGuard6);
}

// The gate comes before any clock is asked, so a dropped sample changes neither plots nor labels
// and is not relayed.
void AHRS_Dlg::displayAHRSValue(float ax, float ay, float az, float gx, float gy, float gz, float roll, float pitch,
                                float yaw, float temp)
{
    // Shown while this page or the instrument page is current.
    if (portConnectedFlag[0].load() == 0 || currentPageIndex.load() >= 2)
        return;

    const int accSel = ui->comboBox_module_14->currentIndex();
    const int gyroSel = ui->comboBox_module_15->currentIndex();
    const int attSel = ui->comboBox_module_16->currentIndex();
    // Taken once, so that the stored point, the scroll position and the label update of one sample
    // agree on the time.
    const double t = m_plot.now();
    const float accNorm = std::sqrt(ax * ax + ay * ay + az * az);
    const float gyroNorm = std::sqrt(gx * gx + gy * gy + gz * gz);

    // Indexed by Series, so the order must follow the enum: accNorm is 9, temp 10 and gyroNorm 11.
    const float values[SeriesCount] = {ax, ay, az, gx, gy, gz, roll, pitch, yaw, accNorm, temp, gyroNorm};
    bool fed[SeriesCount];
    for (int axis = 0; axis < 3; ++axis) {
        // Relies on the three axes of each group being consecutive in Series: Gx + 2 is 5, which
        // is Gz.
        fed[Ax + axis] = axisSelected(accSel, axis);
        fed[Gx + axis] = axisSelected(gyroSel, axis);
        fed[Roll + axis] = axisSelected(attSel, axis);
    }
    // The fourth series is fed only when it is selected by itself; item 0 ("All") covers just the
    // three axes.
    fed[AccNorm] = accSel == 4;
    fed[Temp] = attSel == 4;
    fed[GyroNorm] = gyroSel == 4;

    // Samples that arrive between two due times are left out of the curves, not averaged. Room is
    // made before the new points are appended.
    if (m_plot.appendClock().due(t)) {
        m_plot.makeRoom();
        for (int s = 0; s < SeriesCount; ++s)
            if (fed[s])
                m_plot.series(s).append(t, double(values[s]));
    }

    if (m_plot.refreshClock().due(t)) {
        // Graph g of each plot shows series base + g, the fourth its norm/temp.
        struct PlotMap {
            QCustomPlot *plot;
            int base;
            int fourth;
        };
        // For the gyro plot the base is 3, so graphs 0..2 show series 3..5 and graph 3 shows
        // series 11.
        const PlotMap plots[3] = {{ui->ahrs_plot1, Ax, AccNorm}, {ui->ahrs_plot2, Gx, GyroNorm},
                                  {ui->ahrs_plot3, Roll, Temp}};
        for (const PlotMap &p : plots) {
            // A graph whose series is not selected is skipped and gets no new data here.
            for (int g = 0; g < 3; ++g)
                if (fed[p.base + g])
                    m_plot.showSeries(p.plot, g, p.base + g);
            if (fed[p.fourth])
                m_plot.showSeries(p.plot, 3, p.fourth);
        }
        // Scrolls after the graphs of all three plots have been given their data, using the same t
        // for each.
        for (const PlotMap &p : plots)
            ScrollingPlot::scrollTo(p.plot, t, 5.0, 3);
    }

    if (m_plot.labelClock().due(t)) {
        // The relay shares the label clock, so the instrument page gets one sample per label
        // update, unaffected by the selectors.
        emit displayInstrument(ax, ay, az, gx, gy, gz, roll, pitch, yaw, temp);
        ui->label_1000->setText(fixed(QStringLiteral("ACCX："), ax, 3));
        ui->label_1001->setText(fixed(QStringLiteral("ACCY："), ay, 3));
        ui->label_1002->setText(fixed(QStringLiteral("ACCZ："), az, 3));
        ui->label_1003->setText(fixed(QStringLiteral("GYROX："), gx, 3));
        ui->label_1004->setText(fixed(QStringLiteral("GYROY："), gy, 3));
        ui->label_1005->setText(fixed(QStringLiteral("GYROZ："), gz, 3));
        ui->label_1006->setText(fixed(QStringLiteral("ROLL："), roll, 2));
        ui->label_1007->setText(fixed(QStringLiteral("PITCH："), pitch, 2));
        ui->label_1008->setText(fixed(QStringLiteral("YAW："), yaw, 2));
        ui->label_ahrs_gyro_norm->setText(fixed(QStringLiteral("GYR_NORM："), gyroNorm, 4));
        ui->label_1009->setText(fixed(QStringLiteral("ACC_NORM："), accNorm, 4));
        ui->label_1010->setText(fixed(QStringLiteral("TEMP："), temp, 2));
    }
}

void AHRS_Dlg::displayAHRSValue(AhrsSample s)
{
    // Passing ten floats selects the other overload, so this does not call itself.
    displayAHRSValue(s.ax, s.ay, s.az, s.gx, s.gy, s.gz, s.roll, s.pitch, s.yaw, s.temp);
}

void AHRS_Dlg::displayAHRSValue_MAG(AhrsMagSample m)
{
    const AhrsSample &s = m.s;
    displayAHRSValue_MAG(s.ax, s.ay, s.az, s.gx, s.gy, s.gz, s.roll, s.pitch, s.yaw, s.temp, m.mx, m.my, m.mz);
}

void AHRS_Dlg::displayAHRSValue_MAG(float ax, float ay, float az, float gx, float gy, float gz, float roll,
                                    float pitch, float yaw, float temp, float mx, float my, float mz)
{
    // The common values go through the normal path first. The magnetometer labels then use a clock
    // of their own, since labelClock may already have been asked for this sample.
    displayAHRSValue(ax, ay, az, gx, gy, gz, roll, pitch, yaw, temp);
    const double tm = m_plot.now();
    if (m_magLabels.due(tm)) {
        ui->label_mx->setText(fixed(QStringLiteral("MX："), mx, 2));
        ui->label_my->setText(fixed(QStringLiteral("MY："), my, 2));
        ui->label_mz->setText(fixed(QStringLiteral("MZ："), mz, 2));
    }
}
