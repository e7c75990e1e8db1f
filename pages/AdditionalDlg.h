// 附加功能 page.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace Ui {
class AdditionalDlg;
}

class AdditionalDlg : public QWidget
{
    Q_OBJECT
public:
    explicit AdditionalDlg(QWidget *parent = nullptr);
    ~AdditionalDlg() override;

signals:
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);

private:
    Ui::AdditionalDlg *ui;
};
