// 固件升级 page: the operator's side of a firmware upgrade (image, options,
// start, cancel, log and progress), the USB-to-CAN adapter's bit rate, the
// firmware-information query and the image tools (encryption and CRC). The
// device work runs in the link; this page writes the shared upgrade options
// and shows what the link reports.
#pragma once
#include "FirmwareCipher.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class FirmwareUploader;
}
class LayoutScaler;
class QResizeEvent;

class FirmwareUploader : public QWidget
{
    Q_OBJECT
public:
    explicit FirmwareUploader(QWidget *parent = nullptr);
    ~FirmwareUploader() override;

    // The fixed arguments of the firmware-information request (command 31000).
    static constexpr float kInfoCm1 = 1.0f;
    static constexpr float kInfoCm2 = 0.0f;
    static constexpr uint32_t kInfoCm3 = 0x5AA5A55Au;
    static constexpr uint32_t kInfoCm4 = 0xA55A5AA5u;
    static constexpr int32_t kInfoCm5 = 31000;
    static constexpr int32_t kInfoCm6 = 31001;

    // Connected by hand: as a slot its name would send the form's automatic
    // connection looking for a signal "mode".
    void on_checkBox_upload_compatible_mode(bool checked);

    // The six lines of a firmware-information record (214 bytes).
    static QString firmwareInfoText(const uint8_t *record);

signals:
    void upload(QString baud, QString filePath);
    void set_usb_to_can_baudrate(uint32_t baud);
    void upload_finish();
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);

public slots:
    void on_pushButton_uploader_open_file_clicked();
    void on_pushButton_uploader_auto_start_clicked();
    void on_pushButton_uploader_cancel_clicked();
    void on_pushButton_set_baudrate_can_clicked();
    void on_pushButton_test_get_firmware_info_clicked();
    void on_pushButton_crypt_open_file_clicked();
    void on_pushButton_crypt_clicked();
    void on_pushButton_crc_open_file_clicked();
    void on_checkBox_CAN_self_upload_clicked(bool checked);
    void on_pushButton_crc_clicked();
    QString inv_cipherFile(QString filename);
    void init_uploader();
    void rev_send_firmware_info();
    void rev_log_from_worker(uint8_t label, QString text);
    void rev_upgradeProgressChanged(int value);
    void on_checkBox_upload_k500_can_clicked(bool checked);
    void init_auto_resize();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The image key's schedule, or a message box saying why there is none.
    bool keyReady();
    void connectControls();

    Ui::FirmwareUploader *ui;
    QFile imageFile;
    std::unique_ptr<LayoutScaler> m_scaler;
    uint8_t m_keySchedule[kAesScheduleSize] = {};
    bool m_keyValid = false;
    QString m_cryptSourcePath;
    QString m_cryptTargetPath;
    QString m_toolError;         // why the last inv_cipherFile gave no CRC
    bool m_upgradePending = false; // from a start until the link reports the end
};
