// 命令生成器 page: compose any long command, preview its frame as hex and send
// it; opens the raw traffic monitor and relays the link's bytes to it.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

class LayoutScaler;
class SerialPortDlg;

namespace Ui {
class CMD_GenerateDlg;
}

class CMD_GenerateDlg : public QWidget
{
    Q_OBJECT
public:
    // The typed fields as the frame carries them.
    struct LongCommand {
        uint16_t cmd_id = 0;
        float cm1 = 0, cm2 = 0;
        uint32_t cm3 = 0, cm4 = 0;
        int32_t cm5 = 0, cm6 = 0;
    };

    explicit CMD_GenerateDlg(QWidget *parent = nullptr);
    ~CMD_GenerateDlg() override;

    // The fields read from the form; text that is no number reads as 0.
    LongCommand typedCommand() const;
    // The 34 frame bytes as "55,aa,...": lower-case hex, comma separated.
    static QString previewText(const LongCommand &command);

    SerialPortDlg *monitor() const { return m_monitor.get(); }

signals:
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void displaySerialPortData(QByteArray data);
    void displaySendWriteToSerialPortData(QByteArray data);

public slots:
    void on_pushButton_test_cmd_generate_clicked();
    void on_pushButton_test_fasong_clicked();
    void on_pushButton_SerialPort_clicked();
    void onSignal_CloseDlgFrm();
    void init_auto_resize();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fillCommandTable();

    Ui::CMD_GenerateDlg *ui;
    std::unique_ptr<LayoutScaler> m_scaler;
    std::unique_ptr<SerialPortDlg> m_monitor;
};
