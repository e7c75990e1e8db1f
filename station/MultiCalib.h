// The calibration station page: sixteen bottom boards (board 1 on the main
// link, boards 2 to 16 on board links of their own), the instrument links, the
// shield grid, the results tables with their judgement, the live plots and the
// one-second status summary. The page is thin: the judgement and colour rules
// (BoardJudgement, TotalsSummary), the port checks (StationPorts), the shield
// file (ShieldStateFile), the DC log (DcPowerLog), the settings
// (StationSettings), the chamber run and its plan (ChamberRun,
// ChamberTimePlan), the heat-box log (HeatBoxLog), the MES bodies and post
// (MesBodies, MesClient) and the chamber-and-turntable run (AdvancedRun) are
// plain pieces; its slots sit in files by concern:
//   MultiCalib.cpp          construction, scaling
//   MultiCalib_links.cpp    port choices, connect and disconnect, toggles, shield file
//   MultiCalib_results.cpp  board tables, totals, status summary, record label
//   MultiCalib_plots.cpp    plot set-up and feed
//   MultiCalib_labels.cpp   the workers' labels
//   MultiCalib_turntable.cpp turntable worker, command page, run ends
//   MultiCalib_config.cpp   page set, administrator mode, manual turntable and
//                           supply controls, turntable type, log window,
//                           scaler, replay button styles, log upload start
//   MultiCalib_chamber.cpp  chamber tabs and readings, heat-box log, normal chamber run
//   MultiCalib_mes.cpp      work-order dialog, MES bodies and post
//   MultiCalib_replay.cpp   replay of a recorded board stream into board 1's row
//   MultiCalib_advanced.cpp the chamber-and-turntable run of "带转台温箱-自动"
#pragma once
#include "AdvancedRun.h"
#include "BoardJudgement.h"
#include "ChamberRun.h"
#include "DcConfirmSet.h"
#include "DcPowerLog.h"
#include "HeatBoxLog.h"
#include "MesBodies.h"
#include "ScrollingPlot.h"
#include "TotalsSummary.h"

#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class MultiCalib;
}
class FrmShowLog;
class QComboBox;
class QCustomPlot;
class QTableWidget;
class QTimer;
class FormWorkOrderDetails;
class LayoutScaler;
class NoticeBatch;
class Settings;
class QPushButton;
class TableView;
class WorkerThread_DC_power;
class WorkerThread_Multi;
class WorkerThread_ftp;
class WorkerThread_hothouse;
class WorkerThread_net;
class WorkerThread_Replay;
class WorkerThread_turn_table;
class multi_calib_cmd;

// The normal chamber run's clock: a test runs hours of it in seconds.
struct ChamberRunTimings {
    int tickMs = 1000;           // one run second
    int powerOffDelayMs = 60000; // from the start to supply code 102
    int silenceLimitMs = 30000;  // a chamber silent this long ends the run
};

// The chamber-and-turntable run's clock: a test runs hours of it in seconds.
struct AdvancedRunTimings {
    int tickMs = 1000;  // one run second
    int pauseMs = 500;  // the start's pauses (turntable axes, chamber, set-point)
    int broadcastGapMs = 100; // between the two start broadcasts
    // Monotonic milliseconds the soaks, waits and limits are measured on;
    // empty: the page's own monotonic clock.
    std::function<int64_t()> clockMs;
};

class MultiCalib : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 1131;
    static constexpr int kDesignHeight = 711;
    static constexpr int kBoardLinks = 15;
    enum class AddTableWidgetType { Top = 1, Bottom = 2 };

    explicit MultiCalib(QWidget *parent = nullptr);
    ~MultiCalib() override;

    // Seconds on the page's clock (monotonic, since the plots were set up). A
    // test puts in a clock of its own to pass the refresh intervals at once.
    void setClockSource(std::function<double()> source);
    double clockNow() const;
    QTimer *statusTimer() const { return m_statusTimer; }
    TableView *shieldGrid() const { return m_shieldGrid; }
    Settings *settingsDialog() const { return m_settings; }
    WorkerThread_Multi *boardWorker(int boardIndex) const { return worker_multi[size_t(boardIndex)]; }
    QObject *instrumentWorker(int which) const; // 0 turntable, 1 peer, 2 chamber, 3 DC
    WorkerThread_turn_table *turnTableWorker() const { return worker_turn_table; }
    multi_calib_cmd *commandPage() const { return m_cmdPage.get(); }
    uint8_t lastCommonCode() const { return m_lastCommonCode; }
    // Chamber run and MES report (MultiCalib_chamber.cpp, MultiCalib_mes.cpp)
    void setChamberRunTimings(const ChamberRunTimings &timings);
    bool chamberRunActive() const;
    const ChamberRun *chamberRun() const { return m_chamberRun.get(); }
    QString heatBoxLogFileName() const;
    FormWorkOrderDetails *workOrderDialog() const { return m_workOrderDialog; }
    const MesWorkOrder &workOrder() const { return m_workOrder; }
    void setMesTimeoutMs(int ms) { m_mesTimeoutMs = ms; }
    QString lastUnsentReport() const { return m_lastUnsentReport; }
    bool isPeerLinkHeard() const { return peerLinkHeard; }
    bool isBoardAlive(int board) const { return boardAlive[size_t(board)]; }
    QString boardSerialNumber(int board) const { return boardSerialNumbers[size_t(board)]; }
    int boardFailCountOf(int board) const { return boardFailCount[size_t(board)]; }
    bool isSummaryShown() const { return m_summaryShown; }
    int totalsQuantityIndex() const { return totalsQuantity; }
    QString dcLogFileName() const { return m_dcLog.fileName(); }
    WorkerThread_Replay *replayWorker() const { return worker_replay; }
    bool isReplayPaused() const { return replayPaused; }
    // Chamber-and-turntable run (MultiCalib_advanced.cpp)
    void setAdvancedRunTimings(const AdvancedRunTimings &timings);
    // From a start until the run ended, was stopped or gave up.
    bool advancedRunBusy() const;
    const AdvancedRun *advancedRun() const { return m_advancedRun.get(); }
    uint32_t advancedEstimate() const { return m_advancedEstimate; }
    // Folder under which the station writes "./log/…" (the working folder).
    void setLogFolder(const QString &folder) { m_logFolder = folder; }
    // The totals table's summary layout: shown once a run end set the expected
    // flag, until the operator picks a quantity.
    void showSummaryLayout();
    bool isAdminMode() const { return adminMode; }
    FrmShowLog *logWindowWidget() const { return logWindow.get(); }
    WorkerThread_ftp *ftpWorker() const { return worker_ftp; }
    QTimer *ftpTimer() const { return m_ftpTimer; }
    uint8_t manualDcOutput() const { return manualDcOutputOn; }
    // The day the log upload's walk takes as today (the calendar's when unset).
    void setFtpTodaySource(std::function<QDate()> today) { m_ftpToday = std::move(today); }

signals:
    void signal_turn_table_reset_rotated_times();
    void signal_turnTable_constant_heat_rotate();
    void Send_QString_times(QString str);
    // A supply code as the page sends it; dc_control_cmd_for carries it to
    // the supply worker with the IMUs its steps wait for (not shielded, on
    // boards that reported alive).
    void dc_control_cmd(uint16_t code);
    void dc_control_cmd_for(uint16_t code, DcConfirmSet waitFor);
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5,
                              int32_t cm6);
    void Send_CMD_LONG_SIGNAL_times(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5,
                                    int32_t cm6);
    void signal_log(uint8_t label, QString text);
    void signal_file_recoding(QString path, int on, int startDelaySecs, int durationSecs);
    void signal_common_cmd(uint8_t code);
    void signal_sendVersionValue(uint32_t softwareVersion, uint32_t hardwareVersion, uint32_t snWord0,
                                 uint32_t snWord1, uint32_t snWord2, uint32_t boardVersionWord, uint16_t model,
                                 uint8_t configFaultCode, uint8_t calibFaultCode, uint8_t masterSlave);
    void hothouse_set_target_temp(int16_t temp);
    void signal_auto_log_imu(uint8_t enable);
    void signal_send_turn_table_rotate_side_to_side(float a, float b);
    void signal_label_record_visible(uint8_t visible);
    void signal_send_turn_table_cmd_general(uint8_t cmd, float a, float b, float c);
    void signal_log_from_multi_calib(uint8_t label, QString text);
    void deleteObjAndNewNext_Worker_multi();
    void deleteObjAndNewNext_Worker_turn_table();
    void deleteObjAndNewNext_Worker_net();
    void deleteObjAndNewNext_Worker_hothouse();
    void deleteObjAndNewNext_Worker_dc_power();
    void signal_closePort_Worker_Multi();
    void signal_closePort_Worker_turn_table();
    void signal_closePort_Worker_net();
    void signal_closePort_hothouse();
    void signal_closePort_dc_power();
    // To the chamber worker.
    void hothouse_generate_start_stop_cmd(uint8_t cmd);
    void hothouse_cmd_set_slope(uint8_t slope_value);
    void hothouse_cmd_read_slope();
    void hothouse_read_target_temp();
    // The supply's set-point request; tag 0 (the page's) leaves the worker's busy flag clear.
    void signal_send_modbus_mutex(QByteArray frame, int tag);
    // The replay's workers (wired in MultiCalib_replay.cpp) and the log
    // upload's: deleteObjAndNewNext_Worker_ftp ends the upload's worker
    // (init_ftp, teardown); signalTranspondLog feeds the log window.
    void deleteObjAndNewNext_Worker_replay();
    void deleteObjAndNewNext_Worker_heatbox();
    void deleteObjAndNewNext_Worker_ftp();
    void signal_closePort_Worker_Replay();
    void signalTranspondLog(QString text);
    // The log upload's end: files sent and files that failed.
    void ftpUploadFinished(int sent, int failed);
    void signal_SliderValueChanged();
    void signal_readFileAgain();

public slots:
    // Links
    void connect_serial_port(uint8_t on);
    void on_clicked_pushButton_connect_calib_multi_serial(uint8_t board_index);
    void on_clicked_pushButton_connect_calib_multi_turn_table();
    void on_clicked_pushButton_connect_calib_multi_net();
    void on_clicked_pushButton_connect_calib_hot_house_ctrl();
    void on_clicked_pushButton_connect_dc_power_ctrl();
    void connectIsOk_Worker_Multi(int board_index, bool value);
    void connectIsOk_Worker_turn_table(bool value);
    void connectIsOk_Worker_net(bool value);
    void connectIsOk_Worker_hothouse(bool value);
    void connectIsOk_DC_power(bool value);
    void on_pushButton_connect_renew_com_ports_clicked();
    void on_pushButton_connect_save_current_port_index_clicked();
    void setViewAndItemDelegate(QComboBox *comboBox);
    void setAdjustToContentOfComboBox(QComboBox *comboBox);
    void init_dc_power_Widget();
    void on_pushButton_SaveSelectState_clicked();
    void on_pushButton_ReadLastSelectState_clicked();
    void read_select_state();

    // Labels and commands
    void rev_log_from_worker(uint8_t label, QString str);
    void cmd_start(uint32_t index);

    // Results
    void display_calib_multi();
    void calib_multi_table(int table_index);
    void calib_multi_table_total(int comboBoxCalibMultiTotalCurrentIndex);
    void calib_multi_table_total();
    void check_total_imu_num_alive();
    void clear_calib_multi_table();
    void calib_multi_ackTimeout();
    void on_comboBox_calib_multi_total_currentIndexChanged(int index);
    void on_tabWidget_bottom_currentChanged(int index);

    // Plots
    void init_calib_multi_plot();

    // Replay (MultiCalib_replay.cpp)
    void on_clicked_pushButton_log_replay();
    void on_clicked_pushButton_log_replay_setting_all();
    void on_clicked_pushButton_log_replay_setting_fast();
    void on_clicked_pushButton_log_replay_setting_middle();
    void on_clicked_pushButton_log_replay_setting_slow();
    void on_clicked_pushButton_log_replay_setting_pause();
    void on_clicked_pushButton_log_replay_setting_continue();
    void onHorizontalSliderValueChanged(int value);
    void onHorizontalSliderReleased();
    void onSignalReadStop(bool isPause);
    void setBtnStyleSheet(int index);

    // Turntable, command page and run ends (MultiCalib_turntable.cpp)
    void rev_signal_send_zhuantai_status(int32_t innerPos, int32_t innerRate, uint16_t innerStatus, int32_t outerPos,
                                         int32_t outerRate, uint16_t outerStatus);
    void relay_common_cmd(uint8_t code);
    void stopTurntableRun();
    void heat_box_end();
    void on_pushButton_calib_multi_acc_calib_start_clicked();
    void on_pushButton_calib_multi_gyro_calib_start_clicked();
    void on_pushButton_one_click_calib_clicked();
    void on_pushButton_show_cmd_page_clicked();
    void on_pushButton_show_setting_page_clicked();

    // Chamber tabs and the normal chamber run (MultiCalib_chamber.cpp)
    void init_hot_house_Widget();
    void on_pushButton_hothouse_cmd_start_clicked();
    void on_pushButton_hothouse_cmd_stop_clicked();
    void on_pushButton_hothouse_cmd_set_target_temp_clicked();
    void on_pushButton_hothouse_cmd_read_target_temp_clicked();
    void on_pushButton_hothouse_cmd_set_slope_manual_clicked();
    void on_pushButton_hothouse_cmd_read_slope_clicked();
    void on_pushButton_hothouse_cmd_auto_include_dc_control_clicked();
    void _ackTimeout_hothouse_ctrl_normal();
    void calc_total_run_time_fun();
    uint8_t judge_imu_alive_and_reached_calib_temprature();
    void DC_POWER_OFF_function();
    void create_hot_house_logfile();
    void log_heatBox(QString str);
    void show_heat_value(float x);
    void show_set_heat_value(float v);
    void show_slope_value(float x);

    // The chamber-and-turntable run (MultiCalib_advanced.cpp)
    void on_pushButton_advanced_calib();
    void on_pushButton_advanced_calib_retest();
    void on_pushButton_advanced_retest();
    void on_pushButton_advanced_retest_started_from_thread();
    void on_pushButton_advanced_stop_clicked();
    void start_heat_box_thread();
    void heat_box_constant_heat_rotate();
    void _ackTimeout_hothouse_ctrl_advanced();
    void calc_total_advanced_calib_retest_run_time_fun(AdvancedCalibType type);
    uint32_t calc_turntable_calib_time();
    uint32_t calc_turntable_retest_time();
    int32_t get_keep_heat_time();

    // Work orders and MES reports (MultiCalib_mes.cpp)
    bool addWorkOrderDetailsDalig();
    void onSignalInputParam(QString strWorkOrderNum, QString strOperatorId, QString strEquipment, bool flag);
    void uploadResultToMes(uint8_t kind);
    QByteArray buildFullTemperatureJson();
    QByteArray buildTurntableJson();
    QByteArray buildAlanRestJson();

    // Page set, administrator mode, manual controls, log window (MultiCalib_config.cpp)
    void initTableWidgetFormConfig();
    void on_pushButton_remove_tableWidget_top_clicked();
    void on_pushButton_add_tableWidget_top_clicked();
    void addItemToTableWidgetTop(QString addTabName);
    void addItemToTableWidgetBottom(QString addTabName);
    int calcInsertIndex(QString insertTabName, AddTableWidgetType type);
    void calcBeforeTabTopCount(int &beforeCount, QString insertTabName);
    void calcBeforeTabBottomCount(int &beforeCount, QString insertTabName);
    QString getCurTableWidgetName(int index);
    void removeConfigPage();
    void on_comboBox_neihuan_manual_currentIndexChanged(int index);
    void on_comboBox_waihuan_manual_currentIndexChanged(int index);
    void on_pushButton_neihuan_control_manual_clicked();
    void on_pushButton_neihuan_control_stop_manual_clicked();
    void on_pushButton_waihuan_control_manual_clicked();
    void on_pushButton_waihuan_control_stop_manual_clicked();
    void on_pushButton_neihuan_enable_advanced_clicked();
    void on_pushButton_waihuan_enable_advanced_clicked();
    void on_pushButton_neihuan_unEnable_advanced_clicked();
    void on_pushButton_waihuan_unEnable_advanced_clicked();
    void on_pushButton_dc_power_supply_ON_OFF_clicked();
    void on_comboBox_TurnTableType_currentIndexChanged(int index);
    void on_pushButton_ShowLog_clicked();
    void onSignalSendMsg(QString msg);
    void init_auto_resize();
    void init_ftp();
    bool check_mother_board_sn_unique();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Links
    QList<QComboBox *> allPortCombos() const;
    QStringList boardChoiceTexts() const;
    QStringList instrumentChoiceTexts() const;
    bool instrumentConflict(int which);
    void wireBoardWorker(WorkerThread_Multi *w);
    void wireHothouseWorker(WorkerThread_hothouse *w);
    void wireDcPowerWorker(WorkerThread_DC_power *w);
    void wireNetWorker(WorkerThread_net *w);
    void boardLinkLost(int board, const QString &line);
    bool tornDownInTime(bool ended, const QString &link);
    void showDcModelLabel();
    void showDcReading(uint8_t label, const QString &text); // labels 77 and 78
    void openNewDcLog();
    void tearDownAll();
    // Replay
    void setUpReplay();
    void wireReplayWorker(WorkerThread_Replay *w);
    bool replayRefusedForMainLink();
    // Results
    bool linkUp(int board) const;
    std::array<SummaryBoard, 16> summaryBoards() const;
    void showAliveTotal(const std::array<SummaryBoard, 16> &boards);
    void paintBoardRows(int board, const BoardTableRows &rows);
    void setCell(QTableWidget *table, int row, int column, const QString &text, CellMark mark);
    void writeIdentityCells(int board);
    void updateImuPage();
    // Plots
    void feedPlots(double t);
    // Turntable
    void setUpTurntableSide();
    WorkerThread_turn_table *startTurnTableWorker(const QString &portName, const QString &portName2);
    void actOnRunLabel(uint8_t label, const QString &str);
    void appendStatusLine(const QString &text);
    void relayDcCommand(uint16_t code);
    void turntableRunEnd();
    // Page set and manual controls
    void setUpPageSet();
    QWidget *removablePage(int position) const;
    void enterAdminMode();
    bool turntableLinkForManual();
    void manualRingRun(bool inner);
    void manualRingStop(bool inner);
    void manualEnable(uint8_t code);
    // Chamber run
    bool readChamberRunForm(ChamberRunParams &p, int &slope);
    void sendDcCode(uint16_t code);
    QString supplyStateText() const;
    void endNormalRun();
    void chamberRunEnd();
    void chamberRunFailed(const QString &why);
    // Chamber-and-turntable run
    enum class AdvancedEnd { Finished, Stopped, Failed };
    void setUpAdvancedRun();
    bool advancedStartRefused();
    // The start buttons' common opening: not refused, the operator's yes, and
    // (where the run calibrates) a recording under way.
    bool advancedStartConfirmed(const QString &question, const QString &logStem, bool needsRecording);
    void beginAdvancedRun(AdvancedCalibType type);
    // The run begun as `generation` still goes on (a wait with events may have stopped it).
    bool advancedStillOn(uint32_t generation) const;
    void greyOut(QPushButton *button);
    void broadcastAdvancedStart();
    void startAdvancedChamber();
    // The turntable part, a new chamber log (when asked) and the chamber on;
    // false when the run stopped on the way.
    bool startAdvancedParts(uint32_t generation, bool newChamberLog = true);
    void onTurntableRotated();
    void performAdvancedActions(const QVector<AdvancedRun::Action> &actions);
    void startRetestHalf();
    void endAdvancedRun(AdvancedEnd how, const QString &why);
    void stopAdvancedRunForChamberClose();
    int64_t advancedClockMs() const;
    // MES
    void setUpWorkOrderDialog();
    MesBoards mesBoards() const;
    QByteArray buildMesBody(uint8_t kind);
    void keepUnsentReport(const QString &why, const QByteArray &body);

    Ui::MultiCalib *ui;
    Settings *m_settings = nullptr;
    std::unique_ptr<LayoutScaler> m_scaler;
    QTimer *m_statusTimer = nullptr;
    TableView *m_shieldGrid = nullptr;

    std::array<WorkerThread_Multi *, kBoardLinks> worker_multi{};
    WorkerThread_turn_table *worker_turn_table = nullptr;
    WorkerThread_net *worker_net = nullptr;
    WorkerThread_hothouse *worker_hothouse = nullptr;
    WorkerThread_DC_power *worker_dc_power = nullptr;
    QList<QComboBox *> boardPortCombos;
    QList<QTableWidget *> boardTables;
    QList<QWidget *> boardPages;
    std::array<bool, 16> boardAlive{};
    std::array<QString, 16> boardSerialNumbers;
    std::array<QString, 16> boardVersionTexts;
    int pageTurnTableType = 0;
    QString selectStateFolder;
    QString selectStateFile;
    int m_shieldLoads = 0;
    QString m_logFolder;
    DcPowerLog m_dcLog;
    std::unique_ptr<NoticeBatch> m_boardNotices; // the board links' failures, gathered
    bool peerLinkHeard = false; // the peer station's heartbeat came (cleared when the chamber link closes)

    // Replay
    WorkerThread_Replay *worker_replay = nullptr;
    bool replayPaused = false;
    // Board 1 counts as linked while a replay feeds its row (the main link's
    // flag stays the main link's).
    bool replayBoardLinked = false;
    QList<QPushButton *> replaySpeedButtons;
    QString replayButtonStyle;

    // Turntable side
    std::unique_ptr<multi_calib_cmd> m_cmdPage;
    uint8_t m_lastCommonCode = 0;   // the script code sent last
    QList<uint8_t> m_runningCodes;  // codes sent that end with label 62, oldest first
    uint32_t turntableReports = 0;  // turntable statuses received
    bool turntableEnableWarningOpen = false;

    // Chamber run
    QTimer *normalRunTimer = nullptr;
    bool normalRunTimerRunning = false;
    QTimer *m_powerOffShot = nullptr;
    ChamberRunTimings m_runTimings;
    ChamberTimePlan m_chamberPlan;
    std::unique_ptr<ChamberRun> m_chamberRun;
    QElapsedTimer m_lastReading; // since the chamber's last temperature
    int m_dcOutput = -1;         // the supply's output after the codes sent: -1 unknown, 0 off, 1 on
    HeatBoxLog heatBoxLogFile;
    bool heatBoxLogOpen = false;

    // Chamber-and-turntable run
    QTimer *advancedRunTimer = nullptr;
    bool advancedRunTimerRunning = false;
    std::unique_ptr<AdvancedRun> m_advancedRun;
    AdvancedRunTimings m_advancedTimings;
    QElapsedTimer m_advancedClock;
    QString m_advancedButtonStyle; // the start buttons' own style, given back when they are enabled again
    uint32_t m_turntableCalibTime = 0;
    uint32_t m_turntableRetestTime = 0;
    uint32_t m_advancedEstimate = 0;
    uint32_t m_advancedGeneration = 0; // counts the runs begun

    // Work order and MES
    FormWorkOrderDetails *m_workOrderDialog = nullptr;
    bool m_askingWorkOrder = false;
    MesWorkOrder m_workOrder;
    int m_mesTimeoutMs = 30000;
    QString m_lastUnsentReport;

    // Page set, administrator mode, log window, log upload
    bool adminMode = false;          // set by the administrator's login, never cleared
    uint8_t manualDcOutputOn = 0;    // the output the manual DC switch set last
    std::unique_ptr<FrmShowLog> logWindow;
    WorkerThread_ftp *worker_ftp = nullptr;
    QTimer *m_ftpTimer = nullptr;
    std::function<QDate()> m_ftpToday;

    // Results
    std::array<ShieldRow, 16> shieldMask{};
    std::array<int, 16> boardFailCount{};
    std::array<I2cMarks, 16> lastI2cLossCount{};
    std::array<BoardTableRows, 16> m_lastRows;
    int aliveImuTotal = 0;
    int totalsQuantity = 30;
    bool m_summaryShown = false;
    uint64_t m_summaryForRunEnd = 0; // expectedCalibFlag's setting the summary was shown for
    bool imuTabShown = false;

    // Plots: 3 plots × 16 IMUs; their clocks are the page's refresh clocks.
    QList<QCustomPlot *> stationPlots;
    ScrollingPlot m_plots;
    DecimationClock m_acceptClock{0.1};
};
