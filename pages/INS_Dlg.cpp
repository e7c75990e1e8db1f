/*
 * Turns INS/GNSS messages into label text and three scrolling plots. rev_gps_from_worker() takes
 * one copy of the shared record, plots it, rewrites the record labels when their clock is due, and
 * merges its GPS and DRTK arguments into m_fix, which flushFixLabels() writes out at once or from
 * a one-shot timer. displayINS_Debug() is a second source of samples and ends in the same
 * plotSample(), so both share one set of clocks and series. The debug buttons go the other way:
 * they store a parameter value and then signal it.
 */
#include "INS_Dlg.h"
#include "ui_INS_Dlg.h"

#include "CommandIds.h"
#include "DeviceParamTable.h"
#include "LayoutScaler.h"
#include "LinkState.h"

#include <cmath>
#include <cstring>

namespace {
// Series 0..3 acceleration (x y z norm), 4..6 angular rate, 7..10 attitude
// (roll pitch yaw) and the RTK heading.
constexpr int kAccBase = 0, kGyroBase = 4, kAttBase = 7, kHeading = 10, kSeriesCount = 11;

// Byte offsets in the 312-byte record.
namespace Off {
// The offsets follow a packed layout, so several values are unaligned (the heading starts at 97).
// The tail shows the packing: OdT at 297 takes 4 bytes, VelL 301 and VelR 303 take 2 each, Gear
// 305 takes 1, and InstY at 310 ends exactly at 312.
constexpr int TimeUs = 0, Gyro = 8, Accel = 20, DrtkHeading = 97, AttAhrs = 113, Pk = 125,
              Att = 209, KfRev = 281, OdT = 297, VelL = 301, VelR = 303, Gear = 305, OdK = 306, InstP = 308,
              InstY = 310;
}

// Reads a T at any byte offset. The caller must keep offset + sizeof(T) within the record, as
// there is no range check, and must pick the T that matches the stored type, because the bytes are
// taken over unchanged in the host's byte order.
template <typename T>
T field(const GnssInsRecord &r, int offset)
{
    // memcpy instead of a pointer cast: the offsets are not aligned for T, and reading through a
    // cast pointer would be undefined behaviour.
    T v;
    std::memcpy(&v, r.bytes + offset, sizeof(T));
    return v;
}

float f32(const GnssInsRecord &r, int offset)
{
    return field<float>(r, offset);
}

// Shorter of fixed and exponent notation, at most 6 significant digits.
QString general(float v)
{
    return QString::number(double(v), 'g', 6);
}
} // namespace

INS_Dlg::INS_Dlg(QWidget *parent)
    : QWidget(parent), ui(new Ui::INS_Dlg), m_plot(kSeriesCount, kSeriesCap, {0.01, 0.02, 0.1})
{
    // Comes first because it creates the widgets that init_plots() and init_auto_resize() use. It
    // also connects the on_<object>_clicked() slots by name, so renaming a button or its slot
    // drops the connection without a compile error.
    ui->setupUi(this);
    m_fixFlush = new QTimer(this);
    // Single shot: each start gives one late flush, and rev_gps_from_worker() starts it again only
    // when new values are waiting.
    m_fixFlush->setSingleShot(true);
    connect(m_fixFlush, &QTimer::timeout, this, &INS_Dlg::flushFixLabels);
    init_plots();
    init_auto_resize();
}

// Defined here, where LayoutScaler is a complete type, because the unique_ptr member needs that to
// delete it. The timer and the widgets are children of this page and go with the QWidget base.
INS_Dlg::~INS_Dlg()
{
    delete ui;
}

void INS_Dlg::init_plots()
{
    // The entry order is a contract with plotSample(): index 0 plots the whole group and index k +
    // 1 only its k-th series. A new or moved entry needs the same change there.
    ui->comboBox_module_24->addItems({"All", "ax", "ay", "az", "norm"});
    ui->comboBox_module_23->addItems({"All", "gx", "gy", "gz"});
    ui->comboBox_module_25->addItems({"All", "roll", "pitch", "yaw", "heading"});

    const QVector<Qt::GlobalColor> colours{Qt::red, Qt::blue, Qt::green, Qt::cyan};
    ScrollingPlot::setupPlot(ui->ins_debug_plot1, QStringLiteral("accel"), -2, 2, {"x", "y", "z", "norm"}, colours);
    ScrollingPlot::setupPlot(ui->ins_debug_plot2, QStringLiteral("gyro"), -100, 100, {"x", "y", "z"}, colours);
    ScrollingPlot::setupPlot(ui->ins_debug_plot3, QStringLiteral("attitude"), -100, 100,
                             {"roll", "pitch", "yaw", "heading"}, colours);
    m_plot.clock().start();
}

// Being a public slot, it can run again; reset() then drops the former scaler and starts from the
// page's size at that moment. The containers are added before record() and rescale() comes last.
void INS_Dlg::init_auto_resize()
{
    m_scaler.reset(new LayoutScaler(this, width(), height()));
    m_scaler->setMode(7);
    for (QWidget *w : std::initializer_list<QWidget *>{ui->tabWidget_ins_navigation, ui->groupBox, ui->groupBox_2,
                                                       ui->groupBox_3, ui->ins_debug_plot1, ui->ins_debug_plot2,
                                                       ui->ins_debug_plot3})
        m_scaler->addContainer(w);
    m_scaler->record();
    m_scaler->rescale();
}

void INS_Dlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize may arrive before init_auto_resize() has built the scaler.
    if (m_scaler)
        m_scaler->rescale();
}

// Redraws the plots as soon as the page becomes visible, without waiting for the next sample to
// pass the refresh clock.
void INS_Dlg::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ScrollingPlot::replotAll({ui->ins_debug_plot1, ui->ins_debug_plot2, ui->ins_debug_plot3});
}

// Requests the INS stream when the index is 8; other values are ignored.
void INS_Dlg::cmd_start(uint32_t index)
{
    if (index != 8)
        return;
    emit Send_CMD_LONG_SIGNAL(CommandIds::StartStream, CommandIds::StreamIns, 0.0f, CommandIds::StreamGuardWord1,
                              CommandIds::StreamGuardWord2, CommandIds::StreamGuard5, CommandIds::StreamGuard6);
}

// Zero times mark absent groups: revc_time_us == 0 means the message has no GPS values, drtk_itow
// == 0 no DRTK values. An absent group leaves its part of m_fix as it was, so one message may
// update either group, both or neither, while the plots are fed from the record in each case.
void INS_Dlg::rev_gps_from_worker(uint32_t pps_time_us, uint32_t revc_time_us, uint32_t itow, uint8_t fixtype,
                                  uint8_t numSV, int32_t lat, int32_t lon, int32_t alt, float vn, float ve, float vd,
                                  float gspeed, float headMot, float hacc, float sacc, uint16_t diff_age,
                                  uint32_t drtk_itow, uint8_t drtk_fixtype, float drtk_heading,
                                  float drtk_heading_std, float drtk_pitch, float drtk_pitch_std)
{
    // One copy of the record, so the plots and labels of this message never mix
    // two frames the link stored meanwhile.
    const GnssInsRecord record = gnssInsRecord.read();
    const float acc[3] = {f32(record, Off::Accel), f32(record, Off::Accel + 4), f32(record, Off::Accel + 8)};
    const float gyro[3] = {f32(record, Off::Gyro), f32(record, Off::Gyro + 4), f32(record, Off::Gyro + 8)};
    const float att[3] = {f32(record, Off::Att), f32(record, Off::Att + 4), f32(record, Off::Att + 8)};
    plotSample(acc, gyro, att, f32(record, Off::DrtkHeading));

    // One time for both label clocks below, so they judge the same instant.
    const double t = m_plot.now();
    if (m_plot.labelClock().due(t))
        showRecordLabels(record);

    if (revc_time_us != 0) {
        m_fix.pps_time_us = pps_time_us;
        m_fix.revc_time_us = revc_time_us;
        m_fix.itow = itow;
        m_fix.fixtype = fixtype;
        m_fix.numSV = numSV;
        m_fix.lat = lat;
        m_fix.lon = lon;
        m_fix.alt = alt;
        m_fix.vn = vn;
        m_fix.ve = ve;
        m_fix.vd = vd;
        m_fix.gspeed = gspeed;
        m_fix.headMot = headMot;
        m_fix.hacc = hacc;
        m_fix.sacc = sacc;
        m_fix.diff_age = diff_age;
        // Stays set until a flush, so GPS values held back by the clock are not lost when the next
        // message brings only DRTK values.
        m_gpsPending = true;
    }
    if (drtk_itow != 0) {
        m_fix.drtk_itow = drtk_itow;
        m_fix.drtk_fixtype = drtk_fixtype;
        m_fix.drtk_heading = drtk_heading;
        m_fix.drtk_heading_std = drtk_heading_std;
        m_fix.drtk_pitch = drtk_pitch;
        m_fix.drtk_pitch_std = drtk_pitch_std;
        m_drtkPending = true;
    }
    // Tests what is waiting, not what this message brought: a message without either group can
    // still trigger the flush of earlier values.
    if (!m_gpsPending && !m_drtkPending)
        return;
    // Example: after a flush at 1.00 s, a message at 1.03 s is too early and starts the 100 ms
    // timer. If another arrives at 1.11 s, it flushes at once and stops the timer; if none does,
    // the timer flushes at about 1.13 s. A running timer is not restarted, since steady messages
    // would otherwise keep pushing it back.
    if (m_fixLabels.due(t))
        flushFixLabels();
    else if (!m_fixFlush->isActive())
        m_fixFlush->start(100);
}

// Runs from the message path and from the timer. Each group is written only if it is pending, so a
// group that has never arrived keeps its initial label text.
void INS_Dlg::flushFixLabels()
{
    // Needed when a message got here first; the timer would otherwise fire later for values
    // already shown.
    m_fixFlush->stop();
    m_fixLabels.due(m_plot.now()); // restarts the interval
    const GnssInsValues &f = m_fix;
    if (m_gpsPending) {
        ui->label_ins_debug_gps_2->setText(QString::number(f.itow));
        ui->label_ins_debug_gps_3->setText(QString::number(f.revc_time_us));
        ui->label_ins_debug_gps_5->setText(QString::number(f.pps_time_us));
        ui->label_ins_debug_gps_7->setText(QString::number(f.lat));
        ui->label_ins_debug_gps_9->setText(QString::number(f.lon));
        ui->label_ins_debug_gps_11->setText(QString::number(f.alt));
        ui->label_ins_debug_gps_13->setText(QString::number(f.fixtype));
        ui->label_ins_debug_gps_15->setText(QString::number(f.numSV));
        ui->label_ins_debug_gps_19->setText(general(f.vn));
        ui->label_ins_debug_gps_21->setText(general(f.ve));
        ui->label_ins_debug_gps_23->setText(general(f.vd));
        ui->label_ins_debug_gps_27->setText(general(f.gspeed));
        ui->label_ins_debug_gps_29->setText(general(f.headMot));
        ui->label_ins_debug_gps_31->setText(general(f.hacc));
        ui->label_ins_debug_gps_33->setText(general(f.sacc));
        ui->label_ins_debug_gps_36->setText(QString::number(f.diff_age));
    }
    if (m_drtkPending) {
        ui->label_ins_debug_drtk_2->setText(QString::number(f.drtk_itow));
        ui->label_ins_debug_drtk_3->setText(QString::number(f.drtk_fixtype));
        ui->label_ins_debug_drtk_5->setText(general(f.drtk_heading));
        ui->label_ins_debug_drtk_7->setText(general(f.drtk_heading_std));
        ui->label_ins_debug_drtk_9->setText(general(f.drtk_pitch));
        ui->label_ins_debug_drtk_11->setText(general(f.drtk_pitch_std));
    }
    m_gpsPending = m_drtkPending = false;
}

// Each field must be read with its stored width and sign: the two wheel speeds and InstP/InstY are
// signed 16 bit, OdK is unsigned 16 bit and Gear a single byte. The caller limits how often this
// runs.
void INS_Dlg::showRecordLabels(const GnssInsRecord &r)
{
    ui->label_ins_debug_imu_2->setText(QString::number(field<uint32_t>(r, Off::TimeUs)));
    QLabel *const imu[] = {ui->label_ins_debug_imu_3,  ui->label_ins_debug_imu_5,  ui->label_ins_debug_imu_7,
                           ui->label_ins_debug_imu_9,  ui->label_ins_debug_imu_11, ui->label_ins_debug_imu_13,
                           ui->label_ins_debug_imu_15};
    // Works because Accel directly follows Gyro: i = 3 gives 8 + 12 = 20, which is Off::Accel, and
    // i = 6 gives 32, the temperature.
    for (int i = 0; i < 7; ++i) // gyro x y z, accel x y z, temperature: contiguous floats
        imu[i]->setText(general(f32(r, Off::Gyro + 4 * i)));
    QLabel *const att[] = {ui->label_ins_debug_imu_17, ui->label_ins_debug_imu_19, ui->label_ins_debug_imu_21};
    QLabel *const attAhrs[] = {ui->label_ins_debug_imu_23, ui->label_ins_debug_imu_25, ui->label_ins_debug_imu_27};
    for (int i = 0; i < 3; ++i) {
        att[i]->setText(general(f32(r, Off::Att + 4 * i)));
        attAhrs[i]->setText(general(f32(r, Off::AttAhrs + 4 * i)));
    }
    QLabel *const pk[] = {ui->label_ins_debug_drtk_38, ui->label_ins_debug_drtk_53, ui->label_ins_debug_drtk_54,
                          ui->label_ins_debug_drtk_55, ui->label_ins_debug_drtk_56, ui->label_ins_debug_drtk_57,
                          ui->label_ins_debug_drtk_63, ui->label_ins_debug_drtk_64, ui->label_ins_debug_drtk_65};
    for (int i = 0; i < 9; ++i)
        pk[i]->setText(QStringLiteral("pk%1:").arg(i) + general(f32(r, Off::Pk + 4 * i)));
    QLabel *const rev[] = {ui->label_ins_debug_drtk_14, ui->label_ins_debug_drtk_16, ui->label_ins_debug_drtk_19,
                           ui->label_ins_debug_drtk_23};
    for (int i = 0; i < 4; ++i)
        rev[i]->setText(QString::number(field<uint32_t>(r, Off::KfRev + 4 * i)));
    ui->label_ins_debug_od10->setText(QString::number(field<uint32_t>(r, Off::OdT)));
    ui->label_ins_debug_od2->setText(QString::number(field<int16_t>(r, Off::VelL)));
    ui->label_ins_debug_od4->setText(QString::number(field<int16_t>(r, Off::VelR)));
    ui->label_ins_debug_od6->setText(QString::number(field<uint8_t>(r, Off::Gear)));
    ui->label_ins_debug_od8->setText(QString::number(field<uint16_t>(r, Off::OdK)));
    ui->label_ins_debug_od12->setText(QString::number(field<int16_t>(r, Off::InstP)));
    ui->label_ins_debug_od14->setText(QString::number(field<int16_t>(r, Off::InstY)));
    ui->label_ins_debug_drtk_66->setText(QStringLiteral("丢包:") + QString::number(badFrameCount.load()));
}

// Plots the values passed in, but takes the heading from the shared record, since the arguments
// carry none. The last argument is unused, and no labels are written here.
void INS_Dlg::displayINS_Debug(float ax, float ay, float az, float gx, float gy, float gz, float roll, float pitch,
                               float yaw, float)
{
    const float acc[3] = {ax, ay, az};
    const float gyro[3] = {gx, gy, gz};
    const float att[3] = {roll, pitch, yaw};
    const float heading = gnssInsRecord.inspect([](const GnssInsRecord &r) { return f32(r, Off::DrtkHeading); });
    plotSample(acc, gyro, att, heading);
}

// Appending and redrawing have separate clocks, so a sample may be stored without being drawn, or
// drawn without being stored; samples between two due times are dropped. While port 0 is not
// connected the plots stand still, but the labels, written by the callers, go on.
void INS_Dlg::plotSample(const float acc[3], const float gyro[3], const float att[3], float heading)
{
    if (portConnectedFlag[0].load() == 0)
        return;
    const double t = m_plot.now();
    // Length of the acceleration vector, plotted as the fourth curve: (0.6, 0, 0.8) gives 1.
    const float norm = std::sqrt(acc[0] * acc[0] + acc[1] * acc[1] + acc[2] * acc[2]);

    if (m_plot.appendClock().due(t)) {
        const int accSel = ui->comboBox_module_24->currentIndex();
        const int gyroSel = ui->comboBox_module_23->currentIndex();
        const int attSel = ui->comboBox_module_25->currentIndex();
        m_plot.makeRoom();
        const float accValues[4] = {acc[0], acc[1], acc[2], norm};
        const float attValues[4] = {att[0], att[1], att[2], heading};
        // With "ay" chosen, accSel is 2, so only k = 1 passes and series 1 grows. The other series
        // get no point for this time. An empty selection (-1) matches nothing.
        for (int k = 0; k < 4; ++k)
            if (accSel == 0 || accSel == k + 1)
                m_plot.series(kAccBase + k).append(t, double(accValues[k]));
        for (int k = 0; k < 3; ++k)
            if (gyroSel == 0 || gyroSel == k + 1)
                m_plot.series(kGyroBase + k).append(t, double(gyro[k]));
        // The attitude group takes the heading as its fourth value, so k = 3 lands in series 7 + 3
        // = 10, which is kHeading.
        for (int k = 0; k < 4; ++k)
            if (attSel == 0 || attSel == k + 1)
                m_plot.series(kAttBase + k).append(t, double(attValues[k]));
    }

    if (!m_plot.refreshClock().due(t))
        return;
    // Graph numbers start at 0 in each plot while series numbers run through all three, hence the
    // base added to g.
    for (int g = 0; g < 4; ++g)
        m_plot.showSeries(ui->ins_debug_plot1, g, kAccBase + g);
    for (int g = 0; g < 3; ++g)
        m_plot.showSeries(ui->ins_debug_plot2, g, kGyroBase + g);
    for (int g = 0; g < 4; ++g)
        m_plot.showSeries(ui->ins_debug_plot3, g, kAttBase + g);
    ScrollingPlot::scrollTo(ui->ins_debug_plot1, t, 5.0, 3);
    ScrollingPlot::scrollTo(ui->ins_debug_plot2, t, 5.0, 3);
    // The extra argument is 10 - 7 = 3, the heading's graph number within this plot, not its
    // series number.
    ScrollingPlot::scrollTo(ui->ins_debug_plot3, t, 5.0, 3, kHeading - kAttBase);
}

// Common path of the three debug buttons; the value alone selects the action. The status is reset
// to N/A first, so text from an earlier action is not taken for the result of this one.
void INS_Dlg::debugAction(float value)
{
    ui->label_ins_debug_param_set_status->setText(QStringLiteral("N/A"));
    // The link reads the entry when it handles the queued signal, so store first.
    setDeviceParam(int(kDebugParamIndex), value);
    emit signal_set_normal_param_one_param(value, kDebugParamIndex);
}

void INS_Dlg::on_pushButton_ins_debug1_clicked()
{
    debugAction(88.0f); // simulate an RTK loss
}

void INS_Dlg::on_pushButton_ins_debug2_clicked()
{
    debugAction(99.0f); // reset the filter
}

void INS_Dlg::on_pushButton_ins_debug3_clicked()
{
    debugAction(66.0f); // restore RTK
}
