// 九轴数据 page: one record of the multi-module raw stream in three scrolling
// plots and value labels.
#pragma once
#include "LiveValues.h"
#include "ScrollingPlot.h"

#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class NineIMUDlg;
}
class LayoutScaler;

class NineIMUDlg : public QWidget
{
    Q_OBJECT
public:
    // Used by display9IMU both to trim the series and to scroll the plots, so points are dropped
    // as they leave the view.
    static constexpr double kWindowSecs = 10.0;

    explicit NineIMUDlg(QWidget *parent = nullptr);
    ~NineIMUDlg() override;

    // Hands out the live object, not a copy; the reference is good only while the page exists.
    ScrollingPlot &plotState() { return m_plot; }

signals:
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void Send_CMD_LONG_SIGNAL_times(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);

public slots:
    void display9IMU(float ax, float ay, float az, float gx, float gy, float gz, float roll, float pitch, float yaw, float temp);
    // The link's record, one value per frame.
    void display9IMU(AhrsSample s);
    void cmd_start(uint32_t index);
    // The name ties the slot to the form's object for Qt's connection by name, and the constructor
    // repeats it in a SLOT string; a mismatch after a rename shows up only at run time.
    void on_comboBox_module_9imu_select_currentIndexChanged(int index);
    void init_auto_resize();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void init_plots();

    Ui::NineIMUDlg *ui;
    std::unique_ptr<LayoutScaler> m_scaler;
    ScrollingPlot m_plot;
};
