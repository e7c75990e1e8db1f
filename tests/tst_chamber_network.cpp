// The network chamber worker against a Modbus TCP chamber on a loopback
// address of this test: the connect sequence, the poll, the set-point and
// slope frames byte for byte, the slope's unit both ways, spoilt replies, and
// a reply wait that runs no queued call.
#include "AppSettings.h"
#include "ChamberCurrentTemp.h"
#include "ChamberWorkerTest.h"
#include "StationSettings.h"
#include "WorkerThread_hothouse2.h"

#include <QSettings>
#include <QtTest>

namespace {
// Builds the network chamber worker against a Modbus TCP simulator and compares its requests as
// hex text. Before each test init starts the simulator, then the worker, and waits until the four
// connect requests are through, so a test starts from an idle link. Tests queue slots on the
// worker with call, wait for the requests or for the values recorded in rec, and use settled
// before checking that nothing more was sent. Since the worker runs apart from the test, its
// results arrive as posted events, which are delivered before rec is cleared for the next test.
QString frame(const char *text)
{
    // Spaces are stripped and put back byte by byte in upper case, so the spacing of an expected
    // frame does not matter.
    return QString::fromLatin1(QByteArray::fromHex(QByteArray(text).replace(' ', "")).toHex(' ').toUpper());
}

const char *const kReadCurrent = "00 00 00 00 00 06 01 03 00 00 00 01";
const char *const kReadTarget = "00 00 00 00 00 06 01 03 00 33 00 01";
const char *const kReadSlope = "00 00 00 00 00 06 01 03 00 37 00 01";
// Modbus TCP header with length 9, unit 1, function 0x10, register 0x37, one register, two data
// bytes, value 0x000A. The slope travels as a plain 10 and not in tenths.
const char *const kSlope10 = "00 00 00 00 00 09 01 10 00 37 00 01 02 00 0A";
const char *const kStart = "00 00 00 00 00 09 01 10 00 2F 00 01 02 00 01";
const char *const kCoil1 = "00 00 00 00 00 09 00 0F 00 70 00 01 02 01 01";
const char *const kCoil2 = "00 00 00 00 00 09 00 0F 00 7A 00 01 02 01 01";
} // namespace

class TestChamberNetwork : public ChamberWorkerTest
{
    Q_OBJECT
private:
    // The simulator listens on this address and the settings hand the same one to the worker, so
    // the two must not drift apart.
    const QString address = loopbackAddressOfThisTest(7);

    void makeWorker()
    {
        ChamberWorkerTest::makeWorker(QStringLiteral("COM12"));
    }
    // The worker ends first and the posted events are delivered after that, so its last signals
    // reach rec now and do not spill into the next worker's record.
    bool tearDown()
    {
        const bool ended = endWorker();
        QCoreApplication::sendPostedEvents();
        return ended;
    }

private slots:
    void initTestCase()
    {
        // One hour between polls keeps the timer out of the tests. Polls come from explicit
        // ask_heat_now calls, which makes the request lists exact.
        WorkerThread_hothouse::setPollIntervalMs(3600 * 1000);
        appSettings()->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 3);
        appSettings()->setValue(QLatin1String(StationSettingsKeys::HothouseLanAddress), address);
    }

    void init()
    {
        QCoreApplication::sendPostedEvents();
        rec.clear();
        sim = std::make_unique<SimModbusChamber>(SimModbusChamber::Kind::Network);
        // The simulator has to listen before the worker is made, because the worker connects as it
        // starts.
        QVERIFY2(sim->startTcp(address, 3000), qPrintable(address));
        sim->setTemperature(-12.5);
        makeWorker();
        // Confirms that the settings written in initTestCase led to the network worker and not to
        // another kind.
        QVERIFY(qobject_cast<WorkerThread_hothouse2 *>(worker));
        QTRY_COMPARE_WITH_TIMEOUT(rec.opens, QList<bool>{true}, 10000);
        // Slope 10, which starts the chamber, then the two coil frames.
        QVERIFY(sim->waitForRequests(4, 10000));
        QVERIFY(settled());
    }

    void cleanup()
    {
        // The worker is ended before the simulator goes, so it never loses its peer while a call
        // is running. It may already be gone if init failed early.
        if (worker)
            QVERIFY(tearDown());
        sim.reset();
    }

    void connectSetsSlopeTenAndStarts()
    {
        QCOMPARE(hexList(sim->requests()), (QStringList{frame(kSlope10), frame(kStart), frame(kCoil1), frame(kCoil2)}));
        QCOMPARE(rec.labelTexts(38), QStringList{"温箱通信连接成功"});
        QCOMPARE(sim->slope(), 10.0);
        QVERIFY(sim->running());
    }

    void pollReadsTargetAndSlopeEveryThirdTick()
    {
        sim->clearRequests();
        sim->setHolding(0x2B, uint16_t(int16_t(-400)));
        sim->setHolding(0x33, uint16_t(int16_t(-400)));
        // The tick counter belongs to the class and runs on from one worker to the next, so the
        // expected frames are worked out from its current value. Of three ticks in a row exactly
        // one divides by 3: from 4 come 5, 6 and 7, and tick 6 adds the target and slope reads.
        // That makes 3 + 2 = 5 requests.
        const uint32_t before = WorkerThread_hothouse2::pollTicks();
        QStringList expected;
        for (uint32_t t = before + 1; t <= before + 3; ++t) {
            expected << frame(kReadCurrent);
            if (t % 3 == 0)
                expected << frame(kReadTarget) << frame(kReadSlope);
            call("ask_heat_now");
        }
        QVERIFY(sim->waitForRequests(5, 10000));
        QVERIFY(settled());
        QCOMPARE(hexList(sim->requests()), expected);
        QCOMPARE(rec.currentTemps, (QList<float>{-12.5f, -12.5f, -12.5f}));
        QCOMPARE(rec.labelTexts(37).size(), 3);
        QCOMPARE(chamberCurrentTemp.load(), -12.5f);
        QCOMPARE(rec.targetTemps, QList<float>{-40.0f});
        // Written as 10, read back as 10 (not a tenth of it).
        QCOMPARE(rec.slopes, QList<float>{10.0f});
    }

    void requests_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("argument");
        QTest::addColumn<QStringList>("frames");
        // Targets travel in tenths of a degree as signed 16-bit values: -40 becomes -400, or FE
        // 70, and 85 becomes 850, or 03 52. The two coil frames go out before either.
        QTest::newRow("set target -40") << "hothouse_set_target_temp" << -40
                                        << QStringList{frame(kCoil1), frame(kCoil2),
                                                       frame("00 00 00 00 00 09 01 10 00 2B 00 01 02 FE 70")};
        QTest::newRow("set target 85") << "hothouse_set_target_temp" << 85
                                       << QStringList{frame(kCoil1), frame(kCoil2),
                                                      frame("00 00 00 00 00 09 01 10 00 2B 00 01 02 03 52")};
        // Setting a slope also starts the chamber, so the start frame follows it, just as in the
        // connect sequence.
        QTest::newRow("set slope 3 starts") << "hothouse_set_temp_slope" << 3
                                            << QStringList{frame("00 00 00 00 00 09 01 10 00 37 00 01 02 00 03"),
                                                           frame(kStart)};
        QTest::newRow("stop") << "hothouse_generate_start_stop_cmd" << 0
                              << QStringList{frame("00 00 00 00 00 09 01 10 00 2F 00 01 02 00 00")};
        QTest::newRow("read target") << "hothouse_read_target_temp" << -1 << QStringList{frame(kReadTarget)};
        QTest::newRow("read slope") << "hothouse_read_temp_slope" << -1 << QStringList{frame(kReadSlope)};
    }
    void requests()
    {
        QFETCH(QString, slot);
        QFETCH(int, argument);
        QFETCH(QStringList, frames);
        sim->clearRequests();
        const QByteArray name = slot.toLatin1();
        // The target slot is tested first because its argument may be negative; in the other rows
        // -1 means that the slot takes no argument.
        if (slot == "hothouse_set_target_temp")
            call(name.constData(), "int16_t", int16_t(argument));
        else if (argument >= 0)
            call(name.constData(), "uint8_t", uint8_t(argument));
        else
            call(name.constData());
        QVERIFY(sim->waitForRequests(frames.size(), 10000));
        // Waiting for the expected number of frames would miss a surplus one, so the worker must
        // come to rest before the lists are compared.
        QVERIFY(settled());
        QCOMPARE(hexList(sim->requests()), frames);
    }

    void slopeRoundTrip()
    {
        call("hothouse_set_temp_slope", "uint8_t", uint8_t(7));
        call("hothouse_read_temp_slope");
        QTRY_COMPARE_WITH_TIMEOUT(rec.slopes, QList<float>{7.0f}, 10000);
        QCOMPARE(sim->slope(), 7.0);
    }

    void setTargetReachesTheChamber()
    {
        call("hothouse_set_target_temp", "int16_t", int16_t(-40));
        // The target is written to register 0x2B but read from 0x33, so the returned -40 shows
        // that both directions use the same tenths and sign.
        call("hothouse_read_target_temp");
        QTRY_COMPARE_WITH_TIMEOUT(rec.targetTemps, QList<float>{-40.0f}, 10000);
        QCOMPARE(sim->setpoint(), -40.0);
    }

    void spoiltReplies_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("none") << int(SimModbusServer::Fault::Silent);
        QTest::newRow("short") << int(SimModbusServer::Fault::Short);
        // Modbus TCP frames carry no CRC, so this fault shows up as a damaged header.
        QTest::newRow("bad header") << int(SimModbusServer::Fault::BadCrc);
        QTest::newRow("other unit") << int(SimModbusServer::Fault::WrongAddress);
    }
    void spoiltReplies()
    {
        QFETCH(int, fault);
        sim->clearRequests();
        sim->setHolding(0x33, uint16_t(int16_t(850)));
        // One reply is spoilt, the one to the slope read. If the target read took a slope reply of
        // 10 for its own, it would report 1.0 instead of 85.0.
        sim->injectFault(SimModbusServer::Fault(fault), 1);
        call("hothouse_read_temp_slope");  // spoilt
        call("hothouse_read_target_temp"); // takes its own reply
        QTRY_COMPARE_WITH_TIMEOUT(rec.targetTemps, QList<float>{85.0f}, 10000);
        QVERIFY(rec.slopes.isEmpty());
        // Two requests and no more: a spoilt reply is dropped and not asked for again.
        QCOMPARE(hexList(sim->requests()), (QStringList{frame(kReadSlope), frame(kReadTarget)}));
    }

    void replyWaitRunsNoQueuedCall()
    {
        // The current-temperature read waits 500 ms for its reply; the slope
        // read queued meanwhile runs after it, so each reply keeps its kind.
        sim->clearRequests();
        sim->injectFault(SimModbusServer::Fault::Late, 1, 500);
        call("ask_heat_now");
        // Once the first request has arrived the worker is inside its reply wait, so the slope
        // read below is sure to be queued during it.
        QVERIFY(sim->waitForRequests(1, 10000));
        call("hothouse_read_temp_slope");
        QTRY_COMPARE_WITH_TIMEOUT(rec.slopes, QList<float>{10.0f}, 10000);
        QVERIFY(settled());
        QCOMPARE(rec.currentTemps.mid(0, 1), QList<float>{-12.5f});
        // A tick that divides by 3 adds target and slope reads in between, so just the first and
        // last requests are fixed.
        QCOMPARE(hexList(sim->requests()).first(), frame(kReadCurrent));
        QCOMPARE(hexList(sim->requests()).last(), frame(kReadSlope));
    }

    void closeLogsAndStopsThePoll()
    {
        call("closePort");
        QTRY_COMPARE_WITH_TIMEOUT(rec.labelTexts(38), (QStringList{"温箱通信连接成功", "关闭温箱线程"}), 10000);
        // Cleared after the closing line has been logged, so the count below covers the two calls
        // made on a closed port.
        sim->clearRequests();
        call("ask_heat_now");
        call("hothouse_read_temp_slope");
        QVERIFY(settled());
        QCOMPARE(sim->requestCount(), 0);
    }

    void noChamberThere()
    {
        // init has already connected a worker. It has to end, the simulator has to go and the
        // record has to be emptied before a new worker can meet an address where nothing listens.
        QVERIFY(tearDown());
        sim.reset();
        rec.clear();
        makeWorker();
        QTRY_COMPARE_WITH_TIMEOUT(rec.opens, QList<bool>{false}, 10000);
        QCOMPARE(rec.labelTexts(38), QStringList{"温箱通信连接失败"});
        // Polls against the unconnected socket end at once.
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 3; ++i)
            call("ask_heat_now");
        QVERIFY(settled());
        // Three polls share this limit, so none of them may sit through a long reply wait on a
        // dead link.
        QVERIFY(clock.elapsed() < 2500);
        QVERIFY(rec.currentTemps.isEmpty());
        call("closePort");
        QTRY_COMPARE_WITH_TIMEOUT(rec.labelTexts(38), (QStringList{"温箱通信连接失败", "关闭温箱线程"}), 10000);
    }

    // With no address set nothing is dialled: the link fails at once.
    void noAddressSet()
    {
        QVERIFY(tearDown());
        rec.clear();
        // The simulator stays up and listening, so a count of zero shows that the worker did not
        // try it.
        sim->clearRequests();
        appSettings()->remove(QLatin1String(StationSettingsKeys::HothouseLanAddress));
        QElapsedTimer clock;
        clock.start();
        makeWorker();
        QTRY_COMPARE_WITH_TIMEOUT(rec.opens, QList<bool>{false}, 10000);
        QVERIFY(clock.elapsed() < 2500); // no connect wait ran
        QCOMPARE(rec.labelTexts(38), QStringList{"温箱通信连接失败"});
        QCOMPARE(sim->requestCount(), 0);
        // initTestCase writes this setting once for the whole run, so it is put back for whatever
        // test follows.
        appSettings()->setValue(QLatin1String(StationSettingsKeys::HothouseLanAddress), address);
    }
};

QTEST_GUILESS_MAIN(TestChamberNetwork)
#include "tst_chamber_network.moc"
