// The DC supply worker against a Modbus RTU supply on a pseudo-terminal, its
// waits on a fast clock: the poll and its labels, the alive watch, the page's
// set-point request, every control code's frames, board commands and waits in
// order, the confirmation of steps (live, shielded and silent IMUs), and a
// close or teardown in the middle of a code.
#include "ChamberRig.h"
#include "CommandIds.h"
#include "DcConfirmSet.h"
#include "DcPowerClock.h"
#include "FastDcPowerClock.h"
#include "LinkState.h"
#include "SimModbusDcSupply.h"
#include "StationSettings.h"
#include "StationState.h"
#include "StationWorkerLifecycle.h"
#include "WorkerThread_DC_power.h"

#include <QLoggingCategory>
#include <QSemaphore>
#include <QtTest>
#include <memory>
#include <mutex>

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Complete frames with their CRC, compared whole by the trace. A frame with another voltage or
// checksum is listed as its hex text and so fails the comparison of steps.
const QByteArray kPoll = hex("11 03 00 00 00 02 C6 9B");
const QByteArray kOn24V = hex("11 10 00 03 00 03 06 C6 30 00 00 00 01 B8 BD");
const QByteArray kOff24V = hex("11 10 00 03 00 03 06 C6 30 00 00 00 00 79 7D");

// What the worker did, in order: the frames the supply received, the board
// commands it emitted and the waits it made. Written in the worker's thread.
struct Trace {
    // Guards items and framesSeen, which the worker's thread writes and the test's thread reads.
    std::mutex mutex;
    QStringList items;
    // How many of the supply's requests are already in items; it has to return to 0 whenever sim
    // is replaced, since a new supply starts its own list.
    int framesSeen = 0;
    // Borrowed from the fixture. It must point to the current supply before a worker can emit or
    // wait, because add() reads it.
    SimModbusServer *sim = nullptr;

    // Lock held.
    void takeFrames()
    {
        // The supply hands out its whole list, so the count carried over from the last call keeps
        // a frame from being entered twice.
        const QList<QByteArray> frames = sim->requests();
        for (; framesSeen < frames.size(); ++framesSeen) {
            const QByteArray &f = frames[framesSeen];
            items << (f == kPoll ? QStringLiteral("poll")
                      : f == kOn24V ? QStringLiteral("on")
                      : f == kOff24V ? QStringLiteral("off")
                                     : QStringLiteral("frame ") + QString::fromLatin1(f.toHex(' ')));
        }
    }
    // Frames are pulled in before the item is added, so those the supply had received by then
    // stand ahead of the command or wait that followed them.
    void add(const QString &item)
    {
        std::lock_guard<std::mutex> lock(mutex);
        takeFrames();
        items << item;
    }
    // Pulls in frames once more, since a code can end with a frame and no later item: outputX3()
    // closes with a poll after its last wait.
    QStringList all()
    {
        std::lock_guard<std::mutex> lock(mutex);
        takeFrames();
        return items;
    }
    // Outstanding frames are counted as seen before the list is emptied; otherwise they would turn
    // up in the next trace.
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        takeFrames();
        items.clear();
    }
};

// The steps of the codes as the supply's driver lists them.
QStringList outputX3(const char *onOff)
{
    QStringList s;
    for (int i = 0; i < 3; ++i)
        s << onOff << "poll" << "wait 300";
    return s << "wait 1000" << "poll";
}
// A wait follows the last stream command too, so 15 at 1000 ms make 30 items and 15 s.
QStringList streams(int count, int spacingMs)
{
    QStringList s;
    for (int i = 0; i < count; ++i)
        s << "stream" << QStringLiteral("wait %1").arg(spacingMs);
    return s;
}
// One sending and its 15 s wait per attempt. The number of attempts tells how often the worker had
// to repeat the command before its confirmation ended.
QStringList resend(int cmd, int attempts)
{
    QStringList s;
    for (int i = 0; i < attempts; ++i)
        s << QStringLiteral("times %1").arg(cmd) << "wait 15000";
    return s;
}
// Differs from the stream phase of code 101 in rhythm, not in length: 10 × 1500 ms and 15 × 1000
// ms are both 15 s.
QStringList boardOn()
{
    return outputX3("on") + streams(10, 1500);
}

// Row and IMU count from 0. The tests use a time of 1000 for a live IMU and a cleared entry for
// one that is not; the status holds the last command the IMU took up.
void setImu(int row, int imu, int32_t timeMs, int32_t status)
{
    imuStatusTable.update(row, [&](ImuStatusTable::Board &b) {
        b.imu[imu].time_ms = timeMs;
        b.imu[imu].calib_status = status;
    });
}
// The table is global and outlives a test, so IMUs left live by one would be waited for in the
// next.
void clearTable()
{
    for (int row = 0; row < ImuStatusTable::kBoards; ++row)
        imuStatusTable.update(row, [](ImuStatusTable::Board &b) { b = ImuStatusTable::Board{}; });
}
} // namespace

// The worker runs in its own thread and the tests drive it by queued calls. Two records come back:
// rec, filled in the test's thread through queued signals, and trace, written directly in the
// worker's thread so that its order is the worker's own. Supply and worker are new for each test,
// while the clock state and several globals are shared and have to be put back.
class TestDcPowerWorker : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<SimModbusDcSupply> sim;
    // One state for all the clocks the factory makes, and for the whole run. A test that replaces
    // onWait must restore it, or the next test's waits go to the wrong callback.
    std::shared_ptr<FastDcPowerClock::State> clock;
    WorkerThread_DC_power *worker = nullptr;
    WorkerSignalRecorder rec;
    InstrumentTeardownRelay page;
    Trace trace;
    // The IMUs that take up each step command as it is sent (board row, IMU).
    std::mutex followMutex;
    // Set by the test and read in the worker's thread while a command is being emitted, so
    // followMutex is held on both sides, as for followAfter and sendings.
    QList<QPair<int, int>> followers;
    // Sendings of each command an IMU lets pass before it takes it up.
    int followAfter = 1;
    // Counted per command id, so a code that sends two different commands starts from zero for the
    // second.
    QMap<int, int> sendings;

    // The blocking call queues behind everything already sent to the worker, so its return means
    // those slots have finished. Processing events then delivers the signals they queued for rec.
    // It must be called from the test's thread; a blocking call from the worker's own thread would
    // deadlock.
    bool settled()
    {
        bool done = false;
        QMetaObject::invokeMethod(worker, [&done] { done = true; }, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
        return done;
    }
    // Returns at once with the code only queued; settled() waits for its end. The call goes by
    // name, which is why uint16_t is registered under exactly that spelling.
    void code(uint16_t c)
    {
        QMetaObject::invokeMethod(worker, "rev_dc_control", Qt::QueuedConnection, Q_ARG(uint16_t, c));
    }
    void code(uint16_t c, const DcConfirmSet &set)
    {
        QMetaObject::invokeMethod(worker, "rev_dc_control", Qt::QueuedConnection, Q_ARG(uint16_t, c),
                                  Q_ARG(DcConfirmSet, set));
    }
    void makeWorker(const QString &port)
    {
        worker = createDcPowerWorker(port, 0, [this](WorkerThread_DC_power *w) {
            // rec lives in the test's thread, so these two signals arrive through its event loop
            // and cannot be read before events are processed.
            connect(w, &WorkerThread_DC_power::signal_connectIsSuccess, &rec, &WorkerSignalRecorder::onOpen);
            connect(w, &WorkerThread_DC_power::signal_log, &rec, &WorkerSignalRecorder::onLog);
            connect(
                w, &WorkerThread_DC_power::Send_CMD_LONG_SIGNAL, w,
                [this](uint16_t id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6) {
                    // The label "stream" is given when id and arguments match in full. With
                    // another argument the entry becomes "command" and the id, and the expected
                    // steps no longer match.
                    const bool streamStart = id == CommandIds::StartStream && cm1 == 3.0f && cm2 == 0.0f &&
                                             cm3 == CommandIds::StreamGuardWord1 &&
                                             cm4 == CommandIds::StreamGuardWord2 && cm5 == 100 && cm6 == 200;
                    trace.add(streamStart ? QStringLiteral("stream") : QStringLiteral("command %1").arg(id));
                },
                Qt::DirectConnection);
            connect(
                w, &WorkerThread_DC_power::Send_CMD_LONG_SIGNAL_times, w,
                [this](uint16_t id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6) {
                    // Step commands carry no arguments; a nonzero one changes the entry's text and
                    // fails the comparison.
                    const bool bare = cm1 == 0 && cm2 == 0 && cm3 == 0 && cm4 == 0 && cm5 == 0 && cm6 == 0;
                    trace.add(QStringLiteral("times %1%2").arg(id).arg(bare ? "" : " with arguments"));
                    std::lock_guard<std::mutex> lock(followMutex);
                    // With followAfter 2 the first sending counts 1 and is passed over, and the
                    // second counts 2 and is taken up. Later sendings are taken up as well.
                    if (++sendings[id] < followAfter)
                        return;
                    // This happens during the emission, before the worker's wait that follows the
                    // sending, so the new status is there when the worker looks.
                    for (const auto &f : followers)
                        setImu(f.first, f.second, 1000, id);
                },
                Qt::DirectConnection);
        });
    }
    // Returns whether the worker ended within 10 s. Events posted to this thread meanwhile are
    // then delivered, so they do not run into the next test.
    bool tearDown()
    {
        const bool ended = StationWorkerLifecycle::tearDownAndWait(
            &page, &InstrumentTeardownRelay::deleteObjAndNewNext_Worker_dc_power, worker, 10000);
        QCoreApplication::sendPostedEvents();
        return ended;
    }

private slots:
    void initTestCase()
    {
        // The codes write a debug line per IMU (hundreds a code); the tests
        // read the frames, commands and waits instead.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        // Queued calls by name look argument types up by their text, so these aliases need
        // registering before the first code is sent.
        qRegisterMetaType<uint16_t>("uint16_t");
        qRegisterMetaType<uint8_t>("uint8_t");
        // Polls only when a test asks for one.
        WorkerThread_DC_power::setPollIntervalMs(3600 * 1000);
        clock = std::make_shared<FastDcPowerClock::State>();
        // Runs in the worker's thread, at the moment of the wait, so waits fall into the same
        // order as the direct signal entries.
        clock->onWait = [this](uint32_t ms, int) { trace.add(QStringLiteral("wait %1").arg(ms)); };
        DcPowerClock::setDefaultFactory([this] { return std::make_unique<FastDcPowerClock>(clock); });
        // These scales turn 24 V into the 0xC630 of kOn24V and kOff24V; with others no frame would
        // be recognised as "on" or "off".
        setDcSupplyFullScale({31.0f, 31.0f, 34.0f, 34.0f});
    }

    // The factory captures this fixture and must not stay installed after it.
    void cleanupTestCase() { DcPowerClock::setDefaultFactory(nullptr); }

    void init()
    {
        // Deliver leftovers first, then clear: the other way round, signals of the previous worker
        // could land in the emptied recorder.
        QCoreApplication::sendPostedEvents();
        rec.clear();
        clearTable();
        {
            std::lock_guard<std::mutex> lock(followMutex);
            followers.clear();
            sendings.clear();
            followAfter = 1;
        }
        // The output switch works from this global set-point frame, so it is rebuilt at 24 V and 0
        // A before each test, undoing the output byte an earlier one left.
        DcSetpointFrame f;
        buildDcSetpointFrame(24.0f, 0.0f, dcSupplyFullScale(), f.bytes);
        dcSetpointFrame.write(f);
        sim = std::make_unique<SimModbusDcSupply>();
        QVERIFY(sim->startRtu());
        // The trace is pointed at the new supply and emptied before the worker exists, because the
        // worker's first wait or command would already use it.
        trace.sim = sim.get();
        trace.framesSeen = 0;
        trace.items.clear();
        makeWorker(sim->portName());
        // Exactly one successful open is expected, and the test body starts with the port open.
        QTRY_COMPARE_WITH_TIMEOUT(rec.opens, QList<bool>{true}, 10000);
    }

    // The worker ends before the supply is destroyed, since its callbacks read the supply through
    // trace. The busy flag is global and one test sets it on purpose; left nonzero, it would make
    // the next worker drop its requests.
    void cleanup()
    {
        if (worker)
            QVERIFY(tearDown());
        sim.reset();
        dcModbusBusy = 0;
    }

    void pollLabelsVoltageAndCurrent_data()
    {
        QTest::addColumn<int>("voltageRaw");
        QTest::addColumn<int>("currentRaw");
        QTest::addColumn<QString>("voltage");
        QTest::addColumn<QString>("current");
        QTest::newRow("full scale") << 0xFFFF << 0 << "34.0000" << "0.0000";
        QTest::newRow("half scale") << 0x8000 << 0x8000 << "17.0003" << "17.0003";
        QTest::newRow("nothing") << 0 << 0 << "0.0000" << "0.0000";
    }
    void pollLabelsVoltageAndCurrent()
    {
        QFETCH(int, voltageRaw);
        QFETCH(int, currentRaw);
        QFETCH(QString, voltage);
        QFETCH(QString, current);
        sim->pinMeasured(uint16_t(voltageRaw), uint16_t(currentRaw));
        QMetaObject::invokeMethod(worker, "query_voltage", Qt::QueuedConnection);
        // Label 78 is the current and 77 the voltage. Waiting for the current and then reading the
        // voltage without a wait relies on the voltage being delivered no later.
        QTRY_COMPARE_WITH_TIMEOUT(rec.labelTexts(78), QStringList{current}, 10000);
        QCOMPARE(rec.labelTexts(77), QStringList{voltage});
        QCOMPARE(trace.all(), QStringList{"poll"});
        QCOMPARE(QString::number(double(dcLastVoltage.load()), 'f', 4), voltage);
    }

    // The clock is moved by hand, so the limits are tested without real waiting. The alive mark
    // comes again after more than 2 s: at exactly 2 s there is none, at 3 s there is. The silent
    // mark has no such limit and comes with both polls after the 11 s jump.
    void aliveAtMostEveryTwoSecondsAndSilentAfterTen()
    {
        sim->pinMeasured(0x8000, 0);
        auto poll = [this] {
            QMetaObject::invokeMethod(worker, "query_voltage", Qt::QueuedConnection);
            return settled();
        };
        QVERIFY(poll());
        QVERIFY(rec.labelTexts(37).isEmpty()); // alive since the open, 0 s ago
        clock->advance(3000);
        QVERIFY(poll());
        // A second poll at the same clock time must not add another alive mark.
        QVERIFY(poll());
        QCOMPARE(rec.labelTexts(37), QStringList{"dcpower_1_1"});
        clock->advance(2000);
        QVERIFY(poll());
        QCOMPARE(rec.labelTexts(37), QStringList{"dcpower_1_1"});
        clock->advance(1000);
        QVERIFY(poll());
        QCOMPARE(rec.labelTexts(37), (QStringList{"dcpower_1_1", "dcpower_1_1"}));
        // Silent for more than 10 s: every poll says so.
        sim->injectFault(SimModbusServer::Fault::Silent, 100);
        clock->advance(11000);
        QVERIFY(poll());
        QVERIFY(poll());
        QCOMPARE(rec.labelTexts(37), (QStringList{"dcpower_1_1", "dcpower_1_1", "dcpower_0_0", "dcpower_0_0"}));
    }

    void spoiltPollRepliesAreIgnored_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("none") << int(SimModbusServer::Fault::Silent);
        QTest::newRow("7 bytes") << int(SimModbusServer::Fault::Short);
        QTest::newRow("bad CRC") << int(SimModbusServer::Fault::BadCrc);
        QTest::newRow("other slave") << int(SimModbusServer::Fault::WrongAddress);
        QTest::newRow("late") << int(SimModbusServer::Fault::Late);
    }
    void spoiltPollRepliesAreIgnored()
    {
        QFETCH(int, fault);
        // The spoilt reply would read 34.0000 and the next one 17.0003. The single 17.0003 at the
        // end therefore also shows that a late answer was not taken for the second poll's.
        sim->pinMeasured(0xFFFF, 0x8000);
        sim->injectFault(SimModbusServer::Fault(fault), 1, 850);
        QMetaObject::invokeMethod(worker, "query_voltage", Qt::QueuedConnection);
        QVERIFY(sim->waitForRequests(1, 10000));
        QVERIFY(settled());
        QVERIFY(rec.labelTexts(77).isEmpty());
        // The next poll takes its own reply.
        sim->pinMeasured(0x8000, 0);
        QMetaObject::invokeMethod(worker, "query_voltage", Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(rec.labelTexts(77), QStringList{"17.0003"}, 10000);
    }

    void receivesWhatThePortHolds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("result");
        // Three results are told apart: -138 when nothing came, 0 when the bytes make no reply, 1
        // for a reply that was taken and labelled.
        QTest::newRow("nothing") << QByteArray() << -138;
        QTest::newRow("6 bytes") << hex("11 03 04 FF FF 00") << 0;
        QTest::newRow("a whole reply") << hex("11 03 04 FF FF 00 00 EB D6") << 1;
    }
    void receivesWhatThePortHolds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, result);
        if (!bytes.isEmpty())
            sim->sendRaw(bytes);
        // A value that no row expects, so a call that leaves rc alone cannot pass.
        int rc = 99;
        // The call has to block because a queued one has no return value. The labels still travel
        // by queued signal, hence the event processing before they are read.
        QVERIFY(QMetaObject::invokeMethod(worker, "recv_modbus", Qt::BlockingQueuedConnection, Q_RETURN_ARG(int, rc),
                                          Q_ARG(uint, 300u)));
        QCOMPARE(rc, result);
        QCoreApplication::processEvents();
        QCOMPARE(rec.labelTexts(77), result == 1 ? QStringList{"34.0000"} : QStringList{});
    }

    void pageSetpointRequest()
    {
        // The page's request goes out with its CRC and leaves the link idle.
        const QByteArray frame = hex("11 10 00 03 00 03 06 C6 30 00 00 00 01");
        QMetaObject::invokeMethod(worker, "send_modbus_mutex", Qt::QueuedConnection, Q_ARG(QByteArray, frame),
                                  Q_ARG(int, 0));
        QVERIFY(sim->waitForRequests(1, 10000));
        QVERIFY(settled());
        // The page passes 13 bytes and the supply receives 15: the worker adds the checksum.
        // 0xC630 is the 50736 checked next.
        QCOMPARE(sim->requests().first().toHex(' '), kOn24V.toHex(' '));
        QCOMPARE(sim->setVoltageRaw(), uint16_t(50736));
        QVERIFY(sim->outputOn());
        QCOMPARE(dcModbusBusy.load(), uint8_t(0));
    }

    void requestDroppedWhileOneIsInFlight()
    {
        // A nonzero flag marks the link as taken. The poll is then dropped, not put off: once
        // settled() returns, the count of 0 is final.
        dcModbusBusy = 100;
        QMetaObject::invokeMethod(worker, "query_voltage", Qt::QueuedConnection);
        QVERIFY(settled());
        QCOMPARE(sim->requestCount(), 0);
    }

    void outputSwitch()
    {
        QMetaObject::invokeMethod(worker, "dc_power_on_off_ctrl", Qt::QueuedConnection, Q_ARG(uint8_t, 1));
        QVERIFY(settled());
        QCOMPARE(trace.all(), (QStringList{"on", "poll"}));
        QVERIFY(sim->outputOn());
        // Byte 12 is the last of the 13 and holds the output state, so the switch is also kept in
        // the shared frame.
        QCOMPARE(dcSetpointFrame.read().bytes[12], uint8_t(1));
        // The supply measures what it was set to (24 V within its steps).
        QTRY_COMPARE_WITH_TIMEOUT(rec.labelTexts(77).size(), 1, 10000);
        // Cutting 50736.77 to 50736 loses about 0.0004 V, and a step of the measured scale is
        // about 0.0005 V, so 0.01 leaves ample room.
        QVERIFY(qAbs(rec.labelTexts(77).first().toDouble() - 24.0) < 0.01);
    }

    void codes_data()
    {
        // The outputOn column is the supply's state after the last step. 56003 switches off, on
        // and off again and so ends off; 65530 switches off and then on and ends on.
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("outputOn");
        QTest::newRow("101 power on") << 101 << outputX3("on") + streams(15, 1000) << true;
        QTest::newRow("102 power off") << 102 << outputX3("off") << false;
        QTest::newRow("103 calibration preparation") << 103 << resend(56000, 1) << false;
        QTest::newRow("104 retest preparation") << 104 << resend(58000, 1) << false;
        QTest::newRow("56001 calibration start")
            << 56001 << outputX3("on") + streams(15, 1000) + resend(56001, 1) << true;
        QTest::newRow("56003 calibration stop")
            << 56003
            << resend(56003, 1) + QStringList{"wait 1000", "wait 1000"} + outputX3("off") + boardOn() +
                   resend(58000, 1) + outputX3("off")
            << false;
        QTest::newRow("58001 retest start") << 58001 << boardOn() + resend(58001, 1) << true;
        QTest::newRow("58003 retest stop") << 58003 << resend(58003, 1) << false;
        QTest::newRow("65530 end at 25") << 65530 << outputX3("off") + boardOn() << true;
        QTest::newRow("another code") << 999 << QStringList{} << false;
    }
    void codes()
    {
        QFETCH(int, code);
        QFETCH(QStringList, steps);
        QFETCH(bool, outputOn);
        {
            std::lock_guard<std::mutex> lock(followMutex);
            // Two IMUs, at opposite corners of their boards, are live with status 0 and take a
            // command up at its first sending. That is why the resend() steps of these codes have
            // one attempt.
            followers = {{0, 0}, {3, 15}};
        }
        setImu(0, 0, 1000, 0);
        setImu(3, 15, 1000, 0);
        // The fetched local named code hides the method, so the call needs this->.
        this->code(uint16_t(code));
        QVERIFY(settled());
        QCOMPARE(trace.all(), steps);
        QCOMPARE(sim->outputOn(), outputOn);
    }

    // A command is sent at most three times. Rows that leave the IMU out of the set end after one
    // attempt although it does not respond, because the remaining IMU follows at once.
    void confirmation_data()
    {
        QTest::addColumn<int>("after");        // sendings before the IMU takes the command up; 0 never
        QTest::addColumn<bool>("shielded");    // the IMU is left out of the set
        QTest::addColumn<bool>("boardSilent"); // its board is not alive
        QTest::addColumn<int>("attempts");
        QTest::newRow("takes it up at once") << 1 << false << false << 1;
        QTest::newRow("after the second sending") << 2 << false << false << 2;
        QTest::newRow("never") << 0 << false << false << 3;
        QTest::newRow("never, shielded") << 0 << true << false << 1;
        QTest::newRow("never, board not alive") << 0 << false << true << 1;
    }
    void confirmation()
    {
        QFETCH(int, after);
        QFETCH(bool, shielded);
        QFETCH(bool, boardSilent);
        QFETCH(int, attempts);
        {
            std::lock_guard<std::mutex> lock(followMutex);
            // IMU 0 of board 0 takes part in each row, so the confirmation has someone to wait
            // for. With after at 0, it follows the first sending and the IMU under test stays at
            // status 0.
            followers = {{0, 0}};
            if (after > 0)
                followers << qMakePair(2, 4);
            followAfter = after > 0 ? after : 1;
        }
        setImu(0, 0, 1000, 0);
        setImu(2, 4, 1000, 0); // board 3, IMU 5
        std::array<bool, 16> alive{};
        alive.fill(true);
        alive[2] = !boardSilent;
        std::array<std::array<bool, 16>, 16> shield{};
        shield[2][4] = shielded;
        // The warning belongs to the row that runs out of attempts. It counts from 1, so row 2 and
        // IMU 4 appear as 3 and 5. An ignored message that does not come fails the test, so its
        // absence is noticed too.
        if (after == 0 && !shielded && !boardSilent)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("58003.*3.*底板3 IMU5\\(0\\)"));
        code(58003, DcConfirmSet::of(alive, shield));
        QVERIFY(settled());
        QCOMPARE(trace.all(), resend(58003, attempts));
    }

    // init() has cleared the table, so there is no IMU to confirm: the command still goes out
    // once, with its full wait, and is not repeated.
    void noLiveImuEndsAfterOneAttempt()
    {
        code(103);
        QVERIFY(settled());
        QCOMPARE(trace.all(), resend(56000, 1));
    }

    void closeDuringACodeEndsIt()
    {
        // A close (the page stops the worker, then queues closePort) during
        // the fifth wait of 56003: that code and the one queued behind it end.
        int seen = 0;
        WorkerThread_DC_power *w = worker;
        // seen is a local held by reference, so this callback must be replaced before the function
        // returns.
        clock->onWait = [this, &seen, w](uint32_t ms, int) {
            trace.add(QStringLiteral("wait %1").arg(ms));
            if (++seen == 5)
                w->requestStop();
        };
        code(56003);
        code(101);
        QMetaObject::invokeMethod(worker, "closePort", Qt::QueuedConnection);
        QVERIFY(settled());
        clock->onWait = [this](uint32_t ms, int) { trace.add(QStringLiteral("wait %1").arg(ms)); };
        const QStringList steps = trace.all();
        // The waits are 15000, 1000, 1000, 300 and 300. The fifth closes the second "off" round:
        // four items up to the third wait and two rounds of three make 10. Code 101, queued
        // behind, adds none.
        QCOMPARE(steps, (resend(56003, 1) + QStringList{"wait 1000", "wait 1000"} + outputX3("off")).mid(0, 10));
        // Taken after the close, so the code and the poll that follow are shown to send nothing.
        const int frames = sim->requestCount();
        code(65530);
        QMetaObject::invokeMethod(worker, "query_voltage", Qt::QueuedConnection);
        QVERIFY(settled());
        QCOMPARE(sim->requestCount(), frames);
    }

    void teardownDuringACodeEndsIt()
    {
        // The two semaphores hold the worker inside the 15 s wait while the test starts the
        // teardown, so it always falls in mid-code. The worker's hold is bounded at 10 s in case
        // the test gives up first.
        QSemaphore reached, proceed;
        clock->onWait = [&](uint32_t ms, int) {
            trace.add(QStringLiteral("wait %1").arg(ms));
            if (ms == 15000) {
                reached.release();
                proceed.tryAcquire(1, 10000);
            }
        };
        code(56001);
        code(56003);
        QVERIFY(reached.tryAcquire(1, 10000));
        // Taken before the teardown, as the worker cannot be asked for its thread afterwards; the
        // guarded pointer turns null if the thread object is deleted.
        QPointer<QThread> thread = worker->thread();
        // The form that does not wait is needed here: the worker is still held and goes on after
        // proceed.release(), so waiting for its end comes after that.
        StationWorkerLifecycle::tearDown(&page, &InstrumentTeardownRelay::deleteObjAndNewNext_Worker_dc_power, worker);
        proceed.release();
        QVERIFY(StationWorkerLifecycle::waitFinished(thread, 10000));
        clock->onWait = [this](uint32_t ms, int) { trace.add(QStringLiteral("wait %1").arg(ms)); };
        // The first code stops after its 15 s wait, and the queued 56003 leaves no entry.
        QCOMPARE(trace.all(), outputX3("on") + streams(15, 1000) + resend(56001, 1).mid(0, 2));
    }

    // The fast clock is left out here. The stop comes after 100 ms and wait() must report it with
    // false; the 5 s bound tolerates a slow machine but stays well below the 15 s asked for. A
    // wait that runs its full time returns true, and it accepts an empty stop check.
    void realClockSeesAStopWithinItsSlice()
    {
        RealTimeDcPowerClock real;
        std::atomic<bool> stop{false};
        QElapsedTimer t;
        t.start();
        std::thread stopper([&] {
            QThread::msleep(100);
            stop = true;
        });
        QVERIFY(!real.wait(15000, [&] { return stop.load(); }));
        stopper.join();
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(real.wait(20, nullptr));
    }
};

// An application object without a GUI is needed, because the recorder's queued signals and the
// timed comparisons depend on an event loop.
QTEST_GUILESS_MAIN(TestDcPowerWorker)
#include "tst_dcpower_worker.moc"
