// 组合导航 page.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace Ui {
class INS_Dlg;
}

class INS_Dlg : public QWidget
{
    Q_OBJECT
public:
    explicit INS_Dlg(QWidget *parent = nullptr);
    ~INS_Dlg() override;

signals:
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void signal_set_normal_param_one_param(float param, uint32_t index);

public slots:
    void rev_gps_from_worker(uint32_t pps_time_us, uint32_t revc_time_us, uint32_t itow, uint8_t fixtype, uint8_t numSV, int32_t lat, int32_t lon, int32_t alt, float vn, float ve, float vd, float gspeed, float headMot, float hacc, float sacc, uint16_t diff_age, uint32_t drtk_itow, uint8_t drtk_fixtype, float drtk_heading, float drtk_heading_std, float drtk_pitch, float drtk_pitch_std);
    void cmd_start(uint32_t index);

private:
    Ui::INS_Dlg *ui;
};
