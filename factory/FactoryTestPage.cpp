/*
 * Runs the timed test of a factory page as a small state machine stepped by runTick(). tick()
 * first waits for an operator name, an open port and fresh records, then starts a test, lets the
 * page do its timed steps and calls judge() when the time is up. recordArrived() feeds it by
 * noting when the last record came. The flags judged, running and waitingAfterIdle carry the state
 * between ticks, and a judged module must fall silent before the next test can start. The verdict
 * helpers save the result, show it and log it.
 */
#include "FactoryTestPage.h"

#include "CommandIds.h"
#include "FactorySound.h"
#include "LayoutScaler.h"
#include "LinkState.h"
#include "ProductionRegister.h"

#include <QDateTime>
#include <QDebug>
#include <QHideEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTextEdit>

#include <chrono>

const QString FactoryTestPage::kYellow = QStringLiteral("background-color: yellow;color:black");
const QString FactoryTestPage::kRedStatus = QStringLiteral("background-color: red;color:black");
const QString FactoryTestPage::kGreenStatus = QStringLiteral("background-color: green;color:black");

namespace {
// A steady clock does not jump when the system time is changed, which would otherwise stretch or
// cut a running test.
double steadySecs()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

FactoryTestPage::FactoryTestPage(const Setup &setup, QWidget *parent)
    : QWidget(parent),
      m_plot(setup.plotSeries, setup.seriesCap, {0.01, 0.1, 0.1}),
      m_clock(steadySecs),
      m_setup(setup),
      m_resultLog(setup.logFolder, setup.logPrefix, setup.logHeader)
{
    // The plots count seconds from the page's start.
    m_plotOrigin = m_clock();
    // The lambda reads m_clock on each call, so a clock given later to setClock() drives the plots
    // as well.
    m_plot.clock().setSource([this] { return m_clock() - m_plotOrigin; });
    m_tick.setInterval(kTickMs);
}

FactoryTestPage::~FactoryTestPage() = default;

void FactoryTestPage::setClock(Clock clock)
{
    // The new clock may count from another zero, so the plot origin is taken again. startTime and
    // lastUpdateTime are not converted, so the clock has to be set before a test runs.
    m_clock = clock ? std::move(clock) : Clock(steadySecs);
    m_plotOrigin = m_clock();
}

QString FactoryTestPage::resultLogPath() const
{
    return m_resultLog.pathFor(QDate::currentDate());
}

QString FactoryTestPage::num6(double v)
{
    return QString::number(v, 'g', 6);
}

// --------------------------------------------------------------- form

void FactoryTestPage::rescaleOver(std::initializer_list<QWidget *> containers)
{
    m_scaler.reset(new LayoutScaler(this, width(), height()));
    m_scaler->setMode(7);
    for (QWidget *w : containers)
        m_scaler->addContainer(w);
    m_scaler->record();
    m_scaler->rescale();
}

void FactoryTestPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resize events can arrive before rescaleOver() has made the scaler.
    if (m_scaler)
        m_scaler->rescale();
}

void FactoryTestPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_tick.start();
    replot();
}

// Only the current page runs its test: the stack hides the other pages. A
// minimised window (a spontaneous hide) keeps the test's timeline going.
void FactoryTestPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_tick.stop();
}

void FactoryTestPage::setStatus(const QString &text, const QString &style)
{
    m_form.status->setText(text);
    m_form.status->setStyleSheet(style);
}

QString FactoryTestPage::operatorName() const
{
    return m_form.operatorName->toPlainText();
}

void FactoryTestPage::showCounts()
{
    m_form.total->setText(QString::number(m_registerTotal));
    m_form.passed->setText(QString::number(m_registerPassed));
    m_form.failed->setText(QString::number(m_registerTotal - m_registerPassed));
}

void FactoryTestPage::clearMainVersion()
{
    emit displayVersionToMain(QStringLiteral("N/A"), QStringLiteral("N/A"), QStringLiteral("N/A"), QString(),
                              QString(), QStringLiteral("N/A"), QStringLiteral("N/A"), QStringLiteral("N/A"),
                              QStringLiteral("N/A"), 0);
}

// --------------------------------------------------------------- timed test

bool FactoryTestPage::recordArrived()
{
    if (portConnectedFlag[0].load() == 0 || operatorName().isEmpty())
        return false;
    // Noted even for a module already judged: as long as its records keep coming, tick() sees no
    // silence and does not start a second test on it.
    lastUpdateTime = m_clock();
    if (judged)
        return false;
    m_cleared = false; // the page shows this record
    return true;
}

void FactoryTestPage::runTick()
{
    // A tick that fires inside one of this tick's modal boxes waits its turn:
    // it must neither start the next module nor judge this one again.
    if (m_inTick)
        return;
    m_inTick = true;
    tick();
    m_inTick = false;
}

void FactoryTestPage::clearWhileWaiting()
{
    // The page's own widgets once per wait: nothing new is shown on them
    // meanwhile. The side bar's identity may be filled by the link's identity
    // replies, so it is reset on every tick of the wait.
    if (m_cleared) {
        clearMainVersion();
        return;
    }
    clearTest();
    m_cleared = true;
}

bool FactoryTestPage::waitingFor(bool missing, const QString &prompt)
{
    // The status label itself remembers which prompt was shown. Once the missing thing is there,
    // the text still equals the prompt for one tick; it is replaced then, and false lets that tick
    // go on.
    if (missing) {
        setStatus(prompt, kYellow);
        clearWhileWaiting();
        return true;
    }
    // Given now: the page waits for the next module.
    if (m_form.status->text() == prompt) {
        setStatus(QStringLiteral("等待下一测试"), kYellow);
        clearWhileWaiting();
    }
    return false;
}

void FactoryTestPage::tellLinkErrors(QWidget *page)
{
    if (linkErrorCount.load() > 5) {
        // Zeroed before the box opens, because the box runs its own event loop and another call
        // from there would otherwise open a second one.
        linkErrorCount = 0;
        QMessageBox::information(page, QStringLiteral("提示"), QStringLiteral("串口硬件已断开，请重新连接！"),
                                 QMessageBox::Ok);
    }
}

void FactoryTestPage::tick()
{
    tellLinkErrors(this);
    // Sent on each tick before the checks below, so that a module plugged in during a wait is told
    // to stream as well.
    emit Send_CMD_LONG_SIGNAL(CommandIds::StartStream, m_setup.stream, 0.0f, CommandIds::StreamGuardWord1,
                              CommandIds::StreamGuardWord2, CommandIds::StreamGuard5, CommandIds::StreamGuard6);

    if (waitingFor(operatorName().isEmpty(), QStringLiteral("请输入姓名")))
        return;
    if (waitingFor(portConnectedFlag[0].load() == 0, QStringLiteral("请打开串口")))
        return;

    const double now = m_clock();
    if (now - lastUpdateTime > m_setup.silenceSecs) {
        // Silence in the middle of a test abandons it without a verdict, and waitingAfterIdle lets
        // the next records start a new one. When silenceExpected() is true, the tick goes on and
        // the test's time keeps running.
        if (!judged && !silenceExpected()) {
            setStatus(QStringLiteral("无连接，等待中"), kRedStatus);
            running = false;
            waitingAfterIdle = true;
            clearWhileWaiting();
            return;
        }
        // The judged module has gone. Clearing running here is what allows the next module to
        // start a test, since judged stays true until then.
        if (judged) {
            setStatus(QStringLiteral("等待下一测试"), kYellow);
            clearWhileWaiting();
            running = false;
            m_form.progress->setValue(0);
            return;
        }
        // Rebooting or calibrating: the gap is expected.
    }

    if (!running && (judged || waitingAfterIdle)) {
        // On a refusal no flag has changed yet, so the next tick asks again.
        if (!prepareTest())
            return;
        judged = false;
        running = true;
        m_cleared = false;
        faultCount = 0;
        startTime = now;
        setStatus(QStringLiteral("测试中，请注意保持静止！"), kYellow);
        resetForTest();
        playFactorySound(QStringLiteral(":/images/start.wav"));
        startTimeText = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MMdd_HHmm_ss"));
    }

    const double t = now - startTime;
    if (startTime > 0 && !judged)
        timedSteps(t, now);
    const double length = testSeconds();
    if (t >= length) {
        // Before the first test startTime is 0 and t is the bare clock value, which can exceed any
        // length. After a verdict startTime is kept, so judged stops a second one.
        if (startTime == 0 || judged)
            return;
        judge();
    } else if (startTime > 0) {
        // At 2.5 s of a 10 s test the bar shows 25; recordVerdict() sets the full 100.
        m_form.progress->setValue(int(t / length * 100));
    }
}

// --------------------------------------------------------------- verdict

void FactoryTestPage::beginVerdict()
{
    // Everything the verdict rests on is settled before any box can open.
    judged = true;
    waitingAfterIdle = false;
    ++testNumber;
}

void FactoryTestPage::countVerdict(bool failed)
{
    ++testsRun;
    if (failed)
        ++failsRun;
    else
        ++passesRun;
}

void FactoryTestPage::recordVerdict(uint16_t faults, const std::function<QString()> &line)
{
    // saveResult() takes pass or fail from faultCount, so that member is cleared only at the end.
    // The label uses the copy in faults, which cannot change while a notice is open.
    saveResult(); // may show a notice (modal)
    const QString unsaved = m_saveFailed ? QStringLiteral("（结果未保存！）") : QString();
    if (faults == 0) {
        setStatus(QStringLiteral("测试通过") + unsaved, kGreenStatus);
        playFactorySound(QStringLiteral(":/images/pass.wav"));
    } else {
        setStatus(QStringLiteral("测试不通过，出现故障") + unsaved, kRedStatus);
        playFactorySound(QStringLiteral(":/images/alarm.wav"));
    }
    showCounts();
    QString error;
    // A failed log write adds a note to the status but leaves the verdict and its colour as they
    // are.
    if (!m_resultLog.append(line(), QDate::currentDate(), &error)) {
        qWarning().noquote() << error;
        setStatus(m_form.status->text() + QStringLiteral("（日志写入失败）"), m_form.status->styleSheet());
    }
    m_form.progress->setValue(100);
    faultCount = 0;
}

// --------------------------------------------------------------- register

void FactoryTestPage::setUpRegister(const QString &tag, const char *file, const char *table, bool atStart)
{
    // The register is made once; later calls only set it up again and ignore new names. This has
    // to run before saveResult() or countResults(), which use m_register without a check.
    if (!m_register)
        m_register.reset(new ProductionRegister(tag, QString::fromLatin1(file), QString::fromLatin1(table),
                                                ProductionRegister::Policy::FirstPassStands));
    if (atStart)
        m_register->setUpAtStart();
    else
        m_register->setUp();
}

void FactoryTestPage::saveResult()
{
    const ProductionRegister::SaveOutcome out = m_register->save(snText, faultCount == 0);
    m_saveFailed = !out.saved;
    // The save ends with a count; the page takes the totals it found.
    m_registerTotal = m_register->total();
    m_registerPassed = m_register->passed();
}

void FactoryTestPage::countResults()
{
    m_register->count();
    m_registerTotal = m_register->total();
    m_registerPassed = m_register->passed();
}
