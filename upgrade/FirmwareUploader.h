// 固件升级 page.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace Ui {
class FirmwareUploader;
}

class FirmwareUploader : public QWidget
{
    Q_OBJECT
public:
    explicit FirmwareUploader(QWidget *parent = nullptr);
    ~FirmwareUploader() override;

signals:
    void upload_finish();
    void upload(QString baud, QString filePath);
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void set_usb_to_can_baudrate(uint32_t baud);

public slots:
    void rev_log_from_worker(uint8_t label, QString text);
    void rev_upgradeProgressChanged(int percent);
    void rev_send_firmware_info();

private:
    Ui::FirmwareUploader *ui;
};
