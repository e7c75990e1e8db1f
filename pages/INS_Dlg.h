// 组合导航 page: the INS/GNSS debug record in labels and three scrolling plots,
// and three debug actions written through parameter 114.
#pragma once
#include "MessageLayouts.h"
#include "ScrollingPlot.h"

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class INS_Dlg;
}
class LayoutScaler;
struct GnssInsRecord;

class INS_Dlg : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSeriesCap = 500;
    static constexpr uint32_t kDebugParamIndex = 114;

    explicit INS_Dlg(QWidget *parent = nullptr);
    ~INS_Dlg() override;

    ScrollingPlot &plotState() { return m_plot; }

signals:
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void Send_CMD_LONG_SIGNAL_times(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void signal_set_normal_param_one_param(float param, uint32_t index);

public slots:
    void rev_gps_from_worker(uint32_t pps_time_us, uint32_t revc_time_us, uint32_t itow, uint8_t fixtype, uint8_t numSV, int32_t lat, int32_t lon, int32_t alt, float vn, float ve, float vd, float gspeed, float headMot, float hacc, float sacc, uint16_t diff_age, uint32_t drtk_itow, uint8_t drtk_fixtype, float drtk_heading, float drtk_heading_std, float drtk_pitch, float drtk_pitch_std);
    void displayINS_Debug(float ax, float ay, float az, float gx, float gy, float gz, float roll, float pitch, float yaw, float temp);
    void cmd_start(uint32_t index);
    void on_pushButton_ins_debug1_clicked();
    void on_pushButton_ins_debug2_clicked();
    void on_pushButton_ins_debug3_clicked();
    void init_auto_resize();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void init_plots();
    void plotSample(const float acc[3], const float gyro[3], const float att[3], float heading);
    void showRecordLabels(const GnssInsRecord &record);
    void debugAction(float value);
    void flushFixLabels();

    Ui::INS_Dlg *ui;
    std::unique_ptr<LayoutScaler> m_scaler;
    ScrollingPlot m_plot;

    // The GPS and DRTK groups follow every message that carries their time, but
    // are written at most every 100 ms (a label cannot be read faster, and
    // rewriting them per message costs a repaint each); the newest values are
    // always shown, by the timer if no later message comes.
    GnssInsValues m_fix{};
    bool m_gpsPending = false;
    bool m_drtkPending = false;
    DecimationClock m_fixLabels{0.1};
    QTimer *m_fixFlush = nullptr;
};
