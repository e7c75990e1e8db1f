// The station's command page: every button's request, its boxes and checks,
// the link icons, and the two Allan retests ticked on the page's own slots.
#include "BoxAnswerer.h"
#include "Helpers.h"
#include "LabelBroadcast.h"
#include "LinkState.h"
#include "StationCommandIds.h"
#include "StationState.h"
#include "multi_calib_cmd.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

namespace {
// One record shape serves five different signals, so a single list keeps their relative order.
// Fields a kind does not use stay zero: a Swing fills only a and b, a Stop fills nothing but its
// time.
struct Sent {
    enum Kind { Code, Broadcast, Swing, Dc, Stop } kind;
    uint32_t value = 0; // code, command id or DC code
    uint32_t cm3 = 0;
    float a = 0, b = 0;
    // Milliseconds since the PageOutput was built, so only the difference between two entries
    // means anything.
    qint64 atMs = 0;
};

// Everything the page emits towards the station page, in order.
struct PageOutput {
    // The lambdas capture this while the connections belong to the page, so this object must be
    // alive whenever the page emits. A copy would stay empty, because the connections keep feeding
    // the original.
    explicit PageOutput(multi_calib_cmd &page)
    {
        // Started before the connections are made, because elapsed() has no defined value on a
        // timer that was not started.
        clock.start();
        QObject::connect(&page, &multi_calib_cmd::signal_common_cmd, &page,
                         [this](uint8_t code) { sent.append({Sent::Code, code, 0, 0, 0, clock.elapsed()}); });
        // Only the id and cm3 are kept; the two floats and the last three integers are dropped, so
        // no test here can notice a change in them.
        QObject::connect(&page, &multi_calib_cmd::Send_CMD_LONG_SIGNAL_times, &page,
                         [this](uint16_t id, float, float, uint32_t cm3, uint32_t, int32_t, int32_t) {
                             sent.append({Sent::Broadcast, id, cm3, 0, 0, clock.elapsed()});
                         });
        QObject::connect(&page, &multi_calib_cmd::signal_send_turn_table_rotate_side_to_side, &page,
                         [this](float a, float b) { sent.append({Sent::Swing, 0, 0, a, b, clock.elapsed()}); });
        QObject::connect(&page, &multi_calib_cmd::dc_control_cmd, &page,
                         [this](uint16_t code) { sent.append({Sent::Dc, code, 0, 0, 0, clock.elapsed()}); });
        // Stop shares the list with the DC codes, which lets stopRun() check that the stop goes
        // out before the supply is switched on again.
        QObject::connect(&page, &multi_calib_cmd::signal_stop_run, &page,
                         [this] { sent.append({Sent::Stop, 0, 0, 0, 0, clock.elapsed()}); });
        // Log lines go to their own list, so extra logging does not upset the tests that count
        // entries in sent.
        QObject::connect(&page, &multi_calib_cmd::signal_log, &page,
                         [this](uint8_t label, QString text) { logs.append({label, text}); });
        QObject::connect(&page, &multi_calib_cmd::signal_auto_log_imu, &page,
                         [this](uint8_t on) { autoLog.append(on); });
        QObject::connect(&page, &multi_calib_cmd::exectuePosMethod, &page,
                         [this](uint8_t m) { posMethod.append(m); });
        QObject::connect(&page, &multi_calib_cmd::addWorkOrderDetailsDalig, &page, [this] { ++workOrders; });
    }
    // Used where DC codes share the list: late in advancedRun() sent holds 102, 101 and 58416,
    // while this returns just the 58416 entry.
    QVector<Sent> broadcasts() const
    {
        QVector<Sent> out;
        for (const Sent &s : sent)
            if (s.kind == Sent::Broadcast)
                out.append(s);
        return out;
    }
    // Keeps the order of emission, so last() on the result is the text most recently shown under
    // that label.
    QStringList logTexts(uint8_t label) const
    {
        QStringList out;
        for (const auto &l : logs)
            if (l.first == label)
                out << l.second;
        return out;
    }
    QElapsedTimer clock;
    QVector<Sent> sent;
    QVector<QPair<uint8_t, QString>> logs;
    QVector<uint8_t> autoLog;
    QVector<uint8_t> posMethod;
    int workOrders = 0;
};

// The button's slots run inside click(), so what they emit directly is recorded on return, and a
// test that expects a box has to create its BoxAnswerer first. QPushButton::click() does nothing
// on a disabled button. A failed QVERIFY2 leaves only this helper; the calling test carries on.
void click(multi_calib_cmd &page, const QString &name)
{
    auto *button = page.findChild<QPushButton *>(name);
    QVERIFY2(button, qPrintable(name));
    button->click();
}

// Compares pixels through QImage, since QPixmap has no equality operator and the label does not
// know which file its picture came from.
bool sameIcon(QLabel *label, const char *path)
{
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    // Without the null test, a label with no picture would match a path that failed to load, as
    // two null images compare equal.
    return !shown.isNull() && shown.toImage() == QPixmap(QString::fromLatin1(path)).toImage();
}

// Writes the status and its time stamp in one update call, so they change together. Both indexes
// count from zero, as in the first board's first IMU being 0, 0.
void setImu(int row, int imu, uint32_t calibStatus, int32_t timeMs)
{
    imuStatusTable.update(row, [&](ImuStatusTable::Board &b) {
        b.imu[imu].calib_status = int32_t(calibStatus);
        b.imu[imu].time_ms = timeMs;
    });
}

// The table is global and outlives each page, so a 58017 left by one test would still be there for
// the next one.
void clearImus()
{
    for (int row = 0; row < ImuStatusTable::kBoards; ++row)
        imuStatusTable.update(row, [](ImuStatusTable::Board &b) { b = ImuStatusTable::Board{}; });
}
} // namespace

// Each test builds its own page, but the IMU table, the calibration flag, the turntable time and
// the recording flag are globals shared by all of them. A test that needs other values sets them
// itself after init() has run.
class TestCommandPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Without this call, resources linked in from a library may not be registered; the icon
        // paths would then load as null pixmaps and sameIcon() would fail.
        Q_INIT_RESOURCE(resources); // the icons live in the program's resources
    }

    // Qt Test calls this before every test function and again before every data row, so rows do
    // not inherit state from one another.
    void init()
    {
        clearImus();
        expectedCalibFlag = 0;
        // A turntable status received just now lets the calibration buttons pass their data-age
        // check; the stale-data test overwrites it.
        lastTurntableRxTime = uint32_t(currentSecs());
        // With no recording active the advanced run is refused, so the tests that need it to start
        // set this to 1.
        recordingActive = 0;
    }

    void form()
    {
        multi_calib_cmd page;
        QCOMPARE(page.windowTitle(), QStringLiteral("校准命令页面"));
        QCOMPARE(page.size(), QSize(669, 659));
        QCOMPARE(page.findChild<QTextEdit *>(QStringLiteral("multi_pos_add_angle"))->toPlainText(), QStringLiteral("10"));
        QCOMPARE(page.findChild<QTextEdit *>(QStringLiteral("multi_pos_static_time"))->toPlainText(), QStringLiteral("80"));
        int icons = 0;
        for (QLabel *label : page.findChildren<QLabel *>())
            if (label->objectName().startsWith(QLatin1String("label_calib_multi_board_"))) {
                QVERIFY2(sameIcon(label, ":/images/not_ok.png"), qPrintable(label->objectName()));
                ++icons;
            }
        // The exact count keeps the loop from passing on nothing: if the labels were renamed, no
        // icon would match the prefix and the check above would not run at all.
        QCOMPARE(icons, 37);
    }

    // Button → what goes out, with Yes to every box and fresh turntable data.
    void buttons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("kind");
        QTest::addColumn<uint>("value");
        QTest::addColumn<QString>("question"); // the box asked first, if any
        const QString balance = QStringLiteral("请确保转台已配平，已使能转动轴！");
        // The name serves twice, as the row's title and as the object name that click() looks up,
        // so it must match the button in the form exactly.
        auto row = [](const char *name, Sent::Kind kind, uint value, const QString &question = QString()) {
            QTest::newRow(name) << QString::fromLatin1(name) << int(kind) << value << question;
        };
        row("calib_multi_temp_start", Sent::Broadcast, 56001, QStringLiteral("请确认是温补，而非温度复测！"));
        row("calib_multi_temp_stop", Sent::Broadcast, 56003, QStringLiteral("请确认是温补结束，而非温度复测结束！"));
        row("pushButton_turn_table_retest_temp_start", Sent::Broadcast, 58001, QStringLiteral("请确认是温度复测开始！"));
        row("pushButton_turn_table_retest_temp_stop", Sent::Broadcast, 58003, QStringLiteral("请确认是温度复测结束！"));
        // These three rows rely on the fresh time from init(). With an old one the same buttons
        // show the timeout box and send nothing, as staleTurntableDataIsRefused() checks.
        row("pushButton_turn_table_calib_accel_start", Sent::Code, 16, balance);
        row("pushButton_turn_table_calib_gyro_start", Sent::Code, 17, balance);
        row("pushButton_turn_table_calib_accel_gyro_start", Sent::Code, 6, balance);
        row("pushButton_turn_table_gyro_nonlinearity", Sent::Code, 8);
        row("pushButton_turn_table_retest_gyro_nolinear_start", Sent::Code, 9);
        row("pushButton_turn_table_accel_nonlinearity", Sent::Code, 10);
        row("pushButton_turn_table_retest_acc_nolinear_start", Sent::Code, 11);
        row("pushButton_half_click_calib", Sent::Code, 3);
        row("pushButton_half_click_retest", Sent::Code, 4);
        row("pushButton_one_click_rotate", Sent::Code, 1);
        row("pushButton_tarvolin_reset", Sent::Broadcast, 59999);
        row("pushButton_allan_imu32", Sent::Broadcast, 58616);
        row("pushButton_scale_factor_test", Sent::Code, 5);
        row("pushButton_one_click_enter_one_imu_mode", Sent::Broadcast, 57011);
        row("pushButton_reset_calib_flag", Sent::Broadcast, 57000);
        row("calib_multi_g_calib1", Sent::Code, 12);
        row("calib_multi_g_calib2", Sent::Code, 13);
        row("calib_multi_g_calib3", Sent::Code, 14);
        row("calib_multi_g_calib4", Sent::Code, 15);
    }
    void buttons()
    {
        QFETCH(QString, button);
        QFETCH(int, kind);
        QFETCH(uint, value);
        QFETCH(QString, question);
        multi_calib_cmd page;
        PageOutput out(page);
        BoxAnswerer yes(QMessageBox::Yes);
        click(page, button);
        QCOMPARE(out.sent.size(), 1);
        QCOMPARE(int(out.sent[0].kind), kind);
        QCOMPARE(out.sent[0].value, value);
        QCOMPARE(out.sent[0].cm3, 0u);
        // value(0) yields an empty string when no box appeared, which equals the empty question of
        // such rows. The size check that follows tells "no box" apart from a box with empty text.
        QCOMPARE(yes.texts.value(0), question);
        QCOMPARE(yes.texts.size(), question.isEmpty() ? 0 : 1);

        // No to the box: nothing goes out.
        if (!question.isEmpty()) {
            // The same page and answerer are used again, so the size must stay at the 1 left by
            // the first click.
            yes.setPress(QMessageBox::No);
            click(page, button);
            QCOMPARE(out.sent.size(), 1);
        }
    }

    void staleTurntableDataIsRefused_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<qint64>("ageSecs"); // -1: no status since start
        QTest::newRow("accel, none yet") << QStringLiteral("pushButton_turn_table_calib_accel_start") << qint64(-1);
        QTest::newRow("gyro, 6 s") << QStringLiteral("pushButton_turn_table_calib_gyro_start") << qint64(7);
        QTest::newRow("accel+gyro, 60 s") << QStringLiteral("pushButton_turn_table_calib_accel_gyro_start") << qint64(60);
    }
    void staleTurntableDataIsRefused()
    {
        QFETCH(QString, button);
        QFETCH(qint64, ageSecs);
        // An age of 60 becomes the current second minus 60, while -1 becomes 0, the value that
        // stands for no status received since the start.
        lastTurntableRxTime = ageSecs < 0 ? 0 : uint32_t(currentSecs()) - uint32_t(ageSecs);
        multi_calib_cmd page;
        PageOutput out(page);
        BoxAnswerer yes(QMessageBox::Yes);
        click(page, button);
        // Comparing the whole list also proves that the balance question is not asked after the
        // refusal, although the answerer would have said Yes to it.
        QCOMPARE(yes.texts, QStringList{QStringLiteral("转台串口数据超时5s以上，请重新检查")});
        QVERIFY(out.sent.isEmpty());
    }

    void retestDateThenCode7()
    {
        lastTurntableRxTime = 0; // no data-age check on this button
        multi_calib_cmd page;
        PageOutput out(page);
        BoxAnswerer yes(QMessageBox::Yes);
        click(page, QStringLiteral("pushButton_turn_table_retest_accel_gyro_start"));
        QCOMPARE(yes.texts, QStringList{QStringLiteral("请确保转台已配平，已使能转动轴！")});
        QCOMPARE(out.sent.size(), 2);
        QCOMPARE(out.sent[0].kind, Sent::Broadcast);
        QCOMPARE(out.sent[0].value, 30014u);
        QCOMPARE(out.sent[0].cm3, stationDateWord(QDate::currentDate()));
        QCOMPARE(out.sent[1].kind, Sent::Code);
        QCOMPARE(out.sent[1].value, 7u);
        // The date must reach the boards before code 7 starts the retest, with at least 100 ms
        // between them. Both entries exist as soon as click() returns, so the wait takes place
        // inside the button's handler.
        QVERIFY(out.sent[1].atMs - out.sent[0].atMs >= 100);
        // On an empty list value(0) gives label 0, which does not match 75, so a missing log line
        // fails here instead of reading out of range.
        QCOMPARE(out.logs.value(0), qMakePair(uint8_t(75), QString()));
        // The word is the date as yymmdd in decimal: 24 * 10000 + 3 * 100 + 7 = 240307.
        QCOMPARE(stationDateWord(QDate(2024, 3, 7)), 240307u);
    }

    // Text that is not a number does not stop the command: "abc" goes out as an angle of 0, and
    // the "45.5" typed as static time arrives as 45.5 with its fraction kept.
    void sideToSide()
    {
        multi_calib_cmd page;
        PageOutput out(page);
        BoxAnswerer ok(QMessageBox::Ok);
        page.findChild<QTextEdit *>(QStringLiteral("multi_pos_add_angle"))->setPlainText(QStringLiteral("abc"));
        page.findChild<QTextEdit *>(QStringLiteral("multi_pos_static_time"))->setPlainText(QStringLiteral("45.5"));
        click(page, QStringLiteral("pushButton_rotate_side_to_side"));
        QCOMPARE(out.sent.size(), 1);
        QCOMPARE(out.sent[0].kind, Sent::Swing);
        QCOMPARE(out.sent[0].a, 0.0f);
        QCOMPARE(out.sent[0].b, 45.5f);
        QCOMPARE(ok.texts, QStringList{QStringLiteral("开始多位置对转")});
    }

    void icons_data()
    {
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("path"); // empty: no icon changes
        // The part before the first underscore picks the icon, here board 12; the turntable2 row
        // shows that a text without any underscore works too.
        QTest::newRow("board 12 alive") << 37 << "12_20240101_777" << "label_calib_multi_board_alive12" << ":/images/is_ok.png";
        QTest::newRow("net") << 37 << "net_0_0" << "label_calib_multi_board_net" << ":/images/is_ok.png";
        QTest::newRow("turntable1") << 37 << "turntable1_0_0" << "label_calib_multi_board_turn_table1" << ":/images/is_ok.png";
        QTest::newRow("hothouse") << 37 << "hothouse_0_0" << "label_calib_multi_board_hot_house" << ":/images/is_ok.png";
        QTest::newRow("turntable2") << 37 << "turntable2" << "label_calib_multi_board_turn_table2" << ":/images/is_ok.png";
        QTest::newRow("dc up") << 37 << "dcpower_1_1" << "label_calib_multi_board_dc_power" << ":/images/is_ok.png";
        // An icon is named but the path is empty, so the test expects this label to stay as it
        // was: a second field of 2 does not turn the supply icon green.
        QTest::newRow("dc 2") << 37 << "dcpower_2_1" << "label_calib_multi_board_dc_power" << "";
        // Board numbers end at 16, so 17 must leave every icon alone, both here and in the state
        // row further down.
        QTest::newRow("board 17") << 37 << "17_1_1" << "" << "";
        QTest::newRow("state pass") << 73 << "3_pass" << "label_calib_multi_board_fcode3" << ":/images/is_ok.png";
        QTest::newRow("state fail") << 73 << "3_fail" << "label_calib_multi_board_fcode3" << ":/images/not_ok.png";
        QTest::newRow("state unconnected") << 73 << "16_unconnected" << "label_calib_multi_board_fcode16"
                                           << ":/images/not_ok_gray.png";
        QTest::newRow("state board 17") << 73 << "17_pass" << "" << "";
        // The text would fit board 5, but only labels 37 and 73 carry icon news in this table, so
        // label 38 must change nothing.
        QTest::newRow("other label") << 38 << "5_1_1" << "" << "";
    }
    void icons()
    {
        QFETCH(int, label);
        QFETCH(QString, text);
        QFETCH(QString, icon);
        QFETCH(QString, path);
        multi_calib_cmd page;
        // Start from green so that "not_ok" shows a change too.
        page.rev_log_from_multi_calib(73, QStringLiteral("3_pass"));
        QList<QImage> before;
        // The list is fetched once, so index i means the same label in the before pictures and in
        // the comparison below.
        const QList<QLabel *> labels = page.findChildren<QLabel *>();
        for (QLabel *l : labels)
            before << l->pixmap(Qt::ReturnByValue).toImage();
        page.rev_log_from_multi_calib(uint8_t(label), text);
        for (int i = 0; i < labels.size(); ++i) {
            const QImage now = labels[i]->pixmap(Qt::ReturnByValue).toImage();
            // Only the named icon may take the new picture; every other label must match its
            // earlier pixels, which catches a message that also touches a neighbour.
            if (labels[i]->objectName() == icon && !path.isEmpty())
                QVERIFY2(sameIcon(labels[i], qPrintable(path)), qPrintable(icon));
            else
                QVERIFY2(now == before[i], qPrintable(labels[i]->objectName()));
        }
    }

    void disconnectAllGreysNothingButRedsAll()
    {
        multi_calib_cmd page;
        page.rev_log_from_multi_calib(37, QStringLiteral("4_1_2"));
        page.rev_log_from_multi_calib(73, QStringLiteral("4_pass"));
        page.rev_log_from_multi_calib(37, QStringLiteral("dcpower_1_1"));
        // Label 72 carries no text and resets every icon. The three messages before it turn a
        // board, a state and the supply icon away from red, so the reset has something to undo.
        page.rev_log_from_multi_calib(72, QString());
        for (QLabel *label : page.findChildren<QLabel *>())
            if (label->objectName().startsWith(QLatin1String("label_calib_multi_board_")))
                QVERIFY2(sameIcon(label, ":/images/not_ok.png"), qPrintable(label->objectName()));
    }

    // Countdown 10: the first tick's texts.
    void staticRetestFirstTick()
    {
        multi_calib_cmd page;
        // The first value is the tick interval. At one hour the page's own timer cannot fire
        // during the test, so each tick is a direct call and can be counted.
        page.setRunTimings(3600 * 1000, 0, 0); // the test ticks itself
        PageOutput out(page);
        BoxAnswerer yes(QMessageBox::Yes);
        click(page, QStringLiteral("pushButton_static_retest"));
        QCOMPARE(out.workOrders, 1);
        QCOMPARE(yes.texts, QStringList{QStringLiteral("10min后开始发送静态复测命令！")});
        QVERIFY(!page.findChild<QPushButton *>(QStringLiteral("pushButton_static_retest"))->isEnabled());
        QCOMPARE(out.autoLog, QVector<uint8_t>{1});
        QCOMPARE(out.logTexts(75), QStringList{QStringLiteral("静止计时10min 结束后开始发送命令，开一次上位机只能操作一次")});
        page._ackTimeout_static_retest();
        QCOMPARE(out.logTexts(79), QStringList{QStringLiteral("0min")});
        // The total is the 10 minute countdown plus the 60 minutes of the run, which is 3600 ticks
        // of one second.
        QCOMPARE(out.logTexts(80), QStringList{QStringLiteral("70min")});
        QCOMPARE(out.logTexts(74), QStringList{QStringLiteral("计时(s)：0")});
        // The command waits for the countdown to run out, so the first tick sends nothing.
        QVERIFY(out.broadcasts().isEmpty());
    }

    // Countdown 0: 58016 at tick 0, the end test from tick 3600, and only an
    // IMU that took up 58017 after the command ends the run.
    void staticRetestEndsOnFreshAllanEnd()
    {
        setImu(2, 4, StationCmd::AllanDone, 5000); // left over from an earlier run
        setImu(6, 0, StationCmd::AllanDone, 0);    // no time stamp: never counts
        multi_calib_cmd page;
        page.setRunTimings(3600 * 1000, 0, 0);
        page.setCountdownSource([] { return uint8_t(0); });
        PageOutput out(page);
        BoxAnswerer yes(QMessageBox::Yes);
        click(page, QStringLiteral("pushButton_static_retest"));
        page._ackTimeout_static_retest();
        QCOMPARE(out.broadcasts().size(), 1);
        QCOMPARE(out.broadcasts()[0].value, 58016u);
        // With the tick 0 call above, this reaches tick 3600, the first one at which the end is
        // tested. The old 58017 in the table must not end the run there.
        for (int k = 1; k <= 3600; ++k)
            page._ackTimeout_static_retest();
        QVERIFY(page.staticRetestRunning());
        QCOMPARE(out.logTexts(80).last(), QStringLiteral("完成min"));
        // The tick after this line lets the page see the IMU in another state, so that the 58017
        // that follows counts as newly reached.
        setImu(2, 4, StationCmd::AllanStatic, 6000); // the IMU took the command
        page._ackTimeout_static_retest();
        QVERIFY(page.staticRetestRunning());
        setImu(2, 4, StationCmd::AllanDone, 7000);
        page._ackTimeout_static_retest();
        QVERIFY(!page.staticRetestRunning());
        // init() cleared the flag, so 4870 can only come from this run finishing; the timeout test
        // expects it to stay 0.
        QCOMPARE(expectedCalibFlag.load(), 4870u);
        QCOMPARE(out.posMethod, QVector<uint8_t>{2});
        QCOMPARE(out.autoLog, (QVector<uint8_t>{1, 0}));
        QCOMPARE(out.logTexts(74).last(), QStringLiteral("ALlan静止复测结束"));
        QCOMPARE(yes.texts.last(), QStringLiteral("ALlan静止复测结束,请检查复测标志位是否为4870"));
        // After 3603 ticks there is still one broadcast, so the command is not repeated while the
        // run goes on.
        QCOMPARE(out.broadcasts().size(), 1);
    }

    void staticRetestGivesUpAtTwiceItsLength()
    {
        multi_calib_cmd page;
        page.setRunTimings(3600 * 1000, 0, 0);
        page.setCountdownSource([] { return uint8_t(0); });
        PageOutput out(page);
        BoxAnswerer yes(QMessageBox::Yes);
        click(page, QStringLiteral("pushButton_static_retest"));
        int ticks = 0;
        // The upper bound only keeps the test from looping forever if the page does not give up.
        while (page.staticRetestRunning() && ticks < 20000) {
            page._ackTimeout_static_retest();
            ++ticks;
        }
        // No IMU reports an end, so the run stops at 2 * 3600 = 7200 calls, the tick 0 call
        // included.
        QCOMPARE(ticks, 7200);
        QVERIFY(yes.texts.last().contains(QStringLiteral("超时")));
        QCOMPARE(expectedCalibFlag.load(), 0u);
        QVERIFY(page.findChild<QPushButton *>(QStringLiteral("pushButton_static_retest"))->isEnabled());
        QCOMPARE(out.autoLog, (QVector<uint8_t>{1, 0}));
        // A new run starts again from tick 0.
        click(page, QStringLiteral("pushButton_static_retest"));
        page._ackTimeout_static_retest();
        QCOMPARE(out.logTexts(74).last(), QStringLiteral("发送命令"));
        // One broadcast for each run: the second run sends its own at its first tick because its
        // count starts over.
        QCOMPARE(out.broadcasts().size(), 2);
    }

    // The recording is checked before the supply link. The first click stops at the request to
    // save raw data; with recording on, the second gets as far as the closed power port. Neither
    // may switch the supply.
    void advancedRunRefusals()
    {
        multi_calib_cmd page;
        PageOutput out(page);
        BoxAnswerer yes(QMessageBox::Yes);
        click(page, QStringLiteral("pushButton_allan_advanced_4h"));
        recordingActive = 1;
        click(page, QStringLiteral("pushButton_allan_advanced_4h"));
        QCOMPARE(yes.texts, (QStringList{QStringLiteral("请保存原始数据"), QStringLiteral("未打开电源串口")}));
        QVERIFY(out.sent.isEmpty());
        QVERIFY(!page.advancedRunRunning());
    }

    void advancedRun()
    {
        recordingActive = 1;
        setImu(0, 0, StationCmd::AllanDone, 100); // stale end from an earlier run
        multi_calib_cmd page;
        // The last two values shorten the wait before power off and the wait until power on to 20
        // ms each; the hour again keeps the page from ticking by itself.
        page.setRunTimings(3600 * 1000, 20, 20);
        page.setDcLinkSource([] { return true; });
        PageOutput out(page);
        BoxAnswerer yes(QMessageBox::Yes);
        click(page, QStringLiteral("pushButton_allan_advanced_4h"));
        QCOMPARE(yes.texts, QStringList{QStringLiteral("1min后断电！断电后开始等待30min")});
        // This macro runs the event loop while it waits, which the two single waits need in order
        // to fire.
        QTRY_COMPARE_WITH_TIMEOUT(out.sent.size(), 2, 10000);
        QCOMPARE(out.sent[0].kind, Sent::Dc);
        QCOMPARE(out.sent[0].value, 102u);
        QCOMPARE(out.sent[1].value, 101u);
        QCOMPARE(out.logTexts(74), (QStringList{QStringLiteral("断电，断电后保温30min"), QStringLiteral("上电"),
                                                QStringLiteral("1分钟后发送，等待calib_status状态改变后自动结束")}));
        page._ackTimeout_static_retest_4h(); // k = 0: the stale 58017 does not end it
        QVERIFY(page.advancedRunRunning());
        // 241 is the 240 minutes of the four hour run plus the one minute between power on and the
        // command.
        QCOMPARE(out.logTexts(80).last(), QStringLiteral("241min"));
        // The command is due at tick 60, one minute after the supply came back. The stale 58017 is
        // still in the table throughout and must not end the run.
        for (int k = 1; k <= 60; ++k)
            page._ackTimeout_static_retest_4h();
        QCOMPARE(out.broadcasts().size(), 1);
        QCOMPARE(out.broadcasts()[0].value, 58416u);
        // The IMU shows the command's own id once it has taken it up. Unlike the static retest,
        // this run has no minimum length, so the next fresh 58017 ends it just two ticks after the
        // command.
        setImu(0, 0, 58416, 200);
        page._ackTimeout_static_retest_4h();
        setImu(0, 0, StationCmd::AllanDone, 300);
        page._ackTimeout_static_retest_4h();
        QVERIFY(!page.advancedRunRunning());
        QCOMPARE(yes.texts.last(), QStringLiteral("高级ALlan静止复测结束,请检查标志位是否正确"));
        QCOMPARE(expectedCalibFlag.load(), 0u); // this run leaves the flag alone
        QVERIFY(out.posMethod.isEmpty());
        QVERIFY(out.autoLog.isEmpty());
    }

    void stopRun()
    {
        recordingActive = 1;
        multi_calib_cmd page;
        // Power off comes after 20 ms but power on only after an hour, which holds the advanced
        // run in the gap between the two when stop is clicked.
        page.setRunTimings(3600 * 1000, 20, 3600 * 1000);
        page.setDcLinkSource([] { return true; });
        PageOutput out(page);
        BoxAnswerer yes(QMessageBox::Yes);
        click(page, QStringLiteral("pushButton_static_retest"));
        click(page, QStringLiteral("pushButton_allan_advanced_4h"));
        QTRY_COMPARE_WITH_TIMEOUT(out.sent.size(), 1, 10000); // supply off, waiting to power on
        click(page, QStringLiteral("pushButton_stop_run"));
        QVERIFY(!page.staticRetestRunning());
        QVERIFY(!page.advancedRunRunning());
        // The three entries are the power off, the stop and the power on. Without that last one,
        // stopping in the gap would leave the boards unpowered.
        QCOMPARE(out.sent.size(), 3);
        QCOMPARE(out.sent[1].kind, Sent::Stop);
        QCOMPARE(out.sent[2].kind, Sent::Dc); // the boards get their supply back
        QCOMPARE(out.sent[2].value, 101u);
        QVERIFY(page.findChild<QPushButton *>(QStringLiteral("pushButton_static_retest"))->isEnabled());
        QVERIFY(page.findChild<QPushButton *>(QStringLiteral("pushButton_allan_advanced_4h"))->isEnabled());
        QCOMPARE(expectedCalibFlag.load(), 0u);
    }

    void labelBroadcastTable_data()
    {
        QTest::addColumn<int>("label");
        QTest::addColumn<QVector<uint>>("ids");
        QTest::newRow("46") << 46 << QVector<uint>{30007, 56004};
        QTest::newRow("47") << 47 << QVector<uint>{56007};
        QTest::newRow("48") << 48 << QVector<uint>{51000};
        QTest::newRow("49") << 49 << QVector<uint>{52000};
        QTest::newRow("50") << 50 << QVector<uint>{56010};
        QTest::newRow("51") << 51 << QVector<uint>{56013};
        QTest::newRow("65") << 65 << QVector<uint>{58004};
        QTest::newRow("66") << 66 << QVector<uint>{58007};
        QTest::newRow("67") << 67 << QVector<uint>{58010};
        QTest::newRow("68") << 68 << QVector<uint>{58013};
        // Labels that trigger no broadcast must give an empty list, so the loop over the ids does
        // not run for them.
        QTest::newRow("62") << 62 << QVector<uint>{};
        QTest::newRow("74") << 74 << QVector<uint>{};
    }
    void labelBroadcastTable()
    {
        QFETCH(int, label);
        QFETCH(QVector<uint>, ids);
        const QVector<StationBroadcast> b = labelBroadcasts(uint8_t(label), QDate(2023, 6, 20));
        // A failed QCOMPARE leaves the test at once, so the loop below cannot read past the end of
        // ids.
        QCOMPARE(b.size(), ids.size());
        for (int i = 0; i < b.size(); ++i)
            QCOMPARE(uint(b[i].id), ids[i]);
        // Label 46 is the one row with two broadcasts: the date as 230620 first, then 56004 after
        // a 100 ms wait.
        if (label == 46) {
            QCOMPARE(b[0].cm3, 230620u);
            QCOMPARE(b[1].waitBeforeMs, 100);
        }
    }

    // stationCommandIds: every broadcast once, in id order, with its argument
    // and the label that triggers it.
    void stationCommandTable()
    {
        QVector<uint> ids;
        QMap<uint, int> labels;
        for (const StationCommandId &row : stationCommandIds) {
            ids << row.id;
            // A trigger label of 0 means that no label sends this id. The map is keyed by id
            // because label 46 triggers two of them, and keying by label would lose one.
            if (row.triggerLabel)
                labels.insert(row.id, row.triggerLabel);
        }
        // Comparing the whole list in order catches a missing, doubled or misplaced id in one
        // step; a new command has to be added here at its sorted place.
        QCOMPARE(ids, (QVector<uint>{3, 30007, 30014, 51000, 52000, 56000, 56001, 56003, 56004, 56007, 56010, 56013,
                                     57000, 57011, 58000, 58001, 58003, 58004, 58007, 58010, 58013, 58016, 58416,
                                     58616, 59999}));
        const QMap<uint, int> expected{{30007, 46}, {51000, 48}, {52000, 49}, {56004, 46}, {56007, 47}, {56010, 50},
                                       {56013, 51}, {58004, 65}, {58007, 66}, {58010, 67}, {58013, 68}};
        QCOMPARE(labels, expected);
        const QDate day(2024, 3, 7);
        // The lookup returns null for an unknown id, so these lines may be dereferenced only
        // because the list above has already proved that the ids exist.
        QCOMPARE(stationCommandCm3(*findStationCommandId(30007), day), 240307u);
        QCOMPARE(stationCommandCm3(*findStationCommandId(30014), day), 240307u);
        // The same day is passed in, yet the result is 0: only certain ids carry the date, and
        // 56004 is not among them.
        QCOMPARE(stationCommandCm3(*findStationCommandId(56004), day), 0u);
        QCOMPARE(findStationCommandId(56004)->waitBeforeMs, 100);
        QVERIFY(findStationCommandId(58017) == nullptr); // an IMU's state, not a command
    }
};

// The page is a widget and the icons are pixmaps, so the test needs the full application object
// that this macro creates.
QTEST_MAIN(TestCommandPage)
#include "tst_commandpage.moc"
