// The serial chamber worker against a Modbus RTU chamber on a pseudo-terminal:
// the frames it sends byte for byte, the values it shows, and what it makes of
// silent, short, corrupt and late replies.
#include "AppSettings.h"
#include "ChamberCurrentTemp.h"
#include "ChamberWorkerTest.h"
#include "StationSettings.h"
#include "WorkerThread_hothouse1.h"

#include <QSettings>
#include <QtTest>

namespace {
// The spaces only help the reader and are stripped before decoding, so "01 03" becomes the two
// bytes 0x01 0x03.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Whole RTU request frames: slave address, function code, two-byte register or coil address,
// two-byte count or value, then the CRC with its low byte first. In this one slave 1 is asked by
// function 03 for one register from 0x0218.
const char *const kReadCurrent = "01 03 02 18 00 01 05 B5";
const char *const kReadTarget = "01 03 00 10 00 01 85 CF";
const char *const kReadSlope = "01 03 07 52 00 01 24 AF";
const char *const kCoilWrite = "01 05 04 B3 00 00 3D 1D";
const char *const kReadSetpoint = "01 03 07 4E 00 01 E5 69";

QStringList hexList(std::initializer_list<const char *> frames)
{
    QStringList out;
    for (const char *f : frames)
        out << QString::fromLatin1(hex(f).toHex(' ').toUpper());
    return out;
}
} // namespace

class TestChamberSerial : public ChamberWorkerTest
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The poll is driven by the tests; its timer never fires during one.
        WorkerThread_hothouse::setPollIntervalMs(3600 * 1000);
        // Type 2 yields the serial worker, as factoryKinds checks; init() relies on it before
        // every test and every data row.
        appSettings()->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 2);
    }

    void init()
    {
        // What a torn-down worker emitted last is delivered before the count starts.
        QCoreApplication::sendPostedEvents();
        rec.clear();
        sim = std::make_unique<SimModbusChamber>(SimModbusChamber::Kind::Serial);
        QVERIFY(sim->startRtu());
        sim->setTemperature(23.4);
        // Registers hold scaled integers: temperatures in tenths, the slope in hundredths. -400 is
        // stored as two's complement 0xFE70 and read as -40.0, and 300 reads as 3.00 °C/min. They
        // are filled before the worker exists, so its first request already finds them.
        sim->setHolding(0x0010, uint16_t(int16_t(-400)));
        sim->setHolding(0x074E, uint16_t(int16_t(-400)));
        sim->setHolding(0x0752, 300);
        makeWorker(sim->portName());
        QVERIFY(qobject_cast<WorkerThread_hothouse1 *>(worker));
        QTRY_COMPARE_WITH_TIMEOUT(rec.opens, QList<bool>{true}, 10000);
    }

    // The worker is ended before the simulator at the other end of its line goes away. The request
    // tag is shared by the whole process, so it is zeroed here; a request left open by one test
    // would make the next test's requests be dropped.
    void cleanup()
    {
        if (worker)
            QVERIFY(endWorker());
        sim.reset();
        chamberRequestTag = 0;
    }

    // The tick count runs on from test to test, so the expected frames are built from its value at
    // the start. With 4 ticks already counted, ticks 5, 6 and 7 give remainders 2, 0 and 1: coil
    // write, target, slope. Three ticks in a row meet each remainder once whatever the start,
    // which is why exactly one target and one slope are expected below.
    void pollCyclesSlopeCoilTarget()
    {
        const uint32_t before = WorkerThread_hothouse1::pollTicks();
        for (int i = 0; i < 3; ++i)
            call("ask_heat_now");
        QVERIFY(sim->waitForRequests(6, 10000));
        QVERIFY(settled());
        // The extra request of tick n (counted from 1) is n mod 3: target 0, slope 1, coil write 2.
        const char *extra[3] = {kReadTarget, kReadSlope, kCoilWrite};
        QStringList expected;
        for (uint32_t t = before + 1; t <= before + 3; ++t)
            expected << hexList({kReadCurrent, extra[t % 3]});
        QCOMPARE(hexList(sim->requests()), expected);
        QCOMPARE(rec.currentTemps, (QList<float>{23.4f, 23.4f, 23.4f}));
        QCOMPARE(rec.labelTexts(37), (QStringList{"hothouse_0_0", "hothouse_0_0", "hothouse_0_0"}));
        QCOMPARE(chamberCurrentTemp.load(), 23.4f);
        QCOMPARE(rec.targetTemps, QList<float>{-40.0f});
        QCOMPARE(rec.slopes, QList<float>{3.0f});
    }

    void firstTicksOfAFreshCount()
    {
        // From a count of 0 the first tick reads the slope, the second writes the coil.
        if (WorkerThread_hothouse1::pollTicks() % 3 != 0)
            QSKIP("the count is process-wide; covered by pollCyclesSlopeCoilTarget");
        call("ask_heat_now");
        QVERIFY(sim->waitForRequests(2, 10000));
        QCOMPARE(hexList(sim->requests()).last(), hexList({kReadSlope}).first());
    }

    void requests_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("argument");
        QTest::addColumn<QString>("frame");
        // The set-point goes out in tenths as a signed 16-bit word: -40 becomes -400, which is FE
        // 70, and 85 becomes 850, which is 03 52.
        QTest::newRow("set target -40") << "hothouse_set_target_temp" << -40 << "01 06 07 4E FE 70 A9 2D";
        QTest::newRow("set target 85") << "hothouse_set_target_temp" << 85 << "01 06 07 4E 03 52 69 A4";
        // Ten times 9999 is 99990, beyond the signed 16-bit maximum of 32767, so the value is held
        // at 7F FF instead of wrapping round.
        QTest::newRow("set target 9999 held") << "hothouse_set_target_temp" << 9999 << "01 06 07 4E 7F FF 88 D9";
        // The slope goes out in hundredths: 255 becomes 25500, which is 63 9C and still fits a
        // signed word.
        QTest::newRow("set slope 255") << "hothouse_set_temp_slope" << 255 << "01 06 07 52 63 9C 01 F6";
        QTest::newRow("start") << "hothouse_generate_start_stop_cmd" << 1 << "01 05 04 B0 FF 00 8C ED";
        QTest::newRow("stop") << "hothouse_generate_start_stop_cmd" << 0 << "01 05 04 B0 00 00 CD 1D";
        QTest::newRow("read set-point") << "hothouse_read_target_temp" << -1 << kReadSetpoint;
        QTest::newRow("read slope") << "hothouse_read_temp_slope" << -1 << kReadSlope;
    }
    void requests()
    {
        QFETCH(QString, slot);
        QFETCH(int, argument);
        QFETCH(QString, frame);
        const QByteArray name = slot.toLatin1();
        // The target slot is picked by name before the sign is looked at, because -40 is a real
        // argument there while -1 in the read rows means no argument.
        if (slot == "hothouse_set_target_temp")
            call(name.constData(), "int16_t", int16_t(argument));
        else if (argument >= 0)
            call(name.constData(), "uint8_t", uint8_t(argument));
        else
            call(name.constData());
        QVERIFY(sim->waitForRequests(1, 10000));
        QVERIFY(settled());
        QCOMPARE(hexList(sim->requests()), hexList({frame.toLatin1().constData()}));
    }

    void setTargetThenReadItBack()
    {
        call("hothouse_set_target_temp", "int16_t", int16_t(-40));
        call("hothouse_read_target_temp");
        QVERIFY(sim->waitForRequests(2, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(rec.labelTexts(102), QStringList{"-40"}, 10000);
        QCOMPARE(sim->setpoint(), -40.0);
        // The write's echo is no reading.
        QVERIFY(rec.targetTemps.isEmpty());
    }

    void startRampsTheChamber()
    {
        sim.reset();
        cleanup();
        // The factor 600 speeds up the simulated chamber: 13 min are 780 s, and 780 / 600 gives
        // 1.3 s of real time.
        sim = std::make_unique<SimModbusChamber>(SimModbusChamber::Kind::Serial, 600.0);
        QVERIFY(sim->startRtu());
        rec.clear();
        makeWorker(sim->portName());
        QTRY_COMPARE_WITH_TIMEOUT(rec.opens, QList<bool>{true}, 10000);
        call("hothouse_set_temp_slope", "uint8_t", uint8_t(5));
        call("hothouse_set_target_temp", "int16_t", int16_t(-40));
        call("hothouse_generate_start_stop_cmd", "uint8_t", uint8_t(1));
        QVERIFY(sim->waitForRequests(3, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(sim->running(), 10000);
        // 65 °C at 5 °C/min is 13 min, 1.3 s at this pace.
        QTRY_COMPARE_WITH_TIMEOUT(sim->temperature(), -40.0, 20000);
        rec.clear();
        call("ask_heat_now");
        QTRY_COMPARE_WITH_TIMEOUT(rec.currentTemps, QList<float>{-40.0f}, 10000);
        call("hothouse_generate_start_stop_cmd", "uint8_t", uint8_t(0));
        QTRY_VERIFY_WITH_TIMEOUT(!sim->running(), 10000);
        QCOMPARE(sim->starts(), 1);
        QCOMPARE(sim->stops(), 1);
    }

    void spoiltReplies_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("none") << int(SimModbusServer::Fault::Silent);
        QTest::newRow("short") << int(SimModbusServer::Fault::Short);
        QTest::newRow("bad CRC") << int(SimModbusServer::Fault::BadCrc);
        QTest::newRow("other slave") << int(SimModbusServer::Fault::WrongAddress);
        // Past the wait: dropped, and not taken for the next request's.
        QTest::newRow("late") << int(SimModbusServer::Fault::Late);
    }
    void spoiltReplies()
    {
        QFETCH(int, fault);
        sim->injectFault(SimModbusServer::Fault(fault), 1, 850);
        call("hothouse_read_temp_slope");       // spoilt: 3.00 °C/min is not shown
        call("hothouse_read_target_temp");      // the next request takes its own reply
        QVERIFY(sim->waitForRequests(2, 10000));
        // The slope register holds 300, so its reply mistaken for the set-point would show 30 here
        // instead of -40.
        QTRY_COMPARE_WITH_TIMEOUT(rec.labelTexts(102), QStringList{"-40"}, 10000);
        QVERIFY(settled());
        QVERIFY(rec.slopes.isEmpty());
        // Exactly two frames also means that the spoilt request was not sent again.
        QCOMPARE(hexList(sim->requests()), hexList({kReadSlope, kReadSetpoint}));
        // The link goes on as before.
        call("hothouse_read_temp_slope");
        QTRY_COMPARE_WITH_TIMEOUT(rec.slopes, QList<float>{3.0f}, 10000);
    }

    void strayInputIsNotTakenForAReply_data()
    {
        QTest::addColumn<QByteArray>("stray");
        // 00 FA is 250, or 25.0 in tenths: a well-formed frame that would show 25 if it were taken
        // for the set-point reply.
        QTest::newRow("a whole reply of 25.0") << hex("01 03 02 00 FA 38 07");
        QTest::newRow("the head of one") << hex("01 03 02");
        QTest::newRow("noise") << hex("FF 00 13");
    }
    void strayInputIsNotTakenForAReply()
    {
        QFETCH(QByteArray, stray);
        // Bytes that came unasked (a reply after its wait, line noise) are
        // discarded before the next request goes out.
        sim->sendRaw(stray);
        // The stray bytes must have reached the worker's side before the request is made; arriving
        // later they would miss the discard and run into the real reply.
        QTest::qWait(50);
        call("hothouse_read_target_temp");
        QTRY_COMPARE_WITH_TIMEOUT(rec.labelTexts(102), QStringList{"-40"}, 10000);
    }

    void requestInFlightDropsAnother()
    {
        // A tag other than 0 means a request is still awaiting its reply; both calls below must
        // then send nothing.
        chamberRequestTag = ChamberRtuProtocol::kTagCurrentTemp;
        call("hothouse_read_temp_slope");
        call("ask_heat_now");
        QVERIFY(settled());
        QCOMPARE(sim->requestCount(), 0);
        chamberRequestTag = 0;
    }

    void closeStopsThePoll()
    {
        call("closePort");
        call("ask_heat_now");
        call("hothouse_read_temp_slope");
        QVERIFY(settled());
        QCOMPARE(sim->requestCount(), 0);
    }

    void emptyPortOpensNothing()
    {
        QVERIFY(endWorker());
        rec.clear();
        makeWorker(QString());
        call("ask_heat_now");
        QVERIFY(settled());
        // A missing signal cannot be waited for, so a fixed pause gives a stray one time to show
        // up.
        QTest::qWait(100);
        QVERIFY(rec.opens.isEmpty());
        QVERIFY(rec.labels.isEmpty());
    }

    void portThatDoesNotOpen()
    {
        QVERIFY(endWorker());
        rec.clear();
        makeWorker(QStringLiteral("/dev/nonexistent-chamber-port"));
        // Unlike an empty name, a port that cannot be opened reports one failed open; the polls
        // that follow must bring no reading.
        QTRY_COMPARE_WITH_TIMEOUT(rec.opens, QList<bool>{false}, 10000);
        for (int i = 0; i < 5; ++i)
            call("ask_heat_now");
        QVERIFY(settled());
        QVERIFY(rec.currentTemps.isEmpty());
    }

    // Only type 3 makes the network worker; the other rows here must give the serial class.
    void factoryKinds_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("network");
        QTest::newRow("0 plain chamber") << 0 << false;
        QTest::newRow("1") << 1 << false;
        QTest::newRow("2") << 2 << false;
        QTest::newRow("3 with turntable") << 3 << true;
        QTest::newRow("4") << 4 << false;
    }
    void factoryKinds()
    {
        QFETCH(int, type);
        QFETCH(bool, network);
        QVERIFY(endWorker());
        appSettings()->setValue(QLatin1String(StationSettingsKeys::TurnTableType), type);
        // No chamber listens there: the network kind fails to connect at once.
        appSettings()->setValue(QLatin1String(StationSettingsKeys::HothouseLanAddress), loopbackAddressOfThisTest(1));
        makeWorker(QString());
        QCOMPARE(qobject_cast<WorkerThread_hothouse1 *>(worker) == nullptr, network);
        // The next row's init() expects the serial worker, so the setting goes back to 2.
        appSettings()->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 2);
    }
};

QTEST_GUILESS_MAIN(TestChamberSerial)
#include "tst_chamber_serial.moc"
