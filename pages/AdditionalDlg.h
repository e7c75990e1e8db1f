// 附加功能 page: the 16-IMU mask calculator, host pass-through for a slave,
// the user gyro-bias calibration command, a hexadecimal to signed 16-bit
// converter and the offline check of factory result files.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

class LayoutScaler;

namespace Ui {
class AdditionalDlg;
}

class AdditionalDlg : public QWidget
{
    Q_OBJECT
public:
    explicit AdditionalDlg(QWidget *parent = nullptr);
    ~AdditionalDlg() override;

    // cm6 of command 35000.
    static constexpr int32_t kPassThroughStart = 0xA55A;
    static constexpr int32_t kPassThroughStop = 0x5AA5;

signals:
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void Send_CMD_LONG_SIGNAL_times(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5,
                                    int32_t cm6);

public slots:
    void on_pushButton_pingbiwei_clicked();
    void on_pushButton_pingbiwei_rev_clicked();
    void on_pushButton_start_passthrough_clicked();
    void on_pushButton_stop_passthrough_clicked();
    void on_pushButton_gyro_calib_user_clicked();
    void on_pushButton_hex_to_int16_clicked();
    void on_k500_factory_test_analyse_open_files_clicked();
    void on_k500_factory_test_analyse_delete_failed_test_clicked();
    void on_k500_factory_test_analyse_delete_same_test_clicked();
    void on_k500_factory_test_analyse_save_files_clicked();
    void init_auto_resize();
    void resizeEvent(QResizeEvent *event) override;

private:
    class QCheckBox *imuBox(int i) const;

    Ui::AdditionalDlg *ui;
    LayoutScaler *scaler = nullptr;
    QFile saveTarget;
};
