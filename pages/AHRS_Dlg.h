// AHRS数据 page: the AHRS stream in three scrolling plots and value labels; the
// current sample is relayed to the instrument page ten times a second.
#pragma once
#include "LiveValues.h"
#include "ScrollingPlot.h"

#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class AHRS_Dlg;
}
class LayoutScaler;

class AHRS_Dlg : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSeriesCap = 500;

    explicit AHRS_Dlg(QWidget *parent = nullptr);
    ~AHRS_Dlg() override;

    // The page's plot state (series, time base, clocks), also for tests.
    ScrollingPlot &plotState() { return m_plot; }

signals:
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void Send_CMD_LONG_SIGNAL_times(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void displayInstrument(float ax, float ay, float az, float gx, float gy, float gz, float roll, float pitch, float yaw, float temp);

public slots:
    void displayAHRSValue(float ax, float ay, float az, float gx, float gy, float gz, float roll, float pitch, float yaw, float temp);
    void displayAHRSValue_MAG(float ax, float ay, float az, float gx, float gy, float gz, float roll, float pitch, float yaw, float temp, float mx, float my, float mz);
    // The link's samples, one value per frame.
    void displayAHRSValue(AhrsSample s);
    void displayAHRSValue_MAG(AhrsMagSample m);
    void cmd_start(uint32_t index);
    void init_auto_resize();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void init_plots();
    void buildScaler();

    Ui::AHRS_Dlg *ui;
    std::unique_ptr<LayoutScaler> m_scaler;
    ScrollingPlot m_plot;
    DecimationClock m_magLabels{0.1};
};
