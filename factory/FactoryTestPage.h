// What the two factory pages (835 and K500) share: the timed test of one
// module at a time. A tick that only runs while the page is shown asks the
// module for the page's stream, waits for an operator and an open port,
// notices silence (the module unplugged), starts the next module's test by
// itself, runs the page's timed steps and has the page judge at the end. The
// verdict goes to the page's register and its result log.
//
// The page supplies its form's common widgets, its stream and its silence,
// and the steps that differ: what a start takes and resets, the steps inside
// the test, its length and the judgement. Its seconds come from the page
// clock (monotonic; tests put in their own).
#pragma once
#include "FactoryResultLog.h"
#include "ScrollingPlot.h"

#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

class LayoutScaler;
class ProductionRegister;
class QLabel;
class QProgressBar;
class QTextEdit;

class FactoryTestPage : public QWidget
{
    Q_OBJECT
public:
    using Clock = std::function<double()>; // seconds, monotonic

    static constexpr int kTickMs = 100;

    // The status styles of the production pages: waiting or testing, failed, passed.
    static const QString kYellow;
    static const QString kRedStatus;
    static const QString kGreenStatus;

    // Tells the operator (a box over page) once the link has counted more than
    // five errors, an unplugged adapter, and starts the count again.
    static void tellLinkErrors(QWidget *page);

    // What a page is made of.
    struct Setup {
        QString logFolder, logPrefix, logHeader; // its result log
        int plotSeries = 0;                      // its scrolling plot
        int seriesCap = 0;
        float stream = 0;        // the stream its tick asks for
        double silenceSecs = 0;  // no record for longer: module gone
    };

    ~FactoryTestPage() override;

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

protected:
    // The form's widgets the shared test drives.
    struct Form {
        QLabel *status = nullptr;
        QProgressBar *progress = nullptr;
        QTextEdit *operatorName = nullptr;
        QLabel *total = nullptr, *passed = nullptr, *failed = nullptr;
    };

    FactoryTestPage(const Setup &setup, QWidget *parent);

    // Called by the page once its form is set up.
    void bindForm(const Form &form) { m_form = form; }

    // The page's steps.
    virtual void clearTest() = 0;
    // At a start: false (with a status) keeps the test from starting.
    virtual bool prepareTest() { return true; }
    // At a start: clears what the last module left.
    virtual void resetForTest() = 0;
    // Inside a running, unjudged test, t seconds after its start.
    virtual void timedSteps(double t, double now) = 0;
    // A silence at this point of the test is expected (reboot, calibration).
    virtual bool silenceExpected() const = 0;
    virtual double testSeconds() const = 0;
    virtual void judge() = 0;
    virtual void replot() = 0;

    // A record arrived: false when it is not to be judged (no operator, no
    // port, or the module is judged already). Its time is lastUpdateTime.
    bool recordArrived();
    void runTick();

    // The verdict, in its steps: settled, counted, then saved, told and logged.
    void beginVerdict();
    void countVerdict(bool failed);
    void recordVerdict(uint16_t faults, const std::function<QString()> &line);

    // atStart: while the page is built (a failure joins the start's one notice).
    void setUpRegister(const QString &tag, const char *file, const char *table, bool atStart = false);
    void saveResult();
    void countResults();

    void setStatus(const QString &text, const QString &style);
    void showCounts();
    QString operatorName() const;
    void clearMainVersion();
    void rescaleOver(std::initializer_list<QWidget *> containers);

    static QString num6(double v);

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    ScrollingPlot m_plot;
    Clock m_clock;

    // Test state
    QString snText;
    QString startTimeText;
    double lastUpdateTime = 0;
    double startTime = 0;
    bool judged = false;
    bool running = false;
    bool waitingAfterIdle = false;
    uint32_t testNumber = 0;
    uint32_t testsRun = 0, passesRun = 0, failsRun = 0;
    int m_registerTotal = 0, m_registerPassed = 0;
    uint16_t faultCount = 0;
    bool m_saveFailed = false;

private:
    void tick();
    // The prompt while what the test needs is missing; true: no test now.
    bool waitingFor(bool missing, const QString &prompt);
    // clearTest once on entering a wait, not on each of its ticks.
    void clearWhileWaiting();

    Setup m_setup;
    Form m_form;
    std::unique_ptr<LayoutScaler> m_scaler;
    std::unique_ptr<ProductionRegister> m_register;
    FactoryResultLog m_resultLog;
    QTimer m_tick;
    double m_plotOrigin = 0;
    bool m_inTick = false;
    bool m_cleared = false; // nothing shown since the last clearTest of a wait
};
