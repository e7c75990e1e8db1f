// 命令生成器 page.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace Ui {
class CMD_GenerateDlg;
}

class CMD_GenerateDlg : public QWidget
{
    Q_OBJECT
public:
    explicit CMD_GenerateDlg(QWidget *parent = nullptr);
    ~CMD_GenerateDlg() override;

signals:
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void displaySerialPortData(QByteArray data);
    void displaySendWriteToSerialPortData(QByteArray data);

private:
    Ui::CMD_GenerateDlg *ui;
};
