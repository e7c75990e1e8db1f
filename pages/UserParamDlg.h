// 参数设置 page.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace Ui {
class UserParamDlg;
}

class UserParamDlg : public QWidget
{
    Q_OBJECT
public:
    explicit UserParamDlg(QWidget *parent = nullptr);
    ~UserParamDlg() override;

signals:
    void signal_set_command(int cmd_id, QString m_filePath);

public slots:
    void log_params_user(uint8_t label, QString text);

private:
    Ui::UserParamDlg *ui;
};
