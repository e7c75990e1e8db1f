// 内部参数 page.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace Ui {
class InnerParamDlg;
}

class InnerParamDlg : public QWidget
{
    Q_OBJECT
public:
    explicit InnerParamDlg(QWidget *parent = nullptr);
    ~InnerParamDlg() override;

signals:
    void signal_set_user_param(QList<float> params);
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void signal_set_command(int cmd_id, QString m_filePath);

public slots:
    void rev_signalnormal_param(QList<float> params);
    void rev_log_from_worker(uint8_t label, QString text);

private:
    Ui::InnerParamDlg *ui;
};
