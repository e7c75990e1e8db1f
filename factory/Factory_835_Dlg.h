// 835工厂测试 page.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace Ui {
class Factory_835_Dlg;
}

class Factory_835_Dlg : public QWidget
{
    Q_OBJECT
public:
    explicit Factory_835_Dlg(QWidget *parent = nullptr);
    ~Factory_835_Dlg() override;

signals:
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void displayVersionToMain(QString text1, QString text2, QString text3, QString text4, QString text5, QString text6, QString text7, QString text8, QString text9, uint8_t highlightMask);

public slots:
    void display_835e_test();

private:
    Ui::Factory_835_Dlg *ui;
};
