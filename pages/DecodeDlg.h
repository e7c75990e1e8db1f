// 数据解码 page.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace Ui {
class DecodeDlg;
}

class DecodeDlg : public QWidget
{
    Q_OBJECT
public:
    explicit DecodeDlg(QWidget *parent = nullptr);
    ~DecodeDlg() override;

private:
    Ui::DecodeDlg *ui;
};
