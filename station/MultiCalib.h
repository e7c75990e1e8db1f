// 多IMU标定 page.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace Ui {
class MultiCalib;
}

class MultiCalib : public QWidget
{
    Q_OBJECT
public:
    explicit MultiCalib(QWidget *parent = nullptr);
    ~MultiCalib() override;

signals:
    void signal_auto_log_imu(uint8_t enable);
    void Send_QString_times(QString str);
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void Send_CMD_LONG_SIGNAL_times(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void signal_label_record_visible(uint8_t visible);
    void signal_file_recoding(QString path, int on, int startDelaySecs, int durationSecs);
    void signal_sendVersionValue(uint32_t softwareVersion, uint32_t hardwareVersion, uint32_t snWord0, uint32_t snWord1, uint32_t snWord2, uint32_t boardVersionWord, uint16_t model, uint8_t configFaultCode, uint8_t calibFaultCode, uint8_t masterSlave);

public slots:
    void display_calib_multi();
    void clear_calib_multi_table();
    void rev_log_from_worker(uint8_t label, QString text);
    void connect_serial_port(uint8_t on);
    void cmd_start(uint32_t index);

private:
    Ui::MultiCalib *ui;
};
