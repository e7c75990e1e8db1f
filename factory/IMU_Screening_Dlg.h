// IMU筛选 page.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace Ui {
class IMU_Screening_Dlg;
}

class IMU_Screening_Dlg : public QWidget
{
    Q_OBJECT
public:
    explicit IMU_Screening_Dlg(QWidget *parent = nullptr);
    ~IMU_Screening_Dlg() override;

signals:
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);

public slots:
    void display_835e_imu_screening();

private:
    Ui::IMU_Screening_Dlg *ui;
};
