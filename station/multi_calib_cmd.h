// 校准命令页面: the station's command page. It starts the turntable's script
// codes, broadcasts single device commands to every board, runs the two Allan
// retests and shows the link and IMU-state icons. It sends nothing itself:
// every request leaves through one of its signals, which the station page
// relays to the turntable worker, the board links or the DC supply.
#pragma once
#include "AllanRun.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class multi_calib_cmd;
}
class QLabel;
class QPushButton;
class QTimer;

class multi_calib_cmd : public QWidget
{
    Q_OBJECT
public:
    explicit multi_calib_cmd(QWidget *parent = nullptr);
    ~multi_calib_cmd() override;

    // Clock and timing seams: the Allan runs tick every `tickMs`, the
    // advanced run powers off after `powerOffDelayMs` and on again after
    // `powerOnDelayMs`. Production values: 1000, 60 000 and 1 800 000.
    void setRunTimings(int tickMs, int powerOffDelayMs, int powerOnDelayMs);
    // Source of the static retest's countdown (minutes), read once per start.
    void setCountdownSource(std::function<uint8_t()> source) { m_countdown = std::move(source); }
    // Whether the DC supply's link is open (the advanced run needs it).
    void setDcLinkSource(std::function<bool()> source) { m_dcLinkOpen = std::move(source); }
    bool staticRetestRunning() const { return m_static != nullptr; }
    bool advancedRunRunning() const { return m_advanced != nullptr || m_advancedPending; }
    // The turntable's link is down (lost or not opened): its icons turn not-ok.
    void showTurntableLinkDown();

signals:
    void signal_common_cmd(uint8_t code);
    void Send_CMD_LONG_SIGNAL_times(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5,
                                    int32_t cm6);
    void signal_send_turn_table_rotate_side_to_side(float angle, float staticTime);
    void dc_control_cmd(uint16_t code);
    void signal_log(uint8_t label, QString text);
    void signal_auto_log_imu(uint8_t enable);
    void addWorkOrderDetailsDalig();
    void exectuePosMethod(uint8_t method);
    // "停止运行": the station page sets the turntable worker's stop request
    // directly (a queued call would wait behind the running script).
    void signal_stop_run();

public slots:
    void rev_log_from_multi_calib(uint8_t label, QString text);

    void on_pushButton_calib_multi_temp_start_clicked();
    void on_pushButton_calib_multi_temp_stop_clicked();
    void on_pushButton_turn_table_retest_temp_start_clicked();
    void on_pushButton_turn_table_retest_temp_stop_clicked();
    void on_pushButton_turn_table_calib_accel_start_clicked();
    void on_pushButton_turn_table_calib_gyro_start_clicked();
    void on_pushButton_turn_table_accel_gyro_auto_clicked();
    void on_pushButton_turn_table_retest_gyro_acc_start_clicked();
    void on_pushButton_turn_table_gyro_nonlinearity_clicked();
    void on_pushButton_turn_table_retest_gyro_nolinear_start_clicked();
    void on_pushButton_turn_table_accel_nonlinearity_clicked();
    void on_pushButton_turn_table_retest_acc_nolinear_start_clicked();
    void on_pushButton_half_click_calib_clicked();
    void on_pushButton_half_click_retest_clicked();
    void on_pushButton_one_click_rotate_clicked();
    void on_pushButton_tarvolin_reset_clicked();
    void on_pushButton_allan_imu32_clicked();
    void on_pushButton_scale_factor_test_clicked();
    void on_pushButton_one_click_enter_one_imu_mode_clicked();
    void on_pushButton_reset_calib_flag_clicked();
    void on_calib_multi_g_calib1_clicked();
    void on_calib_multi_g_calib2_clicked();
    void on_calib_multi_g_calib3_clicked();
    void on_calib_multi_g_calib4_clicked();
    void on_pushButton_rotate_side_to_side_clicked();
    void on_pushButton_static_retest_clicked();
    void on_pushButton_allan_advanced_4h_clicked();
    void on_pushButton_stop_run_clicked();

    void _ackTimeout_static_retest();
    void _ackTimeout_static_retest_4h();
    void DC_POWER_OFF_function_from_allan_4h();
    void DC_POWER_ON_function_from_allan_4h();

private:
    void wireButtons();
    bool confirm(const QString &question, const QString &yesLine = QString(), const QString &noLine = QString());
    void refuse(const QString &text);
    bool turntableDataFresh();
    void broadcast(uint16_t id);
    void emitLines(const AllanRun::Tick &tick);
    void finishStaticRetest();
    void finishAdvancedRun();
    void abandonStaticRetest(const QString &why);
    void abandonAdvancedRun(const QString &why);

    Ui::multi_calib_cmd *ui;
    QLabel *boardLinkIcons[16];
    QLabel *boardStateIcons[16];
    QTimer *staticRetestTimer;
    QTimer *allan4hTimer;
    QTimer *powerPhaseTimer; // the advanced run's off and on single shots
    std::unique_ptr<AllanRun> m_static;
    std::unique_ptr<AllanRun> m_advanced;
    bool m_advancedPending = false; // confirmed, waiting for power off / on
    bool m_supplyOff = false;       // switched off by the advanced run, not yet back on
    QString m_buttonStyle;
    int m_tickMs = 1000;
    int m_powerOffDelayMs = 60000;
    int m_powerOnDelayMs = 1800000;
    std::function<uint8_t()> m_countdown;
    std::function<bool()> m_dcLinkOpen;
};
