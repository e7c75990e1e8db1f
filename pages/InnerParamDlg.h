// 内部参数 page: the module's whole parameter table (read, edit, write back,
// restore defaults) and the calibration and retest parameter reports.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>

class LayoutScaler;

namespace Ui {
class InnerParamDlg;
}

// Talks to the module only through signals and slots: requests leave as signals, answers come back
// through rev_signalnormal_param() and rev_log_from_worker(). The report slots take no data from
// their caller but read shared blocks, so those must be filled first.
class InnerParamDlg : public QWidget
{
    Q_OBJECT
public:
    explicit InnerParamDlg(QWidget *parent = nullptr);
    ~InnerParamDlg() override;

    // Valid for any index; out of range gives an empty text.
    static const char *entryName(int index);
    static QString entryComment(int index);
    // Total since show_and_save_retest_param_new() last zeroed it.
    int retestErrorCount() const { return retestErrors; }

signals:
    // One value per table entry, the position being the parameter number.
    void signal_set_user_param(QList<float> params);
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void Send_CMD_LONG_SIGNAL_times(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5,
                                    int32_t cm6);
    void signal_set_command(int cmd_id, QString m_filePath);

public slots:
    void on_get_normal_param_clicked();
    void on_set_normal_param_clicked();
    void on_set_normal_param_default_clicked();
    void on_pushButton_get_retest_param_clicked();
    void on_pushButton_get_retest_param_i2c_clicked();
    void on_pushButton_get_calib_param_i2c_clicked();
    void rev_signalnormal_param(QList<float> params);
    void rev_log_from_worker(uint8_t label, QString text);
    void show_and_save_retest_param_new();
    void show_and_save_retest_param_i2c(uint8_t index);
    void show_and_save_calib_param_i2c(uint8_t index);
    void judge_retest();
    void init_auto_resize();
    void resizeEvent(QResizeEvent *event) override;

private:
    void requestBlock(int cmd);
    void saveSlot(bool calib, uint8_t index);
    // "class" declares QTextEdit on the spot, so the header needs no include for it.
    void appendSaved(class QTextEdit *pane, bool calib, const QString &date, const QString &name, bool ok,
                     const QString &error);

    Ui::InnerParamDlg *ui;
    // Owned; replaced by init_auto_resize() and deleted in the destructor.
    LayoutScaler *scaler = nullptr;
    // True between a read request and the next write that is sent; a write is refused while false.
    bool paramTableRefreshed = false;
    int retestErrors = 0;
};
