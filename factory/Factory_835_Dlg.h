// 835工厂测试 page: the timed production test of one 835 module. The page asks
// for the factory-test stream, judges the values live, reboots the module at
// 5 s, checks at 10 s that it restarted, and records the verdict in its
// register and its result log. The next module starts its test by itself
// once the judged one has been unplugged.
//
// The test runs from a tick that only runs while the page is shown, so only
// the current page asks the module for its stream. Its seconds come from the
// page clock (monotonic; tests put in their own).
#pragma once
#include "FactoryRecords.h"
#include "FactoryResultLog.h"
#include "ScrollingPlot.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class Factory_835_Dlg;
}
class LayoutScaler;
class ProductionRegister;
class QCustomPlot;
class QTableWidgetItem;

class Factory_835_Dlg : public QWidget
{
    Q_OBJECT
public:
    using Clock = std::function<double()>; // seconds, monotonic

    explicit Factory_835_Dlg(QWidget *parent = nullptr);
    ~Factory_835_Dlg() override;

    static constexpr int kTickMs = 100;

    // Test seams: the page clock, the register (for its presenter) and the tick.
    void setClock(Clock clock);
    ProductionRegister &productionRegister() { return *m_register; }
    QTimer &tickTimer() { return m_tick; }
    int registerTotal() const { return m_registerTotal; }
    int registerPassed() const { return m_registerPassed; }
    QString resultLogPath() const;

signals:
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void displayVersionToMain(QString text1, QString text2, QString text3, QString text4, QString text5, QString text6, QString text7, QString text8, QString text9, uint8_t highlightMask);

public slots:
    void display_835e_test();
    void _ackTimeout_835e();
    void clear_835e_test();
    void create_db_835e();
    void save_db_835e();
    void find_from_db_835e();
    void init_auto_resize();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void tick();
    void judge();
    void setStatus(const QString &text, const QString &style);
    void setCell(int row, int column, const QString &text);
    void markRed(int row, int column);
    bool isRed(int row, int column) const;
    QTableWidgetItem *cell(int row, int column) const;
    void fillCaptions();
    void showCounts();
    QString operatorName() const;
    QString resultLine(const Factory835Fields &f, bool failed) const;

    Ui::Factory_835_Dlg *ui;
    std::unique_ptr<LayoutScaler> m_scaler;
    std::unique_ptr<ProductionRegister> m_register;
    FactoryResultLog m_resultLog;
    QTimer m_tick;
    Clock m_clock;
    double m_plotOrigin = 0;
    bool m_inTick = false;
    ScrollingPlot m_plot;
    std::array<QCustomPlot *, 6> m_plots{};

    // Test state
    QString snText;
    QString startTimeText;
    double lastUpdateTime = 0;
    double startTime = 0;
    bool judged = false;
    bool running = false;
    bool waitingAfterIdle = false;
    bool rebootSent = false;
    bool timeStampRead = false;
    uint32_t testNumber = 0;
    uint32_t testsRun = 0, passesRun = 0, failsRun = 0;
    int m_registerTotal = 0, m_registerPassed = 0;
    uint16_t faultCount = 0;
    float maxLevels[24] = {};
    uint32_t maxTimeStamp = 0;
    bool rebootFailed = false;
    bool statusSeen = false;
    Factory835Fields m_last; // the record of the last refresh
    bool m_saveFailed = false;
};
