// 九轴数据 page.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace Ui {
class NineIMUDlg;
}

class NineIMUDlg : public QWidget
{
    Q_OBJECT
public:
    explicit NineIMUDlg(QWidget *parent = nullptr);
    ~NineIMUDlg() override;

signals:
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);

public slots:
    void display9IMU(float ax, float ay, float az, float gx, float gy, float gz, float roll, float pitch, float yaw, float temp);
    void cmd_start(uint32_t index);

private:
    Ui::NineIMUDlg *ui;
};
