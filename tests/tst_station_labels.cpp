// The station page's part of a turntable run: the step labels turned into
// broadcasts, the run ends, the turntable status display and the one-click
// run, on a page of its own (no links).
#include "AdminPassword.h"
#include "AppSettings.h"
#include "BoxAnswerer.h"
#include "InputAnswerer.h"
#include "ScaledDcPowerClock.h"
#include "SimModbusChamber.h"
#include "SimModbusDcSupply.h"
#include "StationSettings.h"
#include "WindowRig.h"
#include "MultiCalib.h"
#include "RunEndSound.h"
#include "Settings.h"
#include "StationState.h"
#include "multi_calib_cmd.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QThread>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {
// One broadcast as the page emitted it, with its time in milliseconds since the test's clock
// started, so that order and spacing can be checked after the call.
struct Broadcast {
    uint16_t id;
    uint32_t cm3;
    qint64 atMs;
};
} // namespace

class TestStationLabels : public QObject
{
    Q_OBJECT
private slots:
    // Resources linked in from a static library are not registered by themselves, and the page's
    // icons need them. The macro must be used outside any namespace, which holds for this class.
    void initTestCase() { Q_INIT_RESOURCE(resources); }
    // The expected flag is global and outlives each page. Without the reset, a 774 left by one
    // test would fail a later case that expects 0.
    void init() { expectedCalibFlag = 0; }

    void labelsBroadcast_data()
    {
        QTest::addColumn<int>("label");
        QTest::addColumn<QVector<uint>>("ids");
        // The order matters: 30007 carries the date and must go out before the calibration code
        // 56004.
        QTest::newRow("46 accel calib") << 46 << QVector<uint>{30007, 56004};
        QTest::newRow("47 gyro calib") << 47 << QVector<uint>{56007};
        QTest::newRow("50 gyro nonlinear") << 50 << QVector<uint>{56010};
        QTest::newRow("51 accel nonlinear") << 51 << QVector<uint>{56013};
        QTest::newRow("65 accel retest") << 65 << QVector<uint>{58004};
        QTest::newRow("66 gyro retest") << 66 << QVector<uint>{58007};
        QTest::newRow("67 gyro nonlinear retest") << 67 << QVector<uint>{58010};
        QTest::newRow("68 accel nonlinear retest") << 68 << QVector<uint>{58013};
        // A step line is only logged. The empty list proves that it reaches no board.
        QTest::newRow("74 step line") << 74 << QVector<uint>{};
    }
    void labelsBroadcast()
    {
        QFETCH(int, label);
        QFETCH(QVector<uint>, ids);
        MultiCalib page;
        QVector<Broadcast> sent;
        QElapsedTimer clock;
        clock.start();
        // Receiver and page share a thread, so the lambda runs during the emit and the list is
        // complete when rev_log_from_worker returns. No event loop runs before the count is
        // compared.
        connect(&page, &MultiCalib::Send_CMD_LONG_SIGNAL_times, this,
                [&](uint16_t id, float, float, uint32_t cm3, uint32_t, int32_t, int32_t) {
                    sent.append({id, cm3, clock.elapsed()});
                });
        page.rev_log_from_worker(uint8_t(label), QStringLiteral("x"));
        QCOMPARE(sent.size(), ids.size());
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(uint(sent[i].id), ids[i]);
        if (label == 46) {
            // The date travels as a decimal number, for example 260304 for 4 March 2026.
            QCOMPARE(sent[0].cm3, QDate::currentDate().toString(QStringLiteral("yyMMdd")).toUInt());
            // The page must leave at least 100 ms between the two broadcasts. Sending them back to
            // back would pass the id check above but fail here.
            QVERIFY(sent[1].atMs - sent[0].atMs >= 100);
        }
    }

    void stepLinesAndTitles()
    {
        MultiCalib page;
        auto *autoLog = page.findChild<QTextEdit *>(QStringLiteral("textEdit_turn_table_status_auto"));
        auto *advanced = page.findChild<QTextEdit *>(QStringLiteral("textEdit_turn_table_status_advanced"));
        page.rev_log_from_worker(75, QStringLiteral("加速度计+陀螺仪标定"));
        page.rev_log_from_worker(74, QStringLiteral("内框到0°"));
        // Both logs must receive the same lines. Each one is a 19-character time stamp, a space
        // and the text, which is why left(19) alone must parse as a date.
        for (QTextEdit *e : {autoLog, advanced}) {
            const QStringList lines = e->toPlainText().split(QLatin1Char('\n'));
            QCOMPARE(lines.size(), 2);
            QVERIFY(lines[0].endsWith(QStringLiteral(" 加速度计+陀螺仪标定")));
            QVERIFY(QDateTime::fromString(lines[0].left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());
            QVERIFY(lines[1].endsWith(QStringLiteral(" 内框到0°")));
        }
    }

    // Label 62 sets the flag only after a code that calibrates or retests.
    void runEndDependsOnTheCode_data()
    {
        // The code is the one relayed before the run end. Codes 2, 4 and 6 lead to 774, while the
        // others must leave the flag at the 0 that init() set.
        QTest::addColumn<int>("code");
        QTest::addColumn<uint>("flag");
        QTest::newRow("6 accel+gyro calib") << 6 << 774u;
        QTest::newRow("2 factory") << 2 << 774u;
        QTest::newRow("4 retest") << 4 << 774u;
        QTest::newRow("1 rotate only") << 1 << 0u;
        QTest::newRow("5 scale factor") << 5 << 0u;
        QTest::newRow("99 nothing") << 99 << 0u;
    }
    void runEndDependsOnTheCode()
    {
        QFETCH(int, code);
        QFETCH(uint, flag);
        MultiCalib page;
        QVector<uint8_t> autoLog;
        connect(&page, &MultiCalib::signal_auto_log_imu, this, [&](uint8_t on) { autoLog.append(on); });
        // Relaying the code is what makes it the running one. Label 62 carries no code, so the
        // page can only use what it noted here.
        page.relay_common_cmd(uint8_t(code));
        // The counter belongs to the whole process and keeps growing over the cases, so only the
        // difference is compared.
        const int soundsBefore = RunEndSound::started();
        // Must exist before the label is delivered: the run end opens a message box, and without
        // an answer the call would not return.
        BoxAnswerer yes(QMessageBox::Yes);
        page.rev_log_from_worker(62, QString());
        QCOMPARE(yes.texts, QStringList{QStringLiteral("转台标定完成，请检查校准标志位")});
        QCOMPARE(expectedCalibFlag.load(), flag);
        QCOMPARE(RunEndSound::started(), soundsBefore + 1);
        // The run end switches the IMU auto log off exactly once.
        QCOMPARE(autoLog, QVector<uint8_t>{0});
    }

    // Each run end goes to the oldest code still running; a stop ends every
    // code sent before it, a turntable failure the oldest one.
    void runEndsGoToTheOldestCode_data()
    {
        QTest::addColumn<QStringList>("steps"); // "send N", "stop", "fail", "end F": the flag after a run end
        // One run end arrives while two codes have been sent. It belongs to code 6, the older one,
        // hence 774; taking the latest code would go wrong.
        QTest::newRow("G值1 during code 6") << QStringList{"send 6", "send 12", "end 774"};
        QTest::newRow("转台一键转动 during code 6") << QStringList{"send 6", "send 1", "end 774", "end 0"};
        QTest::newRow("标度因子测试 during code 6") << QStringList{"send 6", "send 5", "end 774", "end 0"};
        QTest::newRow("code 6 during 转台一键转动") << QStringList{"send 1", "send 6", "end 0", "end 774"};
        // The failure removes code 6, so the next run end belongs to code 1 and leaves the flag at
        // 0. If code 6 were still queued, the flag would become 774.
        QTest::newRow("code 6 failed, 转台一键转动 ends") << QStringList{"send 6", "send 1", "fail", "end 0"};
        // A stop must drop both codes. If either 6 or 4 stayed queued, the end meant for code 1
        // would set 774.
        QTest::newRow("stopped, then 转台一键转动") << QStringList{"send 6", "send 4", "stop", "send 1", "end 0"};
        QTest::newRow("stopped, then code 4") << QStringList{"send 1", "stop", "send 4", "end 774"};
    }
    void runEndsGoToTheOldestCode()
    {
        QFETCH(QStringList, steps);
        MultiCalib page;
        BoxAnswerer yes(QMessageBox::Yes);
        for (const QString &step : steps) {
            // Takes what follows the first blank: "send 12" gives "12" and "end 774" gives "774".
            // Steps without a blank give an empty string, which their branches don't use.
            const QString arg = step.section(QLatin1Char(' '), 1);
            if (step.startsWith(QLatin1String("send"))) {
                page.relay_common_cmd(uint8_t(arg.toUInt()));
            } else if (step == QLatin1String("stop")) {
                page.stopTurntableRun();
            } else if (step == QLatin1String("fail")) {
                page.rev_log_from_worker(59, QStringLiteral("转台跟踪异常，取消标定!"));
            } else {
                // Cleared before each end, so that an expected 0 proves this end set nothing.
                // Otherwise the 774 of the end before it would still be there.
                expectedCalibFlag = 0;
                page.rev_log_from_worker(62, QString());
                QCOMPARE(expectedCalibFlag.load(), arg.toUInt());
            }
        }
    }

    // "转台自动标定+复测" stays disabled after its code 2 ends, and can be
    // pressed again after a stopped or failed code 2.
    void oneClickAfterAStopOrFailure()
    {
        MultiCalib page;
        auto *button = page.findChild<QPushButton *>(QStringLiteral("pushButton_one_click_calib"));
        // Kept because the click greys the button. A stop must restore the look as well as the
        // enabled state.
        const QString style = button->styleSheet();
        BoxAnswerer yes(QMessageBox::Yes);
        button->click();
        QVERIFY(!button->isEnabled());
        page.stopTurntableRun();
        QVERIFY(button->isEnabled());
        QCOMPARE(button->styleSheet(), style);
        button->click();
        QVERIFY(!button->isEnabled());
        page.rev_log_from_worker(59, QStringLiteral("转台跟踪异常，取消标定!"));
        QVERIFY(button->isEnabled());
        // click() does nothing on a disabled button, so the run below only starts because the
        // failure has enabled it again.
        button->click();
        page.rev_log_from_worker(62, QString());
        QVERIFY(!button->isEnabled());
        QCOMPARE(expectedCalibFlag.load(), 774u);
        // The code has already ended, so this stop finds nothing to end and must not enable the
        // button as the stop above did.
        page.stopTurntableRun(); // nothing left running
        QVERIFY(!button->isEnabled());
    }

    void heatBoxEnd()
    {
        MultiCalib page;
        // Answering No does not hold back the flag: 16383 is set whichever button closes the box.
        BoxAnswerer no(QMessageBox::No);
        page.heat_box_end();
        QCOMPARE(no.texts, QStringList{QStringLiteral("全温标定复测结束,请检查复测标志位是否为16383")});
        QCOMPARE(expectedCalibFlag.load(), 16383u);
    }

    void failureLabelShowsItsText()
    {
        MultiCalib page;
        BoxAnswerer ok(QMessageBox::Ok);
        page.rev_log_from_worker(59, QStringLiteral("转台通信中断，运行失败"));
        QCOMPARE(ok.texts, QStringList{QStringLiteral("转台通信中断，运行失败")});
    }

    // Every 10th status is shown; each one stamps the time of the last status.
    void turntableStatusDisplay()
    {
        MultiCalib page;
        auto *innerPos = page.findChild<QLineEdit *>(QStringLiteral("neihuan_current_pos_auto"));
        auto *outerVel = page.findChild<QLineEdit *>(QStringLiteral("waihuan_current_vel_manual"));
        auto *innerStatus = page.findChild<QLineEdit *>(QStringLiteral("neihuan_current_status"));
        // Zeroed so that any later value proves the stamp was written by the nine calls below,
        // which show nothing yet.
        lastTurntableRxTime = 0;
        for (int i = 1; i <= 9; ++i)
            page.rev_signal_send_zhuantai_status(900000, 0, 3, -1234567, -50000, 4);
        QVERIFY(lastTurntableRxTime.load() > 0);
        QCOMPARE(innerPos->text(), QString());
        // The tenth call fills the fields. Values arrive in ten-thousandths: 900000 shows as
        // 90.0000 and -50000 as -5.0000. The first three arguments belong to the inner axis, the
        // last three to the outer.
        page.rev_signal_send_zhuantai_status(900000, 0, 3, -1234567, -50000, 4);
        QCOMPARE(innerPos->text(), QStringLiteral("90.0000"));
        QCOMPARE(outerVel->text(), QStringLiteral("-5.0000"));
        QCOMPARE(innerStatus->text(), QStringLiteral("3"));
    }

    void oneClickCalibration()
    {
        MultiCalib page;
        QVector<uint8_t> codes;
        connect(&page, &MultiCalib::signal_common_cmd, this, [&](uint8_t c) { codes.append(c); });
        auto *button = page.findChild<QPushButton *>(QStringLiteral("pushButton_one_click_calib"));
        button->click();
        QCOMPARE(codes, QVector<uint8_t>{2});
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->styleSheet(), QStringLiteral("color:grey"));
        // The page records the code as well as emitting it, so that later labels can be related to
        // the run.
        QCOMPARE(page.lastCommonCode(), uint8_t(2));
    }

    // "管理员设置" asks the administrator password and then opens the settings.
    void settingsAndCommandPageOpen()
    {
        MultiCalib page;
        QVERIFY(AdminPassword::store(QStringLiteral("246810")));
        {
            // The answerers must be in place before click(), which runs the password dialog and
            // its box before returning. The block ends them once both are answered.
            InputAnswerer password(QStringLiteral("246810"));
            BoxAnswerer ok(QMessageBox::Ok);
            page.findChild<QPushButton *>(QStringLiteral("pushButton_show_setting_page"))->click();
            QCOMPARE(ok.texts, QStringList{QStringLiteral("进入管理员模式")});
        }
        // The settings outlive the test, so the stored password is removed again.
        appSettings()->remove(QLatin1String(AdminPassword::SettingsKey));
        QVERIFY(page.isAdminMode());
        // The dialog is open although click() has returned, so it must not be modal in a way that
        // blocks the caller.
        QVERIFY(page.settingsDialog()->isVisible());
        page.findChild<QPushButton *>(QStringLiteral("pushButton_show_cmd_page"))->click();
        QVERIFY(page.commandPage()->isVisible());
        QCOMPARE(page.commandPage()->windowTitle(), QStringLiteral("校准命令页面"));
    }

    // The command page's supply code and label 39's 25 °C reach the supply
    // and the chamber workers, and from them the devices.
    void codeAndTargetReachTheWorkers()
    {
        // The simulators come before the page, which gives them a longer life: the workers still
        // use the ports until the page is gone. They are started first because the port names
        // exist only then.
        SimModbusChamber chamber(SimModbusChamber::Kind::Serial);
        QVERIFY(chamber.startRtu());
        SimModbusDcSupply supply;
        QVERIFY(supply.startRtu());
        appSettings()->clear();
        // The page fills its port selectors from this list when it is built, so the entries must
        // be set before that.
        appSettings()->setValue(QStringLiteral("serial_port/extra_ports"),
                                QStringList{chamber.portName(), supply.portName()});
        appSettings()->setValue(QLatin1String(StationSettingsKeys::DcMaxVoltage), 24);
        // Has to be in place before the supply's worker is created, as the worker runs on the
        // clock it gets from this factory.
        DcPowerClock::setDefaultFactory([] { return std::make_unique<ScaledDcPowerClock>(); });
        hothouseConnectedFlag = 0;
        dcPowerConnectedFlag = 0;
        {
            MultiCalib page;
            for (const auto &choice : {qMakePair(QStringLiteral("comboBox_calib_multi_hot_house"), chamber.portName()),
                                       qMakePair(QStringLiteral("comboBox_calib_multi_DC_power"), supply.portName())}) {
                auto *c = page.findChild<QComboBox *>(choice.first);
                const int item = portItem(c, choice.second);
                // Item 0 is the empty choice, so a usable port has a greater index.
                QVERIFY(item > 0);
                c->setCurrentIndex(item);
            }
            page.on_clicked_pushButton_connect_calib_hot_house_ctrl();
            page.on_clicked_pushButton_connect_dc_power_ctrl();
            QTRY_VERIFY_WITH_TIMEOUT(hothouseConnectedFlag.load() && dcPowerConnectedFlag.load(), 10000);
            QVector<uint16_t> dc;
            connect(&page, &MultiCalib::dc_control_cmd, this, [&](uint16_t code) { dc.append(code); });
            // Drops what the worker sent while connecting. Otherwise an equal request from then
            // could satisfy the check below without code 102 having any effect.
            supply.clearRequests();
            emit page.commandPage()->dc_control_cmd(102);
            QCOMPARE(dc, QVector<uint16_t>{102});
            // Code 102 switches the output off: the set-point request with output 0.
            QByteArray off = QByteArray::fromHex("11100003000306C630000000" "00");
            // Modbus RTU ends a frame with a CRC over all bytes before it, low byte first.
            const uint16_t crc = SimModbusServer::crc16(reinterpret_cast<const uint8_t *>(off.constData()), size_t(off.size()));
            off.append(char(crc & 0xFF)).append(char(crc >> 8));
            // The worker sends other requests as well, so the frame is looked for among all of
            // them and not expected as the last.
            QTRY_VERIFY_WITH_TIMEOUT(supply.requests().contains(off), 20000);

            BoxAnswerer yes(QMessageBox::Yes);
            page.rev_log_from_worker(39, QString());
            // The target passes through the chamber's worker thread and the serial line, so it is
            // polled for instead of compared at once.
            QTRY_COMPARE_WITH_TIMEOUT(chamber.setpoint(), 25.0, 10000);
            QTRY_COMPARE(yes.texts.size(), 1); // the run end's box
        }
        // Done after the page and its workers have ended, so that no worker is still creating
        // clocks from the factory.
        DcPowerClock::setDefaultFactory(nullptr);
        appSettings()->clear();
    }

    void commandPageRelaysCodes()
    {
        MultiCalib page;
        QVector<uint8_t> codes;
        connect(&page, &MultiCalib::signal_common_cmd, this, [&](uint8_t c) { codes.append(c); });
        emit page.commandPage()->signal_common_cmd(8);
        QCOMPARE(codes, QVector<uint8_t>{8});
        // A code from the command page takes the same path as one from the station page's own
        // buttons, so run ends are attributed to it too.
        QCOMPARE(page.lastCommonCode(), uint8_t(8));
    }
};

// The pages are widgets and need a QApplication, which this macro creates.
QTEST_MAIN(TestStationLabels)
#include "tst_station_labels.moc"
