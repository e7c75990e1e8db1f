// The normal chamber run end to end through the real station page: a type-2
// station with the serial chamber and the DC supply on libmodbus servers, 16
// simulated boards that take up the step codes, and the MES on a real HTTP
// server. A one-loop "温补+复测" passes in seconds on the run's clock and the
// supply's fast clock. Also the network chamber's connect, poll and set-point
// frames through the page.
#include "AppSettings.h"
#include "BoxAnswerer.h"
#include "ChamberRig.h"
#include "FormWorkOrderDetails.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "MultiCalib.h"
#include "RunUntil.h"
#include "ScaledDcPowerClock.h"
#include "SimHttpServer.h"
#include "SimModbusChamber.h"
#include "SimModbusDcSupply.h"
#include "StationRig.h"
#include "StationSettings.h"
#include "StationState.h"
#include "StationWindowRig.h"
#include "WindowRig.h"
#include "WorkerThread_hothouse.h"
#include "WorkingFolder.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {
// Runs the station page against simulated hardware and checks what each simulator received, in
// what order, and what the page logged and reported. Settings go in while the window is opened,
// then the links are made, and only when they are up does a test press a button. From there the
// page drives the chamber and supply, the boards answer its step codes, and the recorded requests
// are compared with hand-built frames. Connection flags, the status table and the supply clock
// factory are global to the process, so the setup slots matter to both tests.
QByteArray rtu(std::initializer_list<int> bytes)
{
    QByteArray f;
    for (int b : bytes)
        f.append(char(b));
    const uint16_t crc = SimModbusServer::crc16(reinterpret_cast<const uint8_t *>(f.constData()), size_t(f.size()));
    f.append(char(crc & 0xFF));
    f.append(char(crc >> 8));
    return f;
}

// Some callers split the text into two literals to set the last byte apart. The language joins
// them before the call, so this sees one string.
QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Item 0 is refused as well as a missing port or combo box, so true means that a real port entry
// was selected.
bool choose(MultiCalib *page, const char *combo, const QString &port)
{
    auto *c = page->findChild<QComboBox *>(QLatin1String(combo));
    const int item = c ? portItem(c, port) : -1;
    if (item <= 0)
        return false;
    c->setCurrentIndex(item);
    return true;
}

QTextEdit *edit(MultiCalib *page, const char *name)
{
    return page->findChild<QTextEdit *>(QLatin1String(name));
}
} // namespace

class TestChamberRunE2e : public QObject
{
    Q_OBJECT
private:
    WorkingFolder m_folder;

private slots:
    void initTestCase()
    {
        // Registers the compiled-in resources by hand, which Qt needs when they sit in a static
        // library, where the linker can drop their automatic registration.
        Q_INIT_RESOURCE(resources);
        QVERIFY(m_folder.enter());
        // Set before either test opens a window, so that a supply clock made later comes from this
        // factory. It is process-wide, so cleanupTestCase takes it out again.
        DcPowerClock::setDefaultFactory([] { return std::make_unique<ScaledDcPowerClock>(); });
        WorkerThread_hothouse::setPollIntervalMs(100);
        latencySetting = 0;
    }
    void cleanupTestCase() { DcPowerClock::setDefaultFactory(nullptr); }
    void init()
    {
        // These globals outlive a window. A flag left at 1 by the previous test would satisfy the
        // wait for a connection before the new one exists.
        hothouseConnectedFlag = 0;
        dcPowerConnectedFlag = 0;
        expectedCalibFlag = 0;
    }

    void oneLoopRun()
    {
        StationRig rig(16, 1, 115200);
        QVERIFY(rig.start());
        // Board 5 gives 130 for IMU index 1 and every other IMU gives 129, the flag the run
        // expects. That makes exactly one NG item in the report. The board number is captured by
        // value because the function is used after the loop variable has gone.
        for (int n = 1; n <= 16; ++n)
            rig.board(n).followStepCodes([n](int imu) { return n == 5 && imu == 1 ? 130 : 129; });
        SimModbusChamber chamber(SimModbusChamber::Kind::Serial, 600.0);
        QVERIFY(chamber.startRtu());
        SimModbusDcSupply supply;
        QVERIFY(supply.startRtu());
        SimHttpServer mes;
        QVERIFY(mes.listen());

        // Declared after the simulators, so if a check returns early the window is destroyed while
        // the devices it talks to still exist.
        std::unique_ptr<MainWindow> window;
        QStringList ports = rig.portNames();
        ports << chamber.portName() << supply.portName();
        MultiCalib *page = openStationWindow(window, ports, [&](QSettings *s) {
            s->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 2);
            s->setValue(QLatin1String(StationSettingsKeys::MesHost), QStringLiteral("127.0.0.1"));
            // The server must already be listening here, because the port is read from it.
            s->setValue(QLatin1String(StationSettingsKeys::MesPort), mes.port());
            s->setValue(QLatin1String(StationSettingsKeys::DcMaxVoltage), 24);
            s->setValue(QLatin1String(StationSettingsKeys::DcMaxCurrent), 5);
        });
        QVERIFY(page);
        page->setLogFolder(m_folder.path());
        ChamberRunTimings timings;
        // One tick is one second of the run, so a second passes in 5 ms and the 1800 s hold at 25
        // °C takes about 9 s. The power-off delay is scaled alike: 60 ticks, 300 ms.
        timings.tickMs = 5;
        timings.powerOffDelayMs = 60 * 5;
        page->setChamberRunTimings(timings);
        QVector<uint16_t> codes;
        connect(page, &MultiCalib::dc_control_cmd, this, [&](uint16_t c) { codes << c; });

        QVERIFY(chooseBoardPorts(page, rig));
        QVERIFY(choose(page, "comboBox_calib_multi_hot_house", chamber.portName()));
        QVERIFY(choose(page, "comboBox_calib_multi_DC_power", supply.portName()));
        QVERIFY(connectWindowTo(*window, rig.portName(1)));
        rig.streamAll({46774}, 10.0);
        QTRY_VERIFY_WITH_TIMEOUT(hothouseConnectedFlag.load() && dcPowerConnectedFlag.load(), 10000);
        // What is still missing, board by board, so that a failure says which.
        const auto missing = [&] {
            // Lists up to three entries per board, numbered from 1: no link, no identity, or no
            // row yet from its last IMU, index 15. With only board 5 silent, a timeout would print
            // "5:link 5:identity 5:rows".
            QStringList m;
            for (int b = 0; b < 16; ++b) {
                if (!portConnectedFlag[size_t(b)].load())
                    m << QStringLiteral("%1:link").arg(b + 1);
                if (!page->isBoardAlive(b))
                    m << QStringLiteral("%1:identity").arg(b + 1);
                if (imuStatusTable.record(b, 15).time_ms == 0)
                    m << QStringLiteral("%1:rows").arg(b + 1);
            }
            return m.join(QLatin1Char(' '));
        };
        QTRY_COMPARE_WITH_TIMEOUT(missing(), QString(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!edit(page, "textEdit_hothouse_current_temperature")->toPlainText().isEmpty(), 10000);

        // A 10 °C span, one loop and one-minute soaks keep the run short. The chamber frames
        // expected further down are worked out from these numbers.
        edit(page, "textEdit_hothouse_start_temp")->setPlainText(QStringLiteral("20"));
        edit(page, "textEdit_hothouse_stop_temp")->setPlainText(QStringLiteral("30"));
        edit(page, "textEdit_hothouse_loops_num")->setPlainText(QStringLiteral("1"));
        edit(page, "textEdit_hothouse_start_temp_last_times")->setPlainText(QStringLiteral("1"));
        edit(page, "textEdit_hothouse_stop_temp_last_times")->setPlainText(QStringLiteral("1"));

        // The work order dialog opens during the button click below, which may not return until it
        // is closed. The timer keeps firing in the dialog's event loop, and fills in the operator
        // and presses OK once the dialog is visible.
        QTimer orderEntry;
        connect(&orderEntry, &QTimer::timeout, this, [page] {
            FormWorkOrderDetails *d = page->workOrderDialog();
            if (!d->isVisible())
                return;
            d->operatorEdit()->setText(QStringLiteral("op-1"));
            d->buttonBox()->button(QDialogButtonBox::Ok)->click();
        });
        orderEntry.start(5);
        // Drops what connecting and polling have recorded so far, so that the write list compared
        // later begins with the run's own start command.
        chamber.clearRequests();
        supply.clearRequests();
        // Has to exist before the click and stay until the run is over, since it answers the
        // message boxes on the way and keeps their texts for the check below.
        BoxAnswerer yes(QMessageBox::Yes);
        page->findChild<QPushButton *>(QStringLiteral("pushButton_hothouse_cmd_auto_include_dc_control"))->click();
        QVERIFY(page->chamberRunActive());
        QVERIFY(runUntil([&] { return !page->chamberRunActive(); }, 120000));

        // The whole sequence is compared, so a code that is repeated, lost or out of order fails
        // the test.
        QCOMPARE(codes, (QVector<uint16_t>{103, 102, 56001, 56003, 65530}));
        QCOMPARE(expectedCalibFlag.load(), 129u);
        QVERIFY(yes.texts.contains(QStringLiteral("温补标定复测完成，请检查复测标志位是否为129")));

        // The chamber: start, slope 10 and target 20, slope 1 and target 30,
        // slope 10 and 25 °C; the final box's Yes switches it off.
        QTRY_VERIFY_WITH_TIMEOUT(chamber.stops() >= 1, 10000);
        QList<QByteArray> writes;
        // Keeps register writes and the start/stop coil at 04 B0. The polls are reads and a coil
        // write at 04 B3, and how many of them fall into the run depends on timing. The cast is
        // needed because 0xB0 in a signed char would compare as -80.
        for (const QByteArray &r : chamber.requests())
            if (r.size() == 8 && (r.at(1) == 0x06 || (r.at(1) == 0x05 && uchar(r.at(3)) == 0xB0)))
                writes << r;
        // Slopes are in hundredths and targets in tenths: 10 is 1000 or 03 E8, 1 is 00 64, 20 °C
        // is 200 or 00 C8, 30 °C is 300 or 01 2C, and 25 °C is 250 or 00 FA.
        const QList<QByteArray> expectedWrites = {
            rtu({0x01, 0x05, 0x04, 0xB0, 0xFF, 0x00}), rtu({0x01, 0x06, 0x07, 0x52, 0x03, 0xE8}),
            rtu({0x01, 0x06, 0x07, 0x4E, 0x00, 0xC8}), rtu({0x01, 0x06, 0x07, 0x52, 0x00, 0x64}),
            rtu({0x01, 0x06, 0x07, 0x4E, 0x01, 0x2C}), rtu({0x01, 0x06, 0x07, 0x52, 0x03, 0xE8}),
            rtu({0x01, 0x06, 0x07, 0x4E, 0x00, 0xFA}), rtu({0x01, 0x05, 0x04, 0xB0, 0x00, 0x00})};
        QCOMPARE(writes, expectedWrites);

        // The supply: its set-point request (24 V, 5 A) with the output on and
        // off, and at the end on again (65530 cycles the power).
        QTRY_VERIFY_WITH_TIMEOUT(supply.outputOn(), 60000);
        // One write of three registers from address 3: voltage C6 30, current 29 4A, then the
        // output switch, which is the only difference between on and off.
        const QByteArray on = rtu({0x11, 0x10, 0x00, 0x03, 0x00, 0x03, 0x06, 0xC6, 0x30, 0x29, 0x4A, 0x00, 0x01});
        const QByteArray off = rtu({0x11, 0x10, 0x00, 0x03, 0x00, 0x03, 0x06, 0xC6, 0x30, 0x29, 0x4A, 0x00, 0x00});
        // One snapshot for all the checks, taken after the output is back on, so the power cycle
        // is already in it.
        const QList<QByteArray> dcRequests = supply.requests();
        QVERIFY(dcRequests.contains(on));
        QVERIFY(dcRequests.contains(off));
        QVERIFY(dcRequests.contains(rtu({0x11, 0x03, 0x00, 0x00, 0x00, 0x02})));
        // 50736 is 0xC630, the voltage word of the frames above, so the supply took the value and
        // did not merely receive the request.
        QCOMPARE(supply.setVoltageRaw(), uint16_t(50736));

        // Every board took the steps.
        for (int n = 1; n <= 16; ++n) {
            SimModule &m = rig.board(n).module();
            for (uint16_t id : {56000, 56001, 56003, 58000})
                QVERIFY2(m.commandCount(id) >= 1, qPrintable(QStringLiteral("board %1 command %2").arg(n).arg(id)));
            QVERIFY(m.commandCount(3) >= 1);
        }

        // The heat-box log.
        QFile log(page->heatBoxLogFileName());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        QVERIFY(lines.first().startsWith("t,current_temperature,set_temperature,temp1-0,temp1-1,"));
        QVERIFY(lines.first().endsWith(",t16-14,t16-15"));
        int ticks = 0, readings = 0;
        for (const QByteArray &line : lines.mid(1)) {
            // 16 boards of 16 IMUs with a temperature and a time each give 512 columns. Two kinds
            // of row share the file, told apart by 7 or 3 leading columns. Other widths are not
            // counted, such as the empty piece after the last newline.
            const int cols = line.count(',') + 1;
            if (cols == 7 + 512)
                ++ticks;
            else if (cols == 3 + 512)
                ++readings;
        }
        // The hold at 25 °C alone lasts 1800 ticks, so fewer rows would mean that ticks went
        // unlogged.
        QVERIFY(ticks >= 1800);
        QVERIFY(readings >= 1);

        // The MES report: one item per IMU of every linked board, OK or NG by its flag.
        QCOMPARE(mes.requests().size(), 1);
        const SimHttpServer::Request &r = mes.requests().first();
        QCOMPARE(r.method, QStringLiteral("POST"));
        QCOMPARE(r.path, QStringLiteral("/api/VKAPI/FullTemperature"));
        QCOMPARE(r.headers.value("content-type"), QStringLiteral("text/json; charset=utf-8"));
        // A body that is not valid JSON or has no such array yields an empty array, which the size
        // check then catches.
        const QJsonArray details = QJsonDocument::fromJson(r.body).object().value("details").toArray();
        QCOMPARE(details.size(), 256);
        int ng = 0;
        for (const QJsonValue &v : details) {
            const QJsonObject item = v.toObject();
            if (item.value("result").toString() == QStringLiteral("NG")) {
                ++ng;
                // The simulator counts IMUs from 0 and the report from 1, so index 1 on board 5
                // appears as IMU2.
                QCOMPARE(item.value("baseplateIndex").toString(), QStringLiteral("底板5的IMU2"));
                QCOMPARE(item.value("calibValue").toString(), QStringLiteral("130"));
            }
        }
        QCOMPARE(ng, 1);
        QCOMPARE(details.at(0).toObject().value("operatorId").toString(), QStringLiteral("op-1"));

        // The window goes first, so that it closes its ports while the simulated boards are still
        // there.
        window.reset();
        rig.stop();
    }

    // The network chamber (turntable type 3) through the page: at connect
    // slope 10, start and the two coil frames; the poll; a manual set-point.
    void networkChamber()
    {
        const QString address = loopbackAddressOfThisTest(9);
        SimModbusChamber chamber(SimModbusChamber::Kind::Network);
        chamber.setSetpoint(25.0); // started at connect, it holds 25 °C however late the first poll comes
        QVERIFY(chamber.startTcp(address, 3000));
        std::unique_ptr<MainWindow> window;
        MultiCalib *page = openStationWindow(window, {}, [&](QSettings *s) {
            s->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 3);
            s->setValue(QLatin1String(StationSettingsKeys::HothouseLanAddress), address);
        });
        QVERIFY(page);
        page->on_clicked_pushButton_connect_calib_hot_house_ctrl();
        QTRY_VERIFY_WITH_TIMEOUT(hothouseConnectedFlag.load(), 10000);
        // Four writes made at connect plus the first poll read. Waiting for all five keeps the
        // comparison below from seeing a partial list.
        QTRY_VERIFY_WITH_TIMEOUT(chamber.requestCount() >= 5, 10000);
        const QByteArray coil1 = hexBytes("000000000009000F0070000102" "0101");
        const QByteArray coil2 = hexBytes("000000000009000F007A000102" "0101");
        const QList<QByteArray> first = chamber.requests().mid(0, 5);
        // Order counts here: slope 10, start, both coil frames, then the read of the current
        // temperature.
        QCOMPARE(first, (QList<QByteArray>{hexBytes("0000000000090110003700010200" "0A"),
                                           hexBytes("0000000000090110002F00010200" "01"), coil1, coil2,
                                           hexBytes("000000000006010300000001")}));
        QTRY_VERIFY_WITH_TIMEOUT(!edit(page, "textEdit_hothouse_current_temperature")->toPlainText().isEmpty(), 10000);
        QCOMPARE(edit(page, "textEdit_hothouse_current_temperature")->toPlainText(), QStringLiteral("25"));

        chamber.clearRequests();
        // The fraction is dropped before scaling: 12.7 becomes 12, then 120 tenths, which is 0x78.
        // Rounding would send 130, and keeping the fraction 127.
        edit(page, "textEdit_hothouse_set_temperature_by_user_manual")->setPlainText(QStringLiteral("12.7"));
        page->findChild<QPushButton *>(QStringLiteral("pushButton_hothouse_cmd_set_target_temp_manual"))->click();
        const QByteArray setpoint = hexBytes("0000000000090110002B00010200" "78");
        QTRY_VERIFY_WITH_TIMEOUT(chamber.requests().contains(setpoint), 10000);
        QList<QByteArray> writes;
        // A read request is exactly 12 bytes, while the writes here are 15, so length alone sorts
        // them.
        for (const QByteArray &r : chamber.requests())
            if (r.size() > 12)
                writes << r;
        // The coil pair comes again ahead of the set-point, and the set-point must be there
        // exactly once.
        QCOMPARE(writes, (QList<QByteArray>{coil1, coil2, setpoint}));
        QTRY_COMPARE_WITH_TIMEOUT(chamber.setpoint(), 12.0, 10000);
        window.reset();
    }
};

// Creates the application object that the widgets in these tests need.
QTEST_MAIN(TestChamberRunE2e)
#include "tst_chamber_run_e2e.moc"
