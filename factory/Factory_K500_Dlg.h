// K500工厂测试 page: the timed production test of one K500 module (two IMUs).
// The page asks for the K500 factory-test stream, judges clock, CPU supply,
// noise, fault code, temperature, serial ports and firmware live, optionally
// calibrates the gyros at 5 s and reads the result back at 8 s, and records
// the verdict in its register, its result log and three settings.
//
// The options and the expected firmware are taken once when a test starts; a
// test does not start while the expected firmware is not a decimal number.
// The tick runs only while the page is shown; its seconds come from the page
// clock (monotonic; tests put in their own).
#pragma once
#include "FactoryRecords.h"
#include "FactoryResultLog.h"
#include "ScrollingPlot.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class Factory_K500_Dlg;
}
class LayoutScaler;
class ProductionRegister;
class QLabel;

class Factory_K500_Dlg : public QWidget
{
    Q_OBJECT
public:
    using Clock = std::function<double()>; // seconds, monotonic

    explicit Factory_K500_Dlg(QWidget *parent = nullptr);
    ~Factory_K500_Dlg() override;

    static constexpr int kTickMs = 100;

    void setClock(Clock clock);
    ProductionRegister &productionRegister() { return *m_register; }
    QTimer &tickTimer() { return m_tick; }
    int registerTotal() const { return m_registerTotal; }
    int registerPassed() const { return m_registerPassed; }
    QString resultLogPath() const;

signals:
    void Send_CMD_LONG_SIGNAL(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6);
    void displayVersionToMain(QString text1, QString text2, QString text3, QString text4, QString text5, QString text6, QString text7, QString text8, QString text9, uint8_t highlightMask);
    void signal_gyro_calib_result_read();

public slots:
    void displayK500_test();
    void _ackTimeout();
    void clear_k500_test();
    void create_db();
    void save_db();
    void find_from_db();
    void init_auto_resize();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void tick();
    void judge();
    void setStatus(const QString &text, const QString &style);
    void setRed(QLabel *label);
    void setWhite(QLabel *label);
    void showCounts();
    QString operatorName() const;
    QString resultLine(const FactoryK500Fields &f, bool failed) const;

    Ui::Factory_K500_Dlg *ui;
    std::unique_ptr<LayoutScaler> m_scaler;
    std::unique_ptr<ProductionRegister> m_register;
    FactoryResultLog m_resultLog;
    QTimer m_tick;
    Clock m_clock;
    double m_plotOrigin = 0;
    bool m_inTick = false;
    ScrollingPlot m_plot;

    // Test state
    QString snText;
    QString startTimeText;
    double lastUpdateTime = 0;
    double startTime = 0;
    bool judged = false;
    bool running = false;
    bool waitingAfterIdle = false;
    uint8_t testLength = 8;
    bool calibSent = false;
    bool calibRead = false;
    double calibReadTime = 0;
    uint32_t testNumber = 0;
    uint32_t testsRun = 0, passesRun = 0, failsRun = 0;
    int m_registerTotal = 0, m_registerPassed = 0;
    uint16_t faultCount = 0;
    float maxLevels[12] = {};
    bool m_saveFailed = false;

    // Taken at the test start.
    bool m_calibChosen = false;
    bool m_dontTestSerial1 = false;
    bool m_dontTestSerial = false;
    uint32_t m_expectedVersion = 0;
};
