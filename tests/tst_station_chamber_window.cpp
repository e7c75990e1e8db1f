// The station page's chamber tabs and normal chamber run on a page of its
// own: the chamber is played by the test through the page's display slots, so
// whole runs pass in seconds on the run's own clock. The MES server is a real
// HTTP server on 127.0.0.1.
#include "AppSettings.h"
#include "BoxAnswerer.h"
#include "FormWorkOrderDetails.h"
#include "LinkState.h"
#include "MultiCalib.h"
#include "RunUntil.h"
#include "SimHttpServer.h"
#include "StationSettings.h"
#include "StationState.h"
#include "WorkingFolder.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <QtTest>

namespace {
// What the page sends the chamber and the supply, listed from its construction.
struct ChamberEvents {
    QStringList chamber; // "start 1", "slope 10", "target -40", "read slope", "read target"
    // The supply codes in the order sent. The tests compare the whole list, so an extra, missing
    // or repeated code fails them as surely as a wrong one.
    QVector<uint16_t> dc;

    // The handlers store through this object's address, so it must stay where it was built, as a
    // local next to its page. They run inside the emit, so entries from different signals land in
    // one list in the order the page sent them.
    explicit ChamberEvents(MultiCalib &page)
    {
        QObject::connect(&page, &MultiCalib::hothouse_generate_start_stop_cmd, &page,
                         [this](uint8_t c) { chamber << QStringLiteral("start %1").arg(c); });
        QObject::connect(&page, &MultiCalib::hothouse_cmd_set_slope, &page,
                         [this](uint8_t s) { chamber << QStringLiteral("slope %1").arg(s); });
        QObject::connect(&page, &MultiCalib::hothouse_set_target_temp, &page,
                         [this](int16_t t) { chamber << QStringLiteral("target %1").arg(t); });
        QObject::connect(&page, &MultiCalib::hothouse_cmd_read_slope, &page,
                         [this] { chamber << QStringLiteral("read slope"); });
        QObject::connect(&page, &MultiCalib::hothouse_read_target_temp, &page,
                         [this] { chamber << QStringLiteral("read target"); });
        QObject::connect(&page, &MultiCalib::dc_control_cmd, &page, [this](uint16_t c) { dc << c; });
    }
};

// A chamber that moves 5 °C towards its target every 10 ms and reports.
class ChamberModel : public QObject
{
public:
    // The target starts equal to the temperature, so the model holds at start (25 °C by default)
    // until the page sends its first set-point. The page must outlive the model, which keeps a
    // reference to it.
    explicit ChamberModel(MultiCalib &page, float start = 25.0f) : m_page(page), m_temp(start), m_target(start)
    {
        connect(&page, &MultiCalib::hothouse_set_target_temp, this, [this](int16_t t) { m_target = t; });
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // A silent model freezes as well: the temperature stops moving and nothing is reported
            // until it is switched back on.
            if (!m_on)
                return;
            // Each step is clamped to 5 °C and the last one takes just what is left, so the model
            // lands on the target without swinging past it: 25 to 20 is one step, 25 to -40 is 13
            // steps or about 130 ms.
            const float d = m_target - m_temp;
            m_temp += d > 5 ? 5 : d < -5 ? -5 : d;
            // Reported on every step, also when the target is reached and nothing changes, because
            // a run treats missing readings as a silent chamber.
            m_page.show_heat_value(m_temp);
        });
        m_timer.start(10);
        // The first reading goes out at once, not 10 ms later. A test that presses the start
        // button right after building the model gets no event loop turn in between, and the run
        // plans from this temperature.
        m_page.show_heat_value(m_temp);
    }
    // Takes effect from the next timer step. The readings already shown on the page stay there.
    void setSilent(bool silent) { m_on = !silent; }

private:
    MultiCalib &m_page;
    float m_temp;
    float m_target;
    bool m_on = true;
    QTimer m_timer;
};

// The name must be that of a QTextEdit on the page: findChild returns null for an unknown one, and
// the callers use the result directly.
QTextEdit *edit(MultiCalib &page, const char *name)
{
    return page.findChild<QTextEdit *>(QLatin1String(name));
}

// The values are texts, not numbers, so that a test can also enter what the page must refuse. The
// order of the arguments is the order of the six strings in startRefused_data().
void setForm(MultiCalib &page, const QString &start, const QString &stop, const QString &slope, const QString &loops,
             const QString &soakA, const QString &soakZ)
{
    edit(page, "textEdit_hothouse_start_temp")->setPlainText(start);
    edit(page, "textEdit_hothouse_stop_temp")->setPlainText(stop);
    edit(page, "textEdit_hothouse_temp_slope")->setPlainText(slope);
    edit(page, "textEdit_hothouse_loops_num")->setPlainText(loops);
    edit(page, "textEdit_hothouse_start_temp_last_times")->setPlainText(soakA);
    edit(page, "textEdit_hothouse_stop_temp_last_times")->setPlainText(soakZ);
}

// Sets process-wide state that outlives the page and the test; init() puts it back. The current is
// fixed at 5 A, so a voltage of 0 is the one set-point fault a caller can produce here.
void linksUp(bool chamber = true, bool dc = true, float voltage = 24.0f)
{
    hothouseConnectedFlag = chamber ? 1 : 0;
    dcPowerConnectedFlag = dc ? 1 : 0;
    DcSetpointFrame f{};
    buildDcSetpointFrame(voltage, 5.0f, dcSupplyFullScale(), f.bytes);
    dcSetpointFrame.write(f);
}

// Fills the work-order dialog and presses OK (or Esc) once it shows.
class OrderEntry : public QObject
{
public:
    // Must exist before the click that opens the dialog. That click returns after the dialog has
    // closed, so the form can be filled only from a timer running in the dialog's own event loop.
    OrderEntry(MultiCalib &page, bool confirm) : m_page(page), m_confirm(confirm)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            FormWorkOrderDetails *d = m_page.workOrderDialog();
            // The dialog object exists as long as the page does, shown or not, so visibility
            // decides. The timer keeps polling afterwards and would answer a second showing too.
            if (!d->isVisible())
                return;
            // Counted before the press, so a value of 1 tells both that the dialog appeared and
            // that the first press closed it.
            ++shown;
            if (m_confirm) {
                // The operator is the one field to type, as it starts empty; the others keep the
                // defaults that heatBoxLogThatCannotOpen() checks.
                d->operatorEdit()->setText(QStringLiteral("op-7"));
                d->buttonBox()->button(QDialogButtonBox::Ok)->click();
            } else {
                QTest::keyClick(d, Qt::Key_Escape);
            }
        });
        m_timer.start(5);
    }
    int shown = 0;

private:
    MultiCalib &m_page;
    bool m_confirm;
    QTimer m_timer;
};

// One tick stands for one second of the run, so a planned hour takes at least 7.2 s of real time
// here.
ChamberRunTimings fastTimings()
{
    ChamberRunTimings t;
    t.tickMs = 2;
    // 60 ticks of 2 ms, 120 ms in all. The factor 2 repeats tickMs, so the two must be changed
    // together.
    t.powerOffDelayMs = 60 * 2;
    // Far above the model's 10 ms between reports, so a slow machine does not end a run as silent.
    // silentChamber() lowers it on purpose.
    t.silenceLimitMs = 30000;
    return t;
}
} // namespace

// Each test builds its own page, but settings, link flags, mode flags and the IMU table are shared
// by the process. What a test needs is therefore set before its page is built or its button
// pressed, and init() clears it for the next one. Helpers that answer boxes or dialogs must be in
// place before the click, which does not return while one is open.
class TestStationChamberWindow : public QObject
{
    Q_OBJECT
private:
    WorkingFolder m_folder;

private slots:
    void initTestCase()
    {
        // Resources linked in from a static library can be dropped by the linker unless they are
        // named like this. The macro does not work inside a namespace.
        Q_INIT_RESOURCE(resources);
        QVERIFY(m_folder.enter());
    }
    // Qt Test calls this before every test function and again before each data row, so a test that
    // returns early at a failed check leaves nothing behind for the next.
    void init()
    {
        // Removes the turntable type and the MES address of earlier tests. With no type 2 stored,
        // a start asks for no work order and sends no report, which the tests without an
        // OrderEntry rely on.
        appSettings()->clear();
        // Starts at 0 so that a later 129 proves the run set it, and a later 0 that a failed run
        // did not.
        expectedCalibFlag = 0;
        for (auto &f : portConnectedFlag)
            f = 0;
        // Board index 0, board 1 in the page's texts, is the one entry these tests write, so it is
        // the one wiped.
        imuStatusTable.update(0, [](ImuStatusTable::Board &b) { std::memset(b.imu, 0, sizeof b.imu); });
        linksUp(false, false, 0.0f);
        tempCyclingMode = 0;
        dualComputerMode = 0;
        chamberCoolingRate = 2.0f;
    }

    // Fixes the form's defaults, the read-only displays and what each manual button sends. The
    // defaults are the values used as the good form in startRefused_data().
    void formAndButtons()
    {
        MultiCalib page;
        QCOMPARE(edit(page, "textEdit_hothouse_start_temp")->toPlainText(), QStringLiteral("-40"));
        QCOMPARE(edit(page, "textEdit_hothouse_stop_temp")->toPlainText(), QStringLiteral("85"));
        QCOMPARE(edit(page, "textEdit_hothouse_temp_slope")->toPlainText(), QStringLiteral("1"));
        QCOMPARE(edit(page, "textEdit_hothouse_loops_num")->toPlainText(), QStringLiteral("2"));
        QCOMPARE(edit(page, "textEdit_hothouse_start_temp_last_times")->toPlainText(), QStringLiteral("60"));
        QCOMPARE(edit(page, "textEdit_hothouse_stop_temp_last_times")->toPlainText(), QStringLiteral("60"));
        for (const char *name : {"textEdit_hothouse_current_temperature", "textEdit_hothouse_set_temperature",
                                 "textEdit_hothouse_temp_slope_rev", "textEdit_hothouse_current_loops",
                                 "textEdit_hothouse_user_temp_target", "textEdit_hothouse_current_status",
                                 "textEdit_hothouse_current_temperature_manual",
                                 "textEdit_hothouse_set_temperature_manual"})
            QVERIFY2(!edit(page, name)->isEnabled(), name);
        // Qt connects a slot named on_<button>_clicked by itself, so an explicit connect for the
        // same button would send its command twice. Comparing the complete list below catches
        // that.
        ChamberEvents ev(page);
        const auto click = [&](const char *name) { page.findChild<QPushButton *>(QLatin1String(name))->click(); };
        // init() has taken the chamber link down, yet these commands are still emitted: the manual
        // buttons do not depend on the link flag.
        click("pushButton_hothouse_cmd_start_manual");
        click("pushButton_hothouse_cmd_stop_manual");
        // With no run active this sends the stop at once and asks nothing. During a run the same
        // button asks first, see stopAndOneRunAtATime().
        click("pushButton_hothouse_cmd_stop");
        click("pushButton_hothouse_cmd_read_slope_manual");
        click("pushButton_hothouse_cmd_read_target_temp_manual");
        edit(page, "textEdit_hothouse_temperature_slope_manual")->setPlainText(QStringLiteral("3"));
        click("pushButton_hothouse_cmd_set_slope_manual");
        // The set-point signal carries whole degrees, so the fraction is cut off, not rounded:
        // 12.7 goes out as 12.
        edit(page, "textEdit_hothouse_set_temperature_by_user_manual")->setPlainText(QStringLiteral("12.7"));
        click("pushButton_hothouse_cmd_set_target_temp_manual");
        // Each button once, though some names match their slot.
        QCOMPARE(ev.chamber, (QStringList{"start 1", "start 0", "start 0", "read slope", "read target", "slope 3",
                                          "target 12"}));
        // The field keeps the typed text; it is not rewritten to the 12 that was sent.
        QVERIFY(edit(page, "textEdit_hothouse_set_temperature_by_user_manual")->toPlainText() == "12.7");
    }

    void manualValuesRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("set-point word") << "textEdit_hothouse_set_temperature_by_user_manual"
                                        << "pushButton_hothouse_cmd_set_target_temp_manual" << "abc";
        QTest::newRow("set-point empty") << "textEdit_hothouse_set_temperature_by_user_manual"
                                         << "pushButton_hothouse_cmd_set_target_temp_manual" << "";
        QTest::newRow("slope word") << "textEdit_hothouse_temperature_slope_manual"
                                    << "pushButton_hothouse_cmd_set_slope_manual" << "x1";
        // The slope signal carries a uint8_t, in which 300 would wrap to 44, so the range has to
        // be checked before the conversion.
        QTest::newRow("slope too big") << "textEdit_hothouse_temperature_slope_manual"
                                       << "pushButton_hothouse_cmd_set_slope_manual" << "300";
    }
    void manualValuesRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, button);
        QFETCH(QString, text);
        MultiCalib page;
        ChamberEvents ev(page);
        page.findChild<QTextEdit *>(field)->setPlainText(text);
        // Without an answerer the box would hold the click below for ever.
        BoxAnswerer ok(QMessageBox::Ok);
        page.findChild<QPushButton *>(button)->click();
        // Exactly one box, so a refusal is told once, and no command slips out beside it.
        QCOMPARE(ok.texts.size(), 1);
        QVERIFY(ev.chamber.isEmpty());
    }

    void readings()
    {
        MultiCalib page;
        // -39.25 is exact in binary, so the shown text has no rounding digits. One call must reach
        // the displays of all three tabs.
        page.show_heat_value(-39.25f);
        for (const char *name : {"textEdit_hothouse_current_temperature_advanced",
                                 "textEdit_hothouse_current_temperature",
                                 "textEdit_hothouse_current_temperature_manual"})
            QCOMPARE(edit(page, name)->toPlainText(), QStringLiteral("-39.25"));
        const QString auto_ = page.findChild<QLabel *>("label_wenxiang_auto_current_time")->text();
        // The prefix is five characters long, hence mid(5) below to reach the time stamp.
        QVERIFY(auto_.startsWith(QStringLiteral("更新时间：")));
        QVERIFY(QDateTime::fromString(auto_.mid(5), QStringLiteral("yyyy_MMdd HH:mm:ss")).isValid());
        // The labels must share one time stamp. If each read the clock itself, a change of second
        // between them would make these comparisons fail now and then.
        QCOMPARE(page.findChild<QLabel *>("label_wenxiang_manual_current_time")->text(), auto_);
        QCOMPARE(page.findChild<QLabel *>("label_turn_table_current_time_auto_advanced")->text(), auto_.mid(5));
        page.show_set_heat_value(85.0f);
        for (const char *name : {"textEdit_hothouse_set_temperature", "textEdit_hothouse_set_temperature_manual",
                                 "textEdit_hothouse_set_temperature_advanced"})
            QCOMPARE(edit(page, name)->toPlainText(), QStringLiteral("85"));
        // The manual slope field is also the input that the set-slope button reads, so a reading
        // from the chamber replaces what stands there.
        page.show_slope_value(0.5f);
        for (const char *name : {"textEdit_hothouse_temp_slope_rev", "textEdit_hothouse_temperature_slope_manual",
                                 "textEdit_hothouse_set_slope_advanced"})
            QCOMPARE(edit(page, name)->toPlainText(), QStringLiteral("0.5"));
    }

    // Each row spoils one thing and leaves the rest good, so the expected box can come from that
    // one check alone.
    void startRefused_data()
    {
        QTest::addColumn<QStringList>("form");
        QTest::addColumn<bool>("chamber");
        QTest::addColumn<bool>("dc");
        QTest::addColumn<float>("voltage");
        QTest::addColumn<QString>("box");
        // Six entries in the order setForm() takes them; startRefused() indexes all six, so a row
        // must not be shorter.
        const QStringList good = {"-40", "85", "1", "2", "60", "60"};
        QTest::newRow("no chamber link") << good << false << true << 24.0f << "未打开温箱串口";
        QTest::newRow("no supply link") << good << true << false << 24.0f << "未打开电源串口";
        QTest::newRow("voltage 0") << good << true << true << 0.0f << "电源设定电压为0，请先设定电源电压";
        QTest::newRow("zero loops") << QStringList{"-40", "85", "1", "0", "60", "60"} << true << true << 24.0f
                                    << "循环次数必须是1到1000之间的整数";
        QTest::newRow("slope 1.5") << QStringList{"-40", "85", "1.5", "2", "60", "60"} << true << true << 24.0f
                                   << "温度斜率必须是1到255之间的整数";
        // 256 is the first value that no longer fits the uint8_t slope; it would wrap to 0. The
        // limit of 255 in the text comes to the same bound.
        QTest::newRow("slope 256") << QStringList{"-40", "85", "256", "2", "60", "60"} << true << true << 24.0f
                                   << "温度斜率必须是1到255之间的整数";
        QTest::newRow("start -40.5") << QStringList{"-40.5", "85", "1", "2", "60", "60"} << true << true << 24.0f
                                     << "起始温度必须是-100到200之间的整数";
        QTest::newRow("soak 1.5") << QStringList{"-40", "85", "1", "2", "1.5", "60"} << true << true << 24.0f
                                  << "达到起始温度后停留时间必须是0到100000之间的整数";
    }
    void startRefused()
    {
        QFETCH(QStringList, form);
        QFETCH(bool, chamber);
        QFETCH(bool, dc);
        QFETCH(float, voltage);
        QFETCH(QString, box);
        MultiCalib page;
        ChamberEvents ev(page);
        setForm(page, form[0], form[1], form[2], form[3], form[4], form[5]);
        linksUp(chamber, dc, voltage);
        BoxAnswerer yes(QMessageBox::Yes);
        page.findChild<QPushButton *>("pushButton_hothouse_cmd_auto_include_dc_control")->click();
        // Yes answers whatever is asked on the way, so just the last text has to be the refusal.
        QCOMPARE(yes.texts.last(), box);
        QVERIFY(!page.chamberRunActive());
        // A refused start must leave no trace: neither a supply code nor a chamber command may go
        // out before all checks have passed.
        QVERIFY(ev.dc.isEmpty());
        QVERIFY(ev.chamber.isEmpty());
    }

    // An unshielded IMU that does not stream on a live, linked board blocks
    // the start; shielding it lets the run start.
    void uninstalledImu()
    {
        MultiCalib page;
        ChamberEvents ev(page);
        linksUp();
        portConnectedFlag[0] = 1;
        page.rev_log_from_worker(37, QStringLiteral("1_211021_11805309"));
        imuStatusTable.update(0, [](ImuStatusTable::Board &b) {
            // Index 4 is IMU5 in the box, as the page counts boards and IMUs from 1. A time_ms of
            // 0 counts as not streaming, while 10 passes for the others.
            for (int i = 0; i < 16; ++i)
                b.imu[i].time_ms = i == 4 ? 0 : 10;
        });
        BoxAnswerer yes(QMessageBox::Yes);
        page.findChild<QPushButton *>("pushButton_hothouse_cmd_auto_include_dc_control")->click();
        // Looks for the text among all boxes, since the start may put other questions as well.
        QVERIFY(yes.texts.contains(QStringLiteral("底板1 IMU5未安装好，请重新安装，或者屏蔽掉")));
        QVERIFY(!page.chamberRunActive());
        QVERIFY(ev.dc.isEmpty());
    }

    // A whole run on a type-2 station: work order, the codes in their order,
    // the chamber's set-points, the heat-box log, flag 129, the MES report.
    void wholeRun()
    {
        // Type 2 is what brings in the work-order dialog and the MES report; reportSkipped() shows
        // that type 0 does neither.
        appSettings()->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 2);
        SimHttpServer mes;
        // Must come before the port is stored below, as the port comes from the listening server.
        QVERIFY(mes.listen());
        appSettings()->setValue(QLatin1String(StationSettingsKeys::MesHost), QStringLiteral("127.0.0.1"));
        appSettings()->setValue(QLatin1String(StationSettingsKeys::MesPort), mes.port());
        MultiCalib page;
        page.setLogFolder(m_folder.path());
        page.setChamberRunTimings(fastTimings());
        ChamberEvents ev(page);
        ChamberModel model(page);
        // One loop from 20 to 30 °C at 1 °C/min with soaks of one minute: 600 s of ramp and 60 s
        // for each soak. With the other terms and the closing 1800 s the plan is 2820 s, the 47
        // minutes checked below.
        setForm(page, "20", "30", "1", "1", "1", "1");
        linksUp();
        portConnectedFlag[0] = 1;
        // The tables start afresh at the calibration's start; board 1 then
        // streams, and its IMUs end the retest with their flags.
        const auto stream = [](uint16_t code) {
            imuStatusTable.update(0, [code](ImuStatusTable::Board &b) {
                for (int i = 0; i < 16; ++i) {
                    b.imu[i].time_ms = 10;
                    b.imu[i].calib_status = code;
                    // With code 56003 IMU index 3 ends on 130 and the rest on 129, so the report
                    // must hold one NG among 15 OK. Any other code puts the flags back to 0.
                    b.imu[i].calib_flag = code == 56003 ? (i == 3 ? 130 : 129) : 0;
                    // A different first byte for each IMU, so the report check can tell whether
                    // the entries are in IMU order.
                    b.imu[i].sn[0] = uint8_t(i);
                }
            });
        };
        // Runs inside the emit of each code, so the table is filled again before the run's next
        // tick. The last code, 65530, clears the flags once more, so the OK results below also
        // show that the report took them before that code went out.
        connect(&page, &MultiCalib::dc_control_cmd, this, stream);
        OrderEntry order(page, true);
        BoxAnswerer yes(QMessageBox::Yes);
        page.findChild<QPushButton *>("pushButton_hothouse_cmd_auto_include_dc_control")->click();
        QVERIFY(page.chamberRunActive());
        QCOMPARE(order.shown, 1);
        QCOMPARE(page.workOrder().operatorId, QStringLiteral("op-7"));
        // The plan from 25 °C: B 150, int(60 + int(60 + 150 + 600) + 5 * 30) = 1020, + 1800.
        QCOMPARE(page.findChild<QLabel *>("label_wenxiang_current_run_time")->text(), QStringLiteral("0小时47分钟"));
        // Keeps the event loop turning, as the run, the model and the timers all depend on it; the
        // limit of 60 s is real time.
        QVERIFY(runUntil([&] { return !page.chamberRunActive(); }, 60000));
        // 103 goes out at the start and 102 after powerOffDelayMs. The two codes of the loop
        // follow, and 65530 ends the run.
        QCOMPARE(ev.dc, (QVector<uint16_t>{103, 102, 56001, 56003, 65530}));
        // The form's slope of 1 applies just to the way from 20 to 30 °C. The approach to the
        // start temperature and the return to 25 °C run at 10. The slope is sent before the target
        // it belongs to.
        QCOMPARE(ev.chamber, (QStringList{"start 1", "slope 10", "target 20", "slope 1", "target 30", "slope 10",
                                          "target 25", "start 0"}));
        QCOMPARE(expectedCalibFlag.load(), 129u);
        QVERIFY(yes.texts.contains(QStringLiteral("温补标定复测完成，请检查复测标志位是否为129")));
        QCOMPARE(edit(page, "textEdit_hothouse_current_status")->toPlainText(), QStringLiteral("停止"));
        // At the end less than an hour may be shown as left, and no minus sign: a run longer than
        // its plan must not count below zero.
        const QString left = page.findChild<QLabel *>("label_wenxiang_left_run_time")->text();
        QVERIFY(left.startsWith(QStringLiteral("剩余时间：0小时")) && !left.contains(QLatin1Char('-')));

        QCOMPARE(mes.requests().size(), 1);
        const SimHttpServer::Request &r = mes.requests().first();
        QCOMPARE(r.method, QStringLiteral("POST"));
        QCOMPARE(r.path, QStringLiteral("/api/VKAPI/FullTemperature"));
        QCOMPARE(r.headers.value("content-type"), QStringLiteral("text/json; charset=utf-8"));
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        QCOMPARE(body.value("WONO").toString(), QStringLiteral("WO2305120001"));
        const QJsonArray details = body.value("details").toArray();
        QCOMPARE(details.size(), 16);
        // Position i is IMU i of board 1. The serial's first byte appears as two lowercase hex
        // digits at the front of cpuid, so index 10 gives 0a.
        for (int i = 0; i < 16; ++i) {
            const QJsonObject item = details.at(i).toObject();
            QCOMPARE(item.value("result").toString(), i == 3 ? QStringLiteral("NG") : QStringLiteral("OK"));
            QCOMPARE(item.value("operatorId").toString(), QStringLiteral("op-7"));
            QCOMPARE(item.value("mintemperature").toString(), QStringLiteral("20"));
            QCOMPARE(item.value("cpuid").toString().left(2), QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')));
        }

        QFile log(page.heatBoxLogFileName());
        QVERIFY(log.fileName().contains(QStringLiteral("/log/log_heatbox/") +
                                        QDate::currentDate().toString(QStringLiteral("yyyy_MMdd")) + "/T"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        const QList<QByteArray> head = lines.first().split(',');
        // Three leading columns, then 256 temperatures and 256 times, for 16 boards of 16 IMUs.
        // Boards are counted from 1 and IMUs from 0, so temp16-15 is column 258 and t1-0 column
        // 259.
        QCOMPARE(head.size(), 3 + 512);
        QCOMPARE(head.mid(0, 4), (QList<QByteArray>{"t", "current_temperature", "set_temperature", "temp1-0"}));
        QCOMPARE(head.at(3 + 255), QByteArray("temp16-15"));
        QCOMPARE(head.at(3 + 256), QByteArray("t1-0"));
        QCOMPARE(head.last(), QByteArray("t16-15"));
        int ticks = 0;
        int readings = 0;
        // Skips the header. The newline after the last row leaves an empty piece from split(),
        // which is passed over.
        for (const QByteArray &line : lines.mid(1)) {
            if (line.isEmpty())
                continue;
            const QList<QByteArray> cols = line.split(',');
            // Two kinds of row share the file: one for each tick with seven leading columns, and
            // one for each chamber reading with three as in the header. The IMU columns are thus
            // shifted by four in a tick row.
            if (cols.size() == 7 + 512) {
                ++ticks;
                QCOMPARE(cols.at(7 + 256), QByteArray("10")); // board 1 IMU 0's time_ms
            } else {
                QCOMPARE(cols.size(), 3 + 512);
                ++readings;
            }
        }
        // The plan's 1800 s and two soaks of 60 s, at one row a tick. The ramps are left out of
        // the bound because the model covers 10 °C in two steps.
        QVERIFY(ticks >= 1800 + 120);
        QVERIFY(readings > 0);
    }

    // In temperature cycling the loops switch no supply codes; the start's
    // 103 and 102 and the end's 65530 still go out.
    void temperatureCycling()
    {
        // Two loops would give two rounds of loop codes in a normal run, so the short list below
        // shows that the mode suppresses them. The set-points still follow the form.
        tempCyclingMode = 1;
        MultiCalib page;
        page.setLogFolder(m_folder.path());
        page.setChamberRunTimings(fastTimings());
        ChamberEvents ev(page);
        ChamberModel model(page);
        setForm(page, "24", "26", "1", "2", "0", "0");
        linksUp();
        BoxAnswerer yes(QMessageBox::Yes);
        page.findChild<QPushButton *>("pushButton_hothouse_cmd_auto_include_dc_control")->click();
        QVERIFY(runUntil([&] { return !page.chamberRunActive(); }, 60000));
        QCOMPARE(ev.dc, (QVector<uint16_t>{103, 102, 65530}));
        QCOMPARE(expectedCalibFlag.load(), 129u);
        // A failed check above returns before this line; the reset in init() covers that case.
        tempCyclingMode = 0;
    }

    // Stopping a run asks, then ends the tick and the pending power-off; a
    // second start during a run is refused.
    void stopAndOneRunAtATime()
    {
        MultiCalib page;
        ChamberRunTimings t = fastTimings();
        // Ten minutes, far longer than the test, so the power-off is certain to be pending when
        // the run is stopped.
        t.powerOffDelayMs = 600000;
        page.setChamberRunTimings(t);
        ChamberEvents ev(page);
        ChamberModel model(page);
        linksUp();
        BoxAnswerer yes(QMessageBox::Yes);
        auto *start = page.findChild<QPushButton *>("pushButton_hothouse_cmd_auto_include_dc_control");
        start->click();
        QVERIFY(page.chamberRunActive());
        QTRY_VERIFY(page.chamberRun()->runSeconds() > 5);
        // Drops the boxes of the first start, so that the comparison sees the refusal alone. The
        // running run must not be disturbed by it.
        yes.texts.clear();
        start->click();
        QCOMPARE(yes.texts, QStringList{"温箱自动运行中，不能再次启动；请先关闭温箱停止当前运行"});
        // Changes the answer for the boxes that follow; the same stop button is then tried with
        // both answers.
        yes.setPress(QMessageBox::No);
        page.findChild<QPushButton *>("pushButton_hothouse_cmd_stop")->click();
        QVERIFY(page.chamberRunActive()); // No: the run goes on
        yes.setPress(QMessageBox::Yes);
        page.findChild<QPushButton *>("pushButton_hothouse_cmd_stop")->click();
        QVERIFY(!page.chamberRunActive());
        // The chamber is off, but the supply was switched on and its power-off was cancelled with
        // the run, so the text has to say that the output state is unknown.
        QVERIFY(yes.texts.last().startsWith(QStringLiteral("温补+复测已停止，温箱已关闭。")));
        QVERIFY(yes.texts.last().contains(QStringLiteral("电源输出状态未知")));
        const uint32_t seconds = page.chamberRun()->runSeconds();
        // 100 ms is room for about 50 ticks of 2 ms; a timer left running would have moved the
        // count.
        QTest::qWait(100);
        QCOMPARE(page.chamberRun()->runSeconds(), seconds);
        QCOMPARE(ev.dc, QVector<uint16_t>{103}); // the power-off never came
        QCOMPARE(ev.chamber.last(), QStringLiteral("start 0"));
    }

    // A chamber that stops reporting ends the run as failed: no flag, no
    // report, the chamber set to 25 °C.
    void silentChamber()
    {
        MultiCalib page;
        ChamberRunTimings t = fastTimings();
        // About 30 missed reports of the model, yet long enough for the normal 10 ms gaps.
        t.silenceLimitMs = 300;
        page.setChamberRunTimings(t);
        ChamberEvents ev(page);
        ChamberModel model(page);
        linksUp();
        BoxAnswerer yes(QMessageBox::Yes);
        page.findChild<QPushButton *>("pushButton_hothouse_cmd_auto_include_dc_control")->click();
        QVERIFY(page.chamberRunActive());
        // Silenced after the start, so the start had its reading and the failure comes from the
        // running run.
        model.setSilent(true);
        QVERIFY(runUntil([&] { return !page.chamberRunActive(); }, 20000));
        QVERIFY(yes.texts.last().startsWith(QStringLiteral("温箱无温度回复，温补+复测已停止。温箱设定为25℃。")));
        // Unlike a stop by the operator, which ends with "start 0", this end leaves a set-point of
        // 25 °C as the last command.
        QCOMPARE(ev.chamber.last(), QStringLiteral("target 25"));
        QCOMPARE(expectedCalibFlag.load(), 0u);
        QVERIFY(!ev.dc.contains(65530));
    }

    // A cancelled (Esc) or closed work-order dialog starts nothing.
    void workOrderCancelled_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Esc") << false;
        QTest::newRow("window closed") << true;
    }
    void workOrderCancelled()
    {
        QFETCH(bool, close);
        appSettings()->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 2);
        MultiCalib page;
        ChamberEvents ev(page);
        linksUp();
        // Declared after the page and the counter its handler uses, so it is destroyed before them
        // and cannot fire on a dead object.
        QTimer closer;
        int shown = 0;
        connect(&closer, &QTimer::timeout, this, [&] {
            FormWorkOrderDetails *d = page.workOrderDialog();
            if (!d->isVisible())
                return;
            ++shown;
            if (close)
                d->close();
            else
                QTest::keyClick(d, Qt::Key_Escape);
        });
        closer.start(5);
        BoxAnswerer ok(QMessageBox::Ok);
        page.findChild<QPushButton *>("pushButton_hothouse_cmd_auto_include_dc_control")->click();
        QCOMPARE(shown, 1);
        // The only box: the start ends right after the dialog and does not go on to its other
        // questions.
        QCOMPARE(ok.texts, QStringList{"请输入工单必要信息！！！"});
        QVERIFY(!page.workOrder().entered);
        // The dialog shows a default order number, but cancelling must not copy it into the page's
        // work order.
        QVERIFY(page.workOrder().number.isEmpty());
        QVERIFY(!page.chamberRunActive());
        QVERIFY(ev.dc.isEmpty());
    }

    // A heat-box log that cannot be opened is told without holding the run;
    // the work-order dialog's operator field starts empty.
    void heatBoxLogThatCannotOpen()
    {
        // A plain file used as the log folder: no folder can be made below it, whatever rights the
        // user has, so opening the log fails on every machine.
        QFile blocker(m_folder.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        MultiCalib page;
        QCOMPARE(page.workOrderDialog()->windowTitle(), QStringLiteral("工单信息配置"));
        QVERIFY(page.workOrderDialog()->operatorEdit()->text().isEmpty());
        QCOMPARE(page.workOrderDialog()->workOrderEdit()->text(), QStringLiteral("WO2305120001"));
        QCOMPARE(page.workOrderDialog()->equipmentEdit()->text(), QStringLiteral("温箱"));
        page.setLogFolder(blocker.fileName());
        page.setChamberRunTimings(fastTimings());
        ChamberModel model(page);
        linksUp();
        BoxAnswerer yes(QMessageBox::Yes);
        page.findChild<QPushButton *>("pushButton_hothouse_cmd_auto_include_dc_control")->click();
        QVERIFY(page.chamberRunActive());
        bool told = false;
        // The notice is not modal, so the click has returned with it still on screen. It has to be
        // found among the top-level windows, and !isModal() tells it from a box that waits for an
        // answer.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible() && !b->isModal() &&
                                                          b->text().startsWith(QStringLiteral("温箱日志文件无法打开"))) {
                told = true;
                // Closed here, since a notice left open could be taken for the one hungMesServer()
                // searches for.
                b->close();
            }
        QVERIFY(told);
        QTRY_VERIFY(page.chamberRun()->runSeconds() > 3);
        yes.setPress(QMessageBox::Yes);
        page.findChild<QPushButton *>("pushButton_hothouse_cmd_stop")->click();
        QVERIFY(!page.chamberRunActive());
    }

    // A hung MES server: the report gives up at its limit, the operator is told
    // without a box to answer, the body is kept, and the run ends.
    void hungMesServer()
    {
        appSettings()->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 2);
        SimHttpServer mes;
        QVERIFY(mes.listen());
        // The server accepts the request but sends no reply, so the time limit alone can end the
        // wait.
        mes.setAnswer(SimHttpServer::Answer::Never);
        appSettings()->setValue(QLatin1String(StationSettingsKeys::MesHost), QStringLiteral("127.0.0.1"));
        appSettings()->setValue(QLatin1String(StationSettingsKeys::MesPort), mes.port());
        MultiCalib page;
        page.setLogFolder(m_folder.path());
        page.setChamberRunTimings(fastTimings());
        // Keeps the wait for the reply to half a second, as the end of the run comes after it.
        page.setMesTimeoutMs(500);
        ChamberEvents ev(page);
        ChamberModel model(page);
        setForm(page, "25", "26", "1", "1", "0", "0");
        linksUp();
        OrderEntry order(page, true);
        BoxAnswerer yes(QMessageBox::Yes);
        page.findChild<QPushButton *>("pushButton_hothouse_cmd_auto_include_dc_control")->click();
        QVERIFY(runUntil([&] { return !page.chamberRunActive(); }, 60000));
        // One request: the timeout is not followed by a second try.
        QCOMPARE(mes.requests().size(), 1);
        // The closing supply code must go out even when the report failed.
        QCOMPARE(ev.dc.last(), uint16_t(65530));
        QCOMPARE(expectedCalibFlag.load(), 129u);
        QMessageBox *notice = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible() && !b->isModal())
                notice = b;
        QVERIFY(notice);
        QVERIFY(notice->text().startsWith(QStringLiteral("MES服务器在时限内没有回复")));
        QVERIFY(page.lastUnsentReport().startsWith(m_folder.path() + "/log/mes_unsent/"));
        QFile kept(page.lastUnsentReport());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The kept file holds the very bytes that were sent, not a report built anew with other
        // times.
        QCOMPARE(kept.readAll(), mes.requests().first().body);
        notice->close();
    }

    // A turntable run that calibrated is reported (kind 1, expecting 3999); a
    // code that ran no calibration sends no report.
    void turntableReport()
    {
        appSettings()->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 2);
        SimHttpServer mes;
        QVERIFY(mes.listen());
        appSettings()->setValue(QLatin1String(StationSettingsKeys::MesHost), QStringLiteral("127.0.0.1"));
        appSettings()->setValue(QLatin1String(StationSettingsKeys::MesPort), mes.port());
        MultiCalib page;
        portConnectedFlag[0] = 1;
        imuStatusTable.update(0, [](ImuStatusTable::Board &b) {
            for (int i = 0; i < 16; ++i) {
                b.imu[i].time_ms = 10;
                // One IMU off the expected 3999 gives a single NG at index 0, against OK for the
                // others.
                b.imu[i].calib_flag = i == 0 ? 774 : 3999;
            }
        });
        OrderEntry order(page, true);
        BoxAnswerer yes(QMessageBox::Yes);
        page.findChild<QPushButton *>("pushButton_one_click_calib")->click();
        QCOMPARE(order.shown, 1);
        QCOMPARE(page.lastCommonCode(), uint8_t(2));
        // Label 62 plays the end of the turntable run. The request is already there when the call
        // returns, so the report is sent within it.
        page.rev_log_from_worker(62, QString());
        QCOMPARE(mes.requests().size(), 1);
        QCOMPARE(mes.requests().first().path, QStringLiteral("/api/VKAPI/Turntable"));
        const QJsonArray details =
            QJsonDocument::fromJson(mes.requests().first().body).object().value("details").toArray();
        QCOMPARE(details.size(), 16);
        QCOMPARE(details.at(0).toObject().value("result").toString(), QStringLiteral("NG"));
        QCOMPARE(details.at(1).toObject().value("result").toString(), QStringLiteral("OK"));
        QCOMPARE(details.at(1).toObject().value("expCalibrationFlagBit").toString(), QStringLiteral("3999"));
        QCOMPARE(details.at(1).toObject().value("endTime").toString(), page.workOrder().endTime);
        // The end label is the same as before; what differs is the code last sent. The report must
        // therefore depend on that code, and the count stays at 1.
        page.relay_common_cmd(1);
        page.rev_log_from_worker(62, QString());
        QCOMPARE(mes.requests().size(), 1);
    }

    // The supply's readings (labels 77, 78) and the peer's heartbeat, which
    // the chamber link's close forgets.
    void supplyReadingsAndPeer()
    {
        MultiCalib page;
        // Current before voltage, the reverse of the label numbers: each reading must reach its
        // own field, as text and with its decimals unchanged.
        page.rev_log_from_worker(78, QStringLiteral("1.5000"));
        page.rev_log_from_worker(77, QStringLiteral("24.0000"));
        QCOMPARE(edit(page, "textEdit_dc_power_supply_current_voltage")->toPlainText(), QStringLiteral("24.0000"));
        QCOMPARE(edit(page, "textEdit_dc_power_supply_current_current")->toPlainText(), QStringLiteral("1.5000"));
        const QString stamp = page.findChild<QLabel *>("label_dc_power_current_time")->text();
        QVERIFY(stamp.startsWith(QStringLiteral("更新时间：")));
        QVERIFY(QDateTime::fromString(stamp.mid(5), QStringLiteral("yyyy_MMdd HH:mm:ss")).isValid());
        QVERIFY(!page.isPeerLinkHeard());
        page.rev_log_from_worker(37, QStringLiteral("net_0_0"));
        QVERIFY(page.isPeerLinkHeard());
        // The slot both opens and closes the link, by this flag. Setting it makes the call below
        // take the closing way without a real connection.
        hothouseConnectedFlag = 1;
        page.on_clicked_pushButton_connect_calib_hot_house_ctrl();
        QCOMPARE(int(hothouseConnectedFlag.load()), 0);
        QVERIFY(!page.isPeerLinkHeard());
    }

    // No report without a server address, and none on another turntable type.
    void reportSkipped()
    {
        appSettings()->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 2);
        {
            // Type 2 with no server address, which init() has cleared: the end time is stamped and
            // the report kept on disk, though nothing can be sent.
            MultiCalib page;
            page.setLogFolder(m_folder.path());
            OrderEntry order(page, true);
            QVERIFY(page.addWorkOrderDetailsDalig());
            page.uploadResultToMes(1);
            QVERIFY(!page.workOrder().endTime.isEmpty());
            QVERIFY(QFileInfo::exists(page.lastUnsentReport()));
            // Takes away any box the failed report left on screen, before the second page is
            // tried.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                    b->close();
        }
        // The first page is gone by now, and the new one is built after the type has changed.
        appSettings()->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 0);
        MultiCalib plain;
        QVERIFY(plain.addWorkOrderDetailsDalig()); // asks nothing
        QVERIFY(!plain.workOrderDialog()->isVisible());
        plain.uploadResultToMes(1);
        // Still empty, so on this type the upload returns before it touches the work order, not
        // just before sending.
        QVERIFY(plain.workOrder().endTime.isEmpty());
    }
};

QTEST_MAIN(TestStationChamberWindow)
#include "tst_station_chamber_window.moc"
