// 仪表盘 page: attitude indicator, compass and value labels, fed by the AHRS page.
#pragma once
#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class InstrumentDlg;
}
// Only declared here, so the destructor has to be defined where the full type is included:
// unique_ptr needs it to delete the scaler.
class LayoutScaler;

class InstrumentDlg : public QWidget
{
    Q_OBJECT
public:
    explicit InstrumentDlg(QWidget *parent = nullptr);
    ~InstrumentDlg() override;

signals:
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void Send_CMD_LONG_SIGNAL_times(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);

public slots:
    void cmd_start(uint32_t index);
    void displayInstrument(float ax, float ay, float az, float gx, float gy, float gz, float roll, float pitch, float yaw, float temp);
    // Calling it again replaces the scaler with one built from the current size.
    void init_auto_resize();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Owned: made in the constructor and deleted by hand in the destructor.
    Ui::InstrumentDlg *ui;
    std::unique_ptr<LayoutScaler> m_scaler;
};
