// A turntable calibration run end to end through the real main window: the
// station page current at connect, sixteen simulated bottom boards (board 1 on
// the main link), a simulated QZ turntable controller, and the command page.
// The turntable scripts run on a fast ticker (a second of script time passes
// once the worker has decoded one more status); the Allan retest is ticked
// through the command page's own slot.
#include "AppSettings.h"
#include "BoxAnswerer.h"
#include "FastTurnTableTicker.h"
#include "Helpers.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "MultiCalib.h"
#include "SimTurntableQZ.h"
#include "StationCommandIds.h"
#include "StationRig.h"
#include "StationWindowRig.h"
#include "StationSettings.h"
#include "StationState.h"
#include "TurnTableTicker.h"
#include "WindowRig.h"
#include "WorkerThread_turn_table.h"
#include "multi_calib_cmd.h"

#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
constexpr uint32_t kRate = 115200; // the main window's item 5
constexpr double kFramesPerSecond = 8.0;

// The long commands of one id a board received, in order.
QVector<HostCommand> received(SimBoard &board, uint16_t id)
{
    QVector<HostCommand> out;
    for (const HostCommand &c : board.module().commands())
        if (c.id == id)
            out.append(c);
    return out;
}

int firstIndexOf(SimBoard &board, uint16_t id)
{
    const QVector<HostCommand> all = board.module().commands();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].id == id)
            return i;
    return -1;
}
} // namespace

class TestStationTurntableWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void staleTurntableDataIsRefused();
    void accelGyroCalibrationRun();
    void staticAllanRetest();
    void runStoppedFromTheCommandPage();
    void twoQueuedCodesAndAStop();
    void codeSentDuringARunLeavesItsEnd();
    void lostTurntablePortDuringARun();

private:
    void clickOnCommandPage(const QString &button);
    QString lastState(int board) const;
    QStringList takenCommands() const;
    bool iconIs(const QString &name, const char *image) const;
    bool allBoardsReceived(uint16_t id, int timeoutMs);

    std::unique_ptr<StationRig> rig;
    std::unique_ptr<SimTurntableQZ> turntable;
    std::unique_ptr<MainWindow> window;
    MultiCalib *page = nullptr;
    std::unique_ptr<QSignalSpy> states; // signal_log: label 73 per board
    double now = 0.0;
};

void TestStationTurntableWindow::initTestCase()
{
    Q_INIT_RESOURCE(resources);
    registerLinkMetaTypes();
    latencySetting = 0;
    TurnTableTicker::setDefaultFactory([] { return std::make_unique<FastTurnTableTicker>(true, 500); });

    rig.reset(new StationRig(16, 1, kRate));
    QVERIFY(rig->start());
    QVERIFY(startFastQz(turntable));

    page = openStationWindow(window, QStringList(rig->portNames()) << turntable->portName()); // QZ: type 0
    QVERIFY(page);
    page->setClockSource([this] { return now; });
    page->setLogFolder(QDir::currentPath());
    page->commandPage()->setRunTimings(3600 * 1000, 0, 0); // the test ticks the Allan run itself
    states.reset(new QSignalSpy(page, &MultiCalib::signal_log));

    QVERIFY(chooseBoardPorts(page, *rig));
    // Every IMU ends its calibration with 774, but for one of board 5.
    for (int n = 1; n <= 16; ++n)
        for (int i = 0; i < 16; ++i)
            rig->board(n).setCalibFlagH(i, n == 5 && i == 2 ? 129 : 774);
}

void TestStationTurntableWindow::cleanupTestCase()
{
    window.reset();
    TurnTableTicker::setDefaultFactory(nullptr);
    turntable->stop();
    rig->stop();
}

void TestStationTurntableWindow::clickOnCommandPage(const QString &button)
{
    auto *b = page->commandPage()->findChild<QPushButton *>(button);
    QVERIFY2(b, qPrintable(button));
    b->click();
}

QString TestStationTurntableWindow::lastState(int board) const
{
    const QString prefix = QString::number(board) + QLatin1Char('_');
    for (int i = states->size() - 1; i >= 0; --i) {
        const QList<QVariant> &args = states->at(i);
        if (args.at(0).toInt() == 73 && args.at(1).toString().startsWith(prefix))
            return args.at(1).toString();
    }
    return QString();
}

bool TestStationTurntableWindow::allBoardsReceived(uint16_t id, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool all = true;
        for (int n = 1; n <= 16 && all; ++n)
            all = !received(rig->board(n), id).isEmpty();
        if (all)
            return true;
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
}

// Before the turntable is connected there is no status: the run is refused
// and nothing reaches the turntable or the boards.
void TestStationTurntableWindow::staleTurntableDataIsRefused()
{
    BoxAnswerer yes(QMessageBox::Yes);
    QCOMPARE(lastTurntableRxTime.load(), 0u);
    clickOnCommandPage(QStringLiteral("pushButton_turn_table_calib_accel_gyro_start"));
    QCOMPARE(yes.texts, QStringList{QStringLiteral("转台串口数据超时5s以上，请重新检查")});
    QCOMPARE(page->lastCommonCode(), uint8_t(0));
    QCOMPARE(turntable->commandCount(), 0);
}

void TestStationTurntableWindow::accelGyroCalibrationRun()
{
    auto *turntableCombo = page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_turn_table"));
    const int item = portItem(turntableCombo, turntable->portName());
    QVERIFY(item > 0);
    turntableCombo->setCurrentIndex(item);

    QVERIFY(connectWindowTo(*window, rig->portName(1), 10000));
    QTRY_VERIFY_WITH_TIMEOUT(boardsAndTurntableUp(), 20000);
    rig->streamAll({46774}, kFramesPerSecond);
    // The turntable's statuses keep the data check fresh.
    QTRY_VERIFY_WITH_TIMEOUT(currentSecs() - double(lastTurntableRxTime.load()) <= 2.0, 10000);
    for (int n = 1; n <= 16; ++n)
        rig->board(n).module().clearCommands();

    BoxAnswerer yes(QMessageBox::Yes);
    clickOnCommandPage(QStringLiteral("pushButton_turn_table_calib_accel_gyro_start"));
    QCOMPARE(yes.texts.value(0), QStringLiteral("请确保转台已配平，已使能转动轴！"));
    QCOMPARE(page->lastCommonCode(), uint8_t(6));

    // The accelerometer run's trigger: 30007 with today's date, then 56004;
    // the gyro run's trigger: 56007.
    QVERIFY(allBoardsReceived(StationCmd::AccelCalib, 120000));
    QVERIFY(allBoardsReceived(StationCmd::GyroCalib, 120000));
    const uint32_t today = stationDateWord(QDate::currentDate());
    for (int n = 1; n <= 16; ++n) {
        SimBoard &b = rig->board(n);
        const QVector<HostCommand> date = received(b, StationCmd::CalibDate);
        QVERIFY2(!date.isEmpty(), qPrintable(QStringLiteral("board %1").arg(n)));
        QCOMPARE(date.first().cm3, today);
        QVERIFY(firstIndexOf(b, StationCmd::CalibDate) < firstIndexOf(b, StationCmd::AccelCalib));
        QVERIFY(firstIndexOf(b, StationCmd::AccelCalib) < firstIndexOf(b, StationCmd::GyroCalib));
    }

    // The run end: the box, the expected flag, and board 5's IMU 3 fails.
    QTRY_VERIFY_WITH_TIMEOUT(yes.texts.contains(QStringLiteral("转台标定完成，请检查校准标志位")), 120000);
    QVERIFY(turntable->commandCount() > 20); // the rings went through the script's positions
    QCOMPARE(turntable->badFrames(), 0);
    QCOMPARE(expectedCalibFlag.load(), 774u);
    QTRY_VERIFY_WITH_TIMEOUT(
        [this] {
            now += 1.25;
            page->calib_multi_ackTimeout();
            return lastState(5) == QLatin1String("5_fail") && lastState(4) == QLatin1String("4_pass");
        }(),
        20000);
}

// The static Allan retest, countdown 0: 58016 at the first tick to every board;
// IMUs still showing 58017 from before do not end it, one that takes up 58017
// after the command does.
void TestStationTurntableWindow::staticAllanRetest()
{
    staticRetestCountdown = 0;
    for (int n = 1; n <= 16; ++n) {
        rig->board(n).module().clearCommands();
        for (int i = 0; i < 16; ++i)
            rig->board(n).setCalibStatus(i, StationCmd::AllanDone);
    }
    QTest::qWait(500); // the boards' next frames carry the old end
    BoxAnswerer yes(QMessageBox::Yes);
    multi_calib_cmd *cmdPage = page->commandPage();
    clickOnCommandPage(QStringLiteral("pushButton_static_retest"));
    QCOMPARE(yes.texts.value(0), QStringLiteral("0min后开始发送静态复测命令！"));
    QVERIFY(cmdPage->staticRetestRunning());
    cmdPage->_ackTimeout_static_retest();
    QVERIFY(allBoardsReceived(StationCmd::AllanStatic, 20000));
    for (int k = 1; k <= 3600; ++k)
        cmdPage->_ackTimeout_static_retest();
    QVERIFY(cmdPage->staticRetestRunning());
    QCOMPARE(expectedCalibFlag.load(), 774u);

    // Board 9's IMU 1 takes the command up, then ends.
    rig->board(9).setCalibStatus(0, StationCmd::AllanStatic);
    QTest::qWait(500);
    cmdPage->_ackTimeout_static_retest();
    QVERIFY(cmdPage->staticRetestRunning());
    rig->board(9).setCalibStatus(0, StationCmd::AllanDone);
    QTest::qWait(500);
    cmdPage->_ackTimeout_static_retest();
    QVERIFY(!cmdPage->staticRetestRunning());
    QCOMPARE(expectedCalibFlag.load(), 4870u);
    QCOMPARE(yes.texts.last(), QStringLiteral("ALlan静止复测结束,请检查复测标志位是否为4870"));
}

// "停止运行" during a calibration run: the script stops both rings, says so,
// and ends without a run end (no box, the flag left as it was).
void TestStationTurntableWindow::runStoppedFromTheCommandPage()
{
    expectedCalibFlag = 0;
    QSignalSpy labels(page, &MultiCalib::signal_log_from_multi_calib);
    BoxAnswerer yes(QMessageBox::Yes);
    clickOnCommandPage(QStringLiteral("pushButton_half_click_calib")); // code 3: hours of script
    QTRY_VERIFY_WITH_TIMEOUT(turntable->commandCount() > 3, 20000);
    clickOnCommandPage(QStringLiteral("pushButton_stop_run"));
    QCOMPARE(yes.texts.value(0), QStringLiteral("请确认是否停止当前运行！"));
    auto stepLines = [&labels] {
        QStringList out;
        for (const QList<QVariant> &a : labels)
            if (a.at(0).toInt() == 74)
                out << a.at(1).toString();
        return out;
    };
    QTRY_VERIFY_WITH_TIMEOUT(stepLines().contains(QStringLiteral("运行已停止：内外框已停车")), 5000);
    QTest::qWait(300);
    for (const QList<QVariant> &a : labels)
        QVERIFY(a.at(0).toInt() != 62);
    QCOMPARE(expectedCalibFlag.load(), 0u);
    QCOMPARE(yes.texts.size(), 1);
}

QStringList TestStationTurntableWindow::takenCommands() const
{
    QStringList out;
    for (const SimTurntableCommand &c : turntable->commands())
        out << QStringLiteral("%1 %2 %3").arg(c.code).arg(c.value).arg(c.moveRate);
    return out;
}

bool TestStationTurntableWindow::iconIs(const QString &name, const char *image) const
{
    auto *icon = page->commandPage()->findChild<QLabel *>(name);
    return icon && icon->pixmap(Qt::ReturnByValue).toImage() == QPixmap(QString::fromLatin1(image)).toImage();
}

// "转台自动标定" clicked twice, then "停止运行": the running code stops both
// rings, the second never begins; "G值1" sent after the stop moves the rings.
void TestStationTurntableWindow::twoQueuedCodesAndAStop()
{
    QSignalSpy labels(page, &MultiCalib::signal_log_from_multi_calib);
    BoxAnswerer yes(QMessageBox::Yes);
    turntable->clearCommands();
    clickOnCommandPage(QStringLiteral("pushButton_half_click_calib"));
    clickOnCommandPage(QStringLiteral("pushButton_half_click_calib"));
    QTRY_VERIFY_WITH_TIMEOUT(turntable->commandCount() > 3, 20000);
    clickOnCommandPage(QStringLiteral("pushButton_stop_run"));
    auto texts = [&labels](int label) {
        QStringList out;
        for (const QList<QVariant> &a : labels)
            if (a.at(0).toInt() == label)
                out << a.at(1).toString();
        return out;
    };
    QTRY_VERIFY_WITH_TIMEOUT(texts(74).contains(QStringLiteral("运行已停止：内外框已停车")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(takenCommands().endsWith(QStringLiteral("47 0 0")), 5000);
    const QStringList taken = takenCommands();
    QCOMPARE(taken.mid(taken.size() - 2), (QStringList{QStringLiteral("31 0 0"), QStringLiteral("47 0 0")}));
    QTest::qWait(1000); // the second code would have begun by now
    QCOMPARE(takenCommands(), taken);
    QCOMPARE(texts(75), QStringList{QStringLiteral("一键转台标定")});
    QCOMPARE(texts(74).count(QStringLiteral("运行已停止：内外框已停车")), 1);
    QVERIFY(texts(62).isEmpty());

    clickOnCommandPage(QStringLiteral("calib_multi_g_calib1"));
    QTRY_COMPARE_WITH_TIMEOUT(takenCommands().size(), taken.size() + 2, 10000);
    QCOMPARE(takenCommands().mid(taken.size()),
             (QStringList{QStringLiteral("17 270 30"), QStringLiteral("33 270 30")}));
}

// "G值1" sent during a calibration run: the run's end is the calibration's,
// which leaves 774 to check.
void TestStationTurntableWindow::codeSentDuringARunLeavesItsEnd()
{
    expectedCalibFlag = 0;
    BoxAnswerer yes(QMessageBox::Yes);
    QTRY_VERIFY_WITH_TIMEOUT(currentSecs() - double(lastTurntableRxTime.load()) <= 2.0, 10000);
    clickOnCommandPage(QStringLiteral("pushButton_turn_table_calib_accel_gyro_start")); // code 6
    clickOnCommandPage(QStringLiteral("calib_multi_g_calib1"));                       // code 12, queued
    QCOMPARE(page->lastCommonCode(), uint8_t(12));
    QTRY_VERIFY_WITH_TIMEOUT(yes.texts.contains(QStringLiteral("转台标定完成，请检查校准标志位")), 120000);
    QCOMPARE(expectedCalibFlag.load(), 774u);
}

// The controller's line hangs up as code 6 begins: the tracking error is
// raised at once, no board gets the accelerometer trigger, the link reads
// closed and the command page's turntable icon turns not-ok.
void TestStationTurntableWindow::lostTurntablePortDuringARun()
{
    WorkerThread_turn_table *w = page->turnTableWorker();
    QVERIFY(w);
    SimTurntableQZ *sim = turntable.get();
    auto gone = std::make_shared<std::atomic<bool>>(false);
    // The next code's first second hangs the line up.
    QMetaObject::invokeMethod(
        w,
        [w, sim, gone] {
            auto ticker = std::make_unique<FastTurnTableTicker>(true, 500);
            ticker->onTick = [sim, gone](WorkerThread_turn_table &) {
                if (!gone->exchange(true))
                    sim->stop();
            };
            w->setTicker(std::move(ticker));
        },
        Qt::BlockingQueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(currentSecs() - double(lastTurntableRxTime.load()) <= 2.0, 10000);
    QVERIFY(iconIs(QStringLiteral("label_calib_multi_board_turn_table1"), ":/images/is_ok.png"));
    for (int n = 1; n <= 16; ++n)
        rig->board(n).module().clearCommands();
    QSignalSpy labels(page, &MultiCalib::signal_log_from_multi_calib);
    BoxAnswerer yes(QMessageBox::Yes);
    clickOnCommandPage(QStringLiteral("pushButton_turn_table_calib_accel_gyro_start")); // code 6
    QTRY_VERIFY_WITH_TIMEOUT(yes.texts.contains(QStringLiteral("转台跟踪异常，取消标定!")), 20000);
    QCOMPARE(turnTableConnectedFlag.load(), 0);
    QVERIFY(iconIs(QStringLiteral("label_calib_multi_board_turn_table1"), ":/images/not_ok.png"));
    QTest::qWait(1000); // a trigger would reach the boards by now
    for (const QList<QVariant> &a : labels) {
        QVERIFY(a.at(0).toInt() != 46);
        QVERIFY(a.at(0).toInt() != 62);
    }
    for (int n = 1; n <= 16; ++n) {
        QVERIFY(received(rig->board(n), StationCmd::CalibDate).isEmpty());
        QVERIFY(received(rig->board(n), StationCmd::AccelCalib).isEmpty());
    }
}

QTEST_MAIN(TestStationTurntableWindow)
#include "tst_station_turntable_window.moc"
