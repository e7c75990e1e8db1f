// 参数设置 page: reads the module's user parameters through the link, lets the
// operator edit them and has the link write them back and store them.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

class QComboBox;
class LayoutScaler;

namespace Ui {
class UserParamDlg;
}

class UserParamDlg : public QWidget
{
    Q_OBJECT
public:
    explicit UserParamDlg(QWidget *parent = nullptr);
    ~UserParamDlg() override;

    // The filter byte: accelerometer code in the high nibble, gyro code in the
    // low one, each code being its combo index minus 1.
    static uint8_t filterByte(int gyroIndex, int accelIndex);

signals:
    void signal_set_command(int cmd_id, QString m_filePath);

public slots:
    void on_pushButton_user_param_read_clicked();
    void on_pushButton_user_param_write_clicked();
    void log_params_user(uint8_t label, QString str);
    void on_comboBox_stream_mode_currentIndexChanged(int index);
    void on_comboBox_baud_imu_currentIndexChanged(int index);
    void on_comboBox_ODR_currentIndexChanged(int index);
    void findItemContentFromComboBox(QComboBox *comboBox, QString str, bool isStreamMode = false);
    void init_auto_resize();
    void resizeEvent(QResizeEvent *event) override;

private:
    void setCustomEditable(QComboBox *combo, int index);
    void status(const QString &text);

    Ui::UserParamDlg *ui;
    LayoutScaler *scaler = nullptr;
    bool paramReadRequested = false;
};
