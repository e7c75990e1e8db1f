// The chamber-and-turntable run end to end through the real main window: a
// type-3 station (the network chamber on a libmodbus server, the QZ turntable
// simulator), sixteen simulated bottom boards (board 1 on the main link) and
// recording on. The run's soaks and end wait pass on a test clock that jumps
// while the run soaks or waits; approaches and rotations take their real
// (simulated) time. The turntable scripts run on the fast ticker.
#include "AppSettings.h"
#include "BoxAnswerer.h"
#include "ChamberRig.h"
#include "FastTurnTableTicker.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "MultiCalib.h"
#include "SimModbusChamber.h"
#include "SimTurntableQZ.h"
#include "StationCommandIds.h"
#include "StationRig.h"
#include "StationSettings.h"
#include "StationState.h"
#include "StationWindowRig.h"
#include "TurnTableTicker.h"
#include "WindowRig.h"
#include "WorkerThread_hothouse.h"
#include "WorkerThread_turn_table.h"
#include "WorkingFolder.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {
constexpr uint32_t kRate = 115200; // the main window's item 5

// The set-points (°C) the network chamber took, in order.
QVector<int> setpointsOf(const QList<QByteArray> &requests)
{
    QVector<int> out;
    for (const QByteArray &r : requests)
        if (r.size() == 15 && uchar(r.at(7)) == 0x10 && r.at(8) == 0 && uchar(r.at(9)) == 0x2B)
            out << int(int16_t(uint16_t(uchar(r.at(13)) << 8 | uchar(r.at(14))))) / 10;
    return out;
}

QVector<int> indexesOf(SimBoard &board, uint16_t id)
{
    QVector<int> out;
    const QVector<HostCommand> all = board.module().commands();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].id == id)
            out << i;
    return out;
}
} // namespace

class TestStationAdvancedWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedWithoutItsLinks();
    void calibrationAndRetestRun();
    void stoppedDuringARotation();
    void approachThatNeverEndsGivesUp();
    void rotationThatNeverEndsGivesUp();
    void chamberCloseEndsTheRun();
    void refusedDuringTheNormalRun();

private:
    QPushButton *button(const char *name) const { return page->findChild<QPushButton *>(QLatin1String(name)); }
    QString tabLog() const;
    QStringList stepLines() const;
    void connectChamber();
    // Starts a calibration (type 1) and waits until the run is in `phase`.
    bool startCalibrationUntil(uint8_t phase);

    WorkingFolder folder;
    std::unique_ptr<StationRig> rig;
    std::unique_ptr<SimTurntableQZ> turntable;
    std::unique_ptr<SimModbusChamber> chamber;
    std::unique_ptr<MainWindow> window;
    MultiCalib *page = nullptr;
    std::unique_ptr<QSignalSpy> labels;
    QElapsedTimer realClock;
    int64_t skippedMs = 0;
    // A jump of the run's clock at every tick in one phase (the limit test).
    uint8_t jumpPhase = AdvancedRun::Over;
    int64_t jumpMs = 0;
};

void TestStationAdvancedWindow::initTestCase()
{
    Q_INIT_RESOURCE(resources);
    QVERIFY(folder.enter());
    registerLinkMetaTypes();
    latencySetting = 0;
    TurnTableTicker::setDefaultFactory([] { return std::make_unique<FastTurnTableTicker>(true, 500); });
    WorkerThread_hothouse::setPollIntervalMs(100);

    rig.reset(new StationRig(16, 1, kRate));
    QVERIFY(rig->start());
    QVERIFY(startFastQz(turntable));
    const QString address = loopbackAddressOfThisTest(11);
    chamber.reset(new SimModbusChamber(SimModbusChamber::Kind::Network, 600.0));
    QVERIFY(chamber->startTcp(address, 3000));

    page = openStationWindow(window, QStringList(rig->portNames()) << turntable->portName(), [&](QSettings *s) {
        s->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 3);
        s->setValue(QLatin1String(StationSettingsKeys::HothouseLanAddress), address);
    });
    QVERIFY(page);
    page->setLogFolder(folder.path());
    // Scripts of seconds: every dwell 0 (the fixed 2 s waits stay).
    for (auto *t : {&turnTableMoveTime, &accelDwellTime, &gyroDwellTime, &gyroNonlinearDwellTime,
                    &accelNonlinearDwellTime})
        t->store(0);
    realClock.start();
    AdvancedRunTimings timings;
    timings.tickMs = 5;
    timings.pauseMs = 20;
    timings.broadcastGapMs = 10;
    timings.clockMs = [this] {
        const AdvancedRun *run = page->advancedRun();
        const uint8_t phase = run ? run->phase() : uint8_t(AdvancedRun::Over);
        if (phase == AdvancedRun::SoakSetPoint || phase == AdvancedRun::SoakLevel || phase == AdvancedRun::EndWait)
            skippedMs += 100000;
        else if (phase == jumpPhase)
            skippedMs += jumpMs;
        return realClock.elapsed() + skippedMs;
    };
    page->setAdvancedRunTimings(timings);
    labels.reset(new QSignalSpy(page, &MultiCalib::signal_log_from_multi_calib));
    QVERIFY(chooseBoardPorts(page, *rig));
}

void TestStationAdvancedWindow::cleanupTestCase()
{
    window.reset();
    TurnTableTicker::setDefaultFactory(nullptr);
    turntable->stop();
    rig->stop();
    recordingActive = 0;
}

QString TestStationAdvancedWindow::tabLog() const
{
    return page->findChild<QTextEdit *>(QStringLiteral("textEdit_turn_table_status_advanced"))->toPlainText();
}

QStringList TestStationAdvancedWindow::stepLines() const
{
    QStringList out;
    for (const QList<QVariant> &a : *labels)
        if (a.at(0).toInt() == 74)
            out << a.at(1).toString();
    return out;
}

void TestStationAdvancedWindow::connectChamber()
{
    page->on_clicked_pushButton_connect_calib_hot_house_ctrl();
    QTRY_VERIFY_WITH_TIMEOUT(hothouseConnectedFlag.load(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !page->findChild<QTextEdit *>(QStringLiteral("textEdit_hothouse_current_temperature"))->toPlainText().isEmpty(),
        10000);
}

bool TestStationAdvancedWindow::startCalibrationUntil(uint8_t phase)
{
    BoxAnswerer yes(QMessageBox::Yes);
    button("pushButton_advanced_calib")->click();
    if (!page->advancedRunBusy())
        return false;
    QElapsedTimer clock;
    clock.start();
    while (page->advancedRun()->phase() != phase && clock.elapsed() < 60000)
        QTest::qWait(2);
    return page->advancedRun()->phase() == phase;
}

// No turntable, then no chamber, then no recording: nothing starts, nothing is sent.
void TestStationAdvancedWindow::refusedWithoutItsLinks()
{
    recordingActive = 0;
    BoxAnswerer yes(QMessageBox::Yes);
    button("pushButton_advanced_calib_retest")->click();
    QCOMPARE(yes.texts, QStringList{QStringLiteral("未打开转台串口")});

    auto *combo = page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_turn_table"));
    combo->setCurrentIndex(portItem(combo, turntable->portName()));
    QVERIFY(connectWindowTo(*window, rig->portName(1), 10000));
    QTRY_VERIFY_WITH_TIMEOUT(boardsAndTurntableUp(), 20000);
    yes.texts.clear();
    button("pushButton_advanced_retest")->click();
    QCOMPARE(yes.texts, QStringList{QStringLiteral("未打开温箱串口")});

    connectChamber();
    yes.texts.clear();
    button("pushButton_advanced_calib")->click();
    QCOMPARE(yes.texts, (QStringList{QStringLiteral("是否开始带温箱转台的自动标定？"), QStringLiteral("请先保存数据")}));
    QVERIFY(!page->advancedRunBusy());
    QVERIFY(button("pushButton_advanced_calib")->isEnabled());
    QVERIFY(setpointsOf(chamber->requests()).isEmpty());
}

// Type 3 over its fourteen levels: 30007 with today's date and 51000 at the
// start, 52000 at the half; the chamber's set-points from both tables, then
// 50 °C and, 30 minutes later, the chamber off; fourteen rotations, the last
// seven with the nonlinearity runs.
void TestStationAdvancedWindow::calibrationAndRetestRun()
{
    recordingActive = 1;
    rig->streamAll({46774}, 8.0);
    for (int n = 1; n <= 16; ++n)
        rig->board(n).module().clearCommands();
    chamber->clearRequests();
    labels->clear();
    const int stopsBefore = chamber->stops();
    {
        BoxAnswerer yes(QMessageBox::Yes);
        button("pushButton_advanced_calib_retest")->click();
        QCOMPARE(yes.texts.value(0), QStringLiteral("是否开始带温箱转台的自动标定+复测？"));
        QVERIFY(page->advancedRunBusy());
        QVERIFY(!button("pushButton_advanced_calib_retest")->isEnabled());
        QCOMPARE(page->advancedEstimate(), AdvancedRun::totalEstimate(AdvancedCalibType::CalibRetest, AdvancedDwell{0, 0, 0, 0, 0}));
        QTRY_VERIFY_WITH_TIMEOUT(!page->advancedRunBusy(), 240000);
        QCOMPARE(yes.texts.size(), 1); // no failure box
    }
    const QVector<int> expected{95, 80, 50, 60, 30, 40, 10, 20, -10, 0, -30, -20, -30, -40,
                                100, 85, 55, 70, 35, 50, 15, 30, -5, 10, -20, -10, -30, -30, 50};
    QCOMPARE(setpointsOf(chamber->requests()), expected);
    QTRY_VERIFY_WITH_TIMEOUT(chamber->stops() > stopsBefore, 10000);
    QCOMPARE(advancedCalibType.load(), uint8_t(2));

    // The boards: 30007 (today) and 51000 once at the start, 52000 once at the half.
    const uint32_t today = stationDateWord(QDate::currentDate());
    for (int n = 1; n <= 16; ++n) {
        SimBoard &b = rig->board(n);
        const QVector<int> date = indexesOf(b, StationCmd::CalibDate);
        const QVector<int> calib = indexesOf(b, StationCmd::AdvancedCalib);
        const QVector<int> retest = indexesOf(b, StationCmd::AdvancedRetest);
        QVERIFY2(!date.isEmpty() && !calib.isEmpty() && !retest.isEmpty(), qPrintable(QString::number(n)));
        QCOMPARE(b.module().commands().at(date.first()).cm3, today);
        QVERIFY(date.first() < calib.first());
        QVERIFY(calib.last() < retest.first());
    }

    // The turntable: fourteen constant-heat rotations, the retest half's with
    // both nonlinearity runs.
    QCOMPARE(stepLines().count(QStringLiteral("陀螺转动完毕")), 14);
    QCOMPARE(stepLines().count(QStringLiteral("加表转动完毕")), 14);
    QCOMPARE(stepLines().count(QStringLiteral("开始陀螺非线性转动")), 7);
    QCOMPARE(stepLines().count(QStringLiteral("开始加表非线性转动")), 7);

    // The tab's log and buttons.
    const QString log = tabLog();
    QVERIFY(log.contains(QStringLiteral("超期控制到达95度")));
    QVERIFY(log.contains(QStringLiteral("80度保温30分钟结束")));
    QVERIFY(log.contains(QStringLiteral("恒温旋转完成,前往50度。")));
    QVERIFY(log.contains(QStringLiteral("标定完成，开始复测")));
    QVERIFY(log.contains(QStringLiteral("超期控制到达100度")));
    QVERIFY(log.contains(QStringLiteral("温度标定完毕，升温至常温状态！")));
    QVERIFY(log.endsWith(QStringLiteral("关闭温箱")));
    for (const char *name : {"pushButton_advanced_calib", "pushButton_advanced_calib_retest", "pushButton_advanced_retest"}) {
        QVERIFY(button(name)->isEnabled());
        QVERIFY(button(name)->styleSheet() != QStringLiteral("color:grey"));
    }
    QVERIFY(page->advancedRun()->runSeconds() > 0);

    // The heat-box log: its header and the chamber's readings.
    QFile file(page->heatBoxLogFileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.first().startsWith("t,current_temperature,set_temperature,temp1-0,"));
    QVERIFY(lines.size() > 10);
    QCOMPARE(lines.at(1).count(',') + 1, 3 + 512);
}

// "停止运行" during a rotation: the script stops both rings, the chamber goes
// to 25 °C, the start buttons come back; the rotation's end, if any, changes nothing.
void TestStationAdvancedWindow::stoppedDuringARotation()
{
    gyroDwellTime = 255; // a rotation of minutes on the turntable's clock
    labels->clear();
    chamber->clearRequests();
    QVERIFY(startCalibrationUntil(AdvancedRun::Rotating));
    QTRY_VERIFY_WITH_TIMEOUT(stepLines().contains(QStringLiteral("开始陀螺转动")), 10000);
    {
        BoxAnswerer yes(QMessageBox::Yes);
        button("pushButton_advanced_stop")->click();
        QCOMPARE(yes.texts, QStringList{QStringLiteral("是否停止带温箱转台的自动运行？")});
    }
    QVERIFY(!page->advancedRunBusy());
    QTRY_VERIFY_WITH_TIMEOUT(stepLines().contains(QStringLiteral("运行已停止：内外框已停车")), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(setpointsOf(chamber->requests()).value(setpointsOf(chamber->requests()).size() - 1), 25,
                              10000);
    QCOMPARE(setpointsOf(chamber->requests()), (QVector<int>{95, 80, 25}));
    QVERIFY(button("pushButton_advanced_calib")->isEnabled());
    QVERIFY(tabLog().contains(QStringLiteral("带温箱转台的自动运行已停止，温箱设定为25度。")));
    QCOMPARE(stepLines().count(QStringLiteral("陀螺转动完毕")), 0);
    gyroDwellTime = 0;

    // A start while it runs is refused, and so is the normal chamber run.
    QVERIFY(startCalibrationUntil(AdvancedRun::SoakSetPoint));
    {
        BoxAnswerer yes(QMessageBox::Yes);
        page->on_pushButton_advanced_retest();
        page->findChild<QPushButton *>(QStringLiteral("pushButton_hothouse_cmd_auto_include_dc_control"))->click();
        QCOMPARE(yes.texts, (QStringList{QStringLiteral("带温箱转台的自动运行中，不能再次启动；请先停止当前运行"),
                                         QStringLiteral("带温箱转台的自动运行中，不能启动温补+复测")}));
        QCOMPARE(page->advancedRun()->startedAs(), AdvancedCalibType::Calib);
        yes.texts.clear();
        button("pushButton_advanced_stop")->click();
        QVERIFY(!page->advancedRunBusy());
    }
}

// A chamber that never gets there: after twice the planned ramp plus 30 min
// the run gives up with a box, the chamber at 25 °C and the buttons back.
void TestStationAdvancedWindow::approachThatNeverEndsGivesUp()
{
    auto *shown = page->findChild<QTextEdit *>(QStringLiteral("textEdit_hothouse_current_temperature"));
    QTRY_COMPARE_WITH_TIMEOUT(shown->toPlainText(), QStringLiteral("25"), 10000);
    chamber->clearRequests();
    // 25 → 95 °C at 10 °C/min: 420 s planned, so 2640 s at most; the clock
    // passes that in two ticks, long before the chamber could get there.
    jumpPhase = AdvancedRun::ToSetPoint;
    jumpMs = 4000 * 1000;
    BoxAnswerer yes(QMessageBox::Yes);
    button("pushButton_advanced_calib")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page->advancedRunBusy(), 30000);
    jumpPhase = AdvancedRun::Over;
    QTRY_COMPARE_WITH_TIMEOUT(yes.texts.size(), 2, 10000);
    // Planned from the chamber's first reading in the run (25 °C or just above).
    const uint32_t limit = page->advancedRun()->phaseLimitSeconds();
    QVERIFY2(limit > 2560 && limit <= 2640, qPrintable(QString::number(limit)));
    QCOMPARE(yes.texts.last(),
             QStringLiteral("温箱在%1s内没有到达95度，带温箱转台的自动运行已停止。温箱设定为25℃。").arg(limit));
    QTRY_COMPARE_WITH_TIMEOUT(setpointsOf(chamber->requests()), (QVector<int>{95, 25}), 10000);
    QVERIFY(button("pushButton_advanced_calib")->isEnabled());
}

// A rotation that does not end within twice the level's turntable time plus
// 10 min: a box, the turntable's script stopped, the chamber at 25 °C.
void TestStationAdvancedWindow::rotationThatNeverEndsGivesUp()
{
    gyroDwellTime = 255; // minutes of script on the turntable's clock
    labels->clear();
    chamber->clearRequests();
    jumpPhase = AdvancedRun::Rotating;
    jumpMs = 1000 * 1000;
    BoxAnswerer yes(QMessageBox::Yes);
    button("pushButton_advanced_calib")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!page->advancedRunBusy(), 60000);
    jumpPhase = AdvancedRun::Over;
    gyroDwellTime = 0;
    // 21 + 12 + 6 · 256 = 1569 s per level: 2 · 1569 + 600.
    QCOMPARE(page->advancedRun()->phaseLimitSeconds(), 3738u);
    QTRY_COMPARE_WITH_TIMEOUT(yes.texts.size(), 2, 10000);
    QCOMPARE(yes.texts.last(),
             QStringLiteral("转台恒温旋转在3738s内没有完成，带温箱转台的自动运行已停止。温箱设定为25℃。"));
    QTRY_VERIFY_WITH_TIMEOUT(stepLines().contains(QStringLiteral("运行已停止：内外框已停车")), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(setpointsOf(chamber->requests()), (QVector<int>{95, 80, 25}), 10000);
    QCOMPARE(stepLines().count(QStringLiteral("陀螺转动完毕")), 0);
    QVERIFY(button("pushButton_advanced_calib")->isEnabled());
}

// Closing the chamber link stops the run's tick and ends the run.
void TestStationAdvancedWindow::chamberCloseEndsTheRun()
{
    QVERIFY(startCalibrationUntil(AdvancedRun::SoakSetPoint));
    page->on_clicked_pushButton_connect_calib_hot_house_ctrl();
    QCOMPARE(int(hothouseConnectedFlag.load()), 0);
    QVERIFY(!page->advancedRunBusy());
    QVERIFY(tabLog().contains(QStringLiteral("温箱连接已关闭，带温箱转台的自动运行已停止")));
    QVERIFY(button("pushButton_advanced_calib")->isEnabled());
}

// While the normal chamber run ("温补+复测") drives the chamber, no
// chamber-and-turntable run starts.
void TestStationAdvancedWindow::refusedDuringTheNormalRun()
{
    connectChamber();
    dcPowerConnectedFlag = 1; // the supply counts as linked, with 24 V and 5 A to set
    DcSetpointFrame frame{};
    buildDcSetpointFrame(24.0f, 5.0f, dcSupplyFullScale(), frame.bytes);
    dcSetpointFrame.write(frame);
    BoxAnswerer yes(QMessageBox::Yes);
    page->findChild<QPushButton *>(QStringLiteral("pushButton_hothouse_cmd_auto_include_dc_control"))->click();
    QVERIFY2(page->chamberRunActive(), qPrintable(yes.texts.join(QLatin1Char('|'))));
    yes.texts.clear();
    button("pushButton_advanced_calib")->click();
    QCOMPARE(yes.texts, QStringList{QStringLiteral("温箱自动运行中，不能启动带温箱转台的自动运行")});
    QVERIFY(!page->advancedRunBusy());
    page->on_pushButton_hothouse_cmd_stop_clicked();
    QVERIFY(!page->chamberRunActive());
    dcPowerConnectedFlag = 0;
}

QTEST_MAIN(TestStationAdvancedWindow)
#include "tst_station_advanced_window.moc"
