// AHRS数据 page.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace Ui {
class AHRS_Dlg;
}

class AHRS_Dlg : public QWidget
{
    Q_OBJECT
public:
    explicit AHRS_Dlg(QWidget *parent = nullptr);
    ~AHRS_Dlg() override;

signals:
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void displayInstrument(float ax, float ay, float az, float gx, float gy, float gz, float roll, float pitch, float yaw, float temp);

public slots:
    void displayAHRSValue(float ax, float ay, float az, float gx, float gy, float gz, float roll, float pitch, float yaw, float temp);
    void displayAHRSValue_MAG(float ax, float ay, float az, float gx, float gy, float gz, float roll, float pitch, float yaw, float temp, float mx, float my, float mz);
    void cmd_start(uint32_t index);

private:
    Ui::AHRS_Dlg *ui;
};
