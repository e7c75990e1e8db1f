// IMU筛选 page: screens sixteen modules at once on a timeline of one-second
// ticks that run only while the page is the current page. Each module is
// judged live in the table, gets its own verdict at tick 25, a row in the
// register "imu_select.db" and a line in the run's CSV log.
#pragma once
#include "ProductionRegister.h"
#include "ScreeningCsvLog.h"
#include "ScreeningRun.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class LayoutScaler;
class QTimer;
class QTextEdit;

namespace Ui {
class IMU_Screening_Dlg;
}

class IMU_Screening_Dlg : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;
    static constexpr const char *kStreamModeKey = "imu_screening/stream_mode";
    static constexpr const char *kSysClkKey = "imu_screening/sys_clk";
    static constexpr const char *kBias2LimitKey = "imu_screening/bias2_limit";

    // presenter: how the register speaks to the operator (tests record it).
    explicit IMU_Screening_Dlg(QWidget *parent = nullptr,
                               ProductionRegister::Presenter presenter = ProductionRegister::defaultPresenter());
    ~IMU_Screening_Dlg() override;

    // The timeline's clock: seconds on a monotonic clock (tests put in their own).
    void setClock(std::function<double()> nowSecs);
    // Period of the page's own tick; 0 leaves the ticks to the caller.
    void setTickPeriodMs(int ms);
    bool isTicking() const;

    const ScreeningRun &run() const { return m_run; }
    const ProductionRegister &productionRegister() const { return *m_register; }
    QString csvPath() const { return m_csv.path(); }
    ScreeningReferences references() const;

signals:
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5,
                              int32_t cm6);

public slots:
    void display_835e_imu_screening();
    void _ackTimeout_imu_screening_16module();
    void clear_imu_screening_16module();
    void create_testfile_imu_screening();
    void save_testfile_imu_screening(QString sn);
    void create_db_imu_screeing();
    void save_db_imu_screeing(QString sn_ref);
    void find_from_db_imu_screeing();
    void init_auto_resize();
    void resizeEvent(QResizeEvent *event) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildTable();
    void paintTable();
    void showCounts();
    void setStatus(const QString &text, const QString &style = QString());
    void endOfRun();
    bool passedAtEnd(const QString &sn) const;
    void loadReferenceSettings();
    void storeReferenceSetting(QTextEdit *edit, const char *key, bool number);

    Ui::IMU_Screening_Dlg *ui;
    LayoutScaler *m_scaler = nullptr;
    QTimer *m_tickTimer = nullptr;
    int m_tickPeriod = kTickMs;
    QElapsedTimer m_monotonic;
    std::function<double()> m_clock;
    bool m_inTick = false;
    ScreeningRun m_run;
    std::unique_ptr<ProductionRegister> m_register;
    ScreeningCsvLog m_csv;
    QString m_startTime;
};
