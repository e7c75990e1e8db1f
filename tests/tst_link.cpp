// The device link against the simulated module on a pseudo-terminal: opening,
// automatic baud detection, the decoded stream, faulty frames on the line,
// recording, the repeated senders and a port closed in the middle of a wait.
#include "LinkRig.h"
#include "LinkState.h"
#include "LogLabel.h"
#include "SimModule.h"
#include "WorkerThread.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

struct LinkUnderTest : LinkRig {
    std::unique_ptr<ThreadSpy> opened, received, written, version;

    LinkUnderTest(const QString &port, uint32_t baud) : LinkRig(port, baud)
    {
        opened.reset(new ThreadSpy(worker, &WorkerThread::signal_connectIsSuccess));
        received.reset(new ThreadSpy(worker, &WorkerThread::signal_sendSerialPortData));
        written.reset(new ThreadSpy(worker, &WorkerThread::signal_sendWriteToSerialPortData));
        version.reset(new ThreadSpy(worker, &WorkerThread::signal_sendVersionValue));
        start();
    }
    QByteArray bytesReceived() const
    {
        QByteArray all;
        for (const auto &a : *received)
            all += a.at(0).toByteArray();
        return all;
    }
};

QByteArray pattern(int size)
{
    return lcgPattern(size, 12345);
}

} // namespace

class TestLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerLinkMetaTypes(); }

    void fixedRateOpenAndStream()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        SimIdentity id;
        id.softwareVersion = 777;
        id.sn0 = 10;
        sim.setIdentity(id);
        LinkUnderTest link(sim.portName(), 115200);
        QTRY_COMPARE(link.opened->size(), 1);
        QCOMPARE(link.opened->at(0).at(0).toBool(), true);
        // Ten identity requests, each answered.
        QVERIFY(sim.waitForCommand(1, 3000, 10));
        QTRY_COMPARE(link.version->size(), 10);
        QCOMPARE(link.version->at(0).at(0).toUInt(), 777u);
        QCOMPARE(link.version->at(0).at(2).toUInt(), 10u);

        SimAhrsSample s;
        s.pitch = 1.25f;
        s.roll = -2.5f;
        s.yaw = 359.0f;
        s.acc[0] = 0.01f;
        s.acc[2] = -1.0f;
        s.gyro[1] = 0.5f;
        s.temp = 36.6f;
        sim.setAhrs(s);
        ThreadSpy ahrs(link.worker, &WorkerThread::signal_sendAHRSValue);
        link.run([w = link.worker] { w->Send_CMD_LONG(3, 1.0f, 0, 0, 0, 0, 0); });
        QTRY_VERIFY(ahrs.size() >= 20);
        const AhrsSample a = ahrs.at(0).at(0).value<AhrsSample>();
        QCOMPARE(a.ax, 0.01f);
        QCOMPARE(a.az, -1.0f);
        QCOMPARE(a.gy, 0.5f);
        QCOMPARE(a.roll, -2.5f);
        QCOMPARE(a.pitch, 1.25f);
        QCOMPARE(a.yaw, 359.0f);
        QCOMPARE(a.temp, 36.6f);
    }

    void autoBaud_data()
    {
        QTest::addColumn<uint>("rate");
        QTest::newRow("115200") << 115200u;
        QTest::newRow("460800") << 460800u;
        QTest::newRow("256000") << 256000u;
    }
    void autoBaud()
    {
        QFETCH(uint, rate);
        SimModule sim{rate};
        QVERIFY(sim.start());
        LinkUnderTest link(sim.portName(), 0);
        const QString digits = QString::number(rate);
        QTRY_VERIFY_WITH_TIMEOUT(link.logsWith(LogLabel::BaudDetected).size() >= 2, 20000);
        const QStringList detected = link.logsWith(LogLabel::BaudDetected);
        QCOMPARE(detected.at(0), digits);
        QCOMPARE(detected.at(1), digits); // reported again on the next tick
        const QStringList status = link.logsWith(LogLabel::BaudStatus);
        QCOMPARE(status.first(), QStringLiteral("查询波特率115200"));
        QVERIFY(status.contains(QStringLiteral("已检测到波特率") + digits));
        if (rate != 115200)
            QVERIFY(status.contains(QStringLiteral("查询波特率") + digits));
        QCOMPARE(sim.hostBaud(), rate);
        QCOMPARE(int(autoBaudActive), 0);
    }

    void openFailures()
    {
        {
            LinkUnderTest link(QStringLiteral("/dev/does-not-exist-tty"), 115200);
            QTRY_COMPARE(link.opened->size(), 1);
            QCOMPARE(link.opened->at(0).at(0).toBool(), false);
            // The ten identity requests are still passed on, and written nowhere.
            QTRY_COMPARE(link.written->size(), 10);
        }
        {
            LinkUnderTest link(QString(), 115200);
            QTest::qWait(400);
            QCOMPARE(link.opened->size(), 0);
            QCOMPARE(link.written->size(), 0);
        }
    }

    void faultyFramesOnTheLine()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        LinkUnderTest link(sim.portName(), 115200);
        QTRY_COMPARE(link.version->size(), 10);
        ThreadSpy ahrs(link.worker, &WorkerThread::signal_sendAHRSValue);
        SimAhrsSample s;
        s.temp = 25.0f;
        const QByteArray good = SimModule::ahrsPayload(s, false);
        const uint32_t badBefore = badFrameCount;
        sim.injectTornFrame(2, good, 20); // swallows the start of what follows
        sim.injectRaw(QByteArray(60, '\0'));
        sim.injectCorruptFrame(2, good);
        sim.injectZeroLength(2);
        sim.sendFrame(2, good);
        QTRY_COMPARE(ahrs.size(), 1);
        QCOMPARE(ahrs.at(0).at(0).value<AhrsSample>().temp, 25.0f);
        QTRY_COMPARE(badFrameCount - badBefore, 3u);
    }

    void recordingKeepsExactBytes()
    {
        QTemporaryDir dir;
        SimModule sim{921600};
        QVERIFY(sim.start());
        LinkUnderTest link(sim.portName(), 921600);
        QTRY_COMPARE(link.version->size(), 10);
        const QString path = dir.filePath(QStringLiteral("SN_test.dat"));
        {
            QFile f(path); // an existing recording grows
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("HEAD");
        }
        recordingActive = 1;
        link.run([w = link.worker, path] { w->do_file_recording(path, 1, 0, 0); });
        QTest::qWait(100);
        link.received->clear();
        const QByteArray block = pattern(1 << 20);
        sim.injectRaw(block);
        QTRY_COMPARE_WITH_TIMEOUT(link.bytesReceived().size(), block.size(), 20000);
        link.run([w = link.worker, path] { w->do_file_recording(path, 0, 0, 0); });
        recordingActive = 0;
        QTRY_COMPARE(QFileInfo(path).size(), qint64(block.size() + 4));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("HEAD") + block);
    }

    void recordingWindow()
    {
        QTemporaryDir dir;
        SimModule sim{115200};
        QVERIFY(sim.start());
        LinkUnderTest link(sim.portName(), 115200);
        QTRY_COMPARE(link.version->size(), 10);
        sim.setStreamRate(200);
        sim.startStream(SimStream::Ahrs);
        const QString path = dir.filePath(QStringLiteral("window.dat"));
        recordingActive = 1;
        QElapsedTimer clock;
        clock.start();
        link.run([w = link.worker, path] { w->do_file_recording(path, 1, 1, 2); });
        QTRY_VERIFY_WITH_TIMEOUT(link.logsWith(LogLabel::RecordEnded) == QStringList{"1"}, 6000);
        QVERIFY(clock.elapsed() >= 2000);
        QCOMPARE(int(recordingActive), 0);
        link.run([w = link.worker, path] { w->do_file_recording(path, 0, 0, 0); });
        QTest::qWait(200);
        const qint64 size = QFileInfo(path).size();
        // The window is counted in whole seconds of the clock, so a delay of one
        // second ends at the next whole second; then two seconds of 54-byte
        // frames at 200/s are recorded, not all the stream sent meanwhile.
        QVERIFY2(size > 54 * 200 * 17 / 10 && size < 54 * 200 * 23 / 10, qPrintable(QString::number(size)));
    }

    void recordFileThatCannotOpen()
    {
        LinkUnderTest link(QString(), 115200);
        recordingActive = 1;
        link.run([w = link.worker] { w->do_file_recording(QStringLiteral("/no/such/dir/x.dat"), 1, 0, 0); });
        QTRY_COMPARE(link.logsWith(LogLabel::RecordEnded), QStringList{"1"});
        QCOMPARE(link.logsWith(LogLabel::RecordFailed).size(), 1);
        QVERIFY(link.logsWith(LogLabel::RecordFailed).at(0).contains("/no/such/dir/x.dat"));
        QCOMPARE(int(recordingActive), 0);
    }

    void repeatedStationCommand_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<bool>("moduleAcks");
        QTest::addColumn<bool>("staleAckInTable");
        QTest::addColumn<int>("sends");
        QTest::newRow("51000 acknowledged") << 51000 << true << false << 1;
        QTest::newRow("52000 acknowledged") << 52000 << true << false << 1;
        // An acknowledgement left from an earlier run does not stop a new one.
        QTest::newRow("51000 stale ack") << 51000 << false << true << 10;
        QTest::newRow("other id") << 7 << true << false << 10;
    }
    void repeatedStationCommand()
    {
        QFETCH(int, cmd);
        QFETCH(bool, moduleAcks);
        QFETCH(bool, staleAckInTable);
        QFETCH(int, sends);
        imuStatusTable.update(0, [&](ImuStatusTable::Board &b) {
            for (auto &r : b.imu)
                r.calib_status = staleAckInTable ? cmd : 0;
        });
        SimModule sim{115200};
        sim.setAckStationCommands(moduleAcks);
        QVERIFY(sim.start());
        LinkUnderTest link(sim.portName(), 115200);
        QTRY_COMPARE(link.version->size(), 10);
        QElapsedTimer clock;
        clock.start();
        link.run([w = link.worker, cmd] { w->Send_CMD_LONG_times(uint16_t(cmd), 1, 0, 0, 0, 0, 0); });
        QVERIFY(sim.waitForCommand(uint16_t(cmd), 8000, sends));
        QTest::qWait(sends == 1 ? 1200 : 700);
        QCOMPARE(sim.commandCount(uint16_t(cmd)), sends);
        if (sends == 10)
            QVERIFY(clock.elapsed() >= 4400); // 500 ms apart
        const auto cmds = sim.commands();
        QCOMPARE(cmds.last().cm1, 1.0f);
    }

    void repeatedText()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        LinkUnderTest link(sim.portName(), 115200);
        QTRY_COMPARE(link.version->size(), 10);
        const int before = link.written->size();
        // The text's Latin-1 bytes go out unchanged: a command frame written as
        // text reaches the module as that command.
        const QByteArray bytes = SimModule::buildHostCommand(777, 2.0f);
        const QString text = QString::fromLatin1(bytes.constData(), bytes.size());
        link.run([w = link.worker, text] { w->Send_QString_times(text); });
        QVERIFY(sim.waitForCommand(777, 5000, 3));
        const auto cmds = sim.commands();
        QVector<qint64> at;
        for (const auto &c : cmds)
            if (c.id == 777)
                at << c.timeMs;
        QCOMPARE(at.size(), 3);
        QVERIFY(at[2] - at[0] >= 1800);
        QCOMPARE(link.written->size(), before); // not passed to the raw monitor
    }

    // While the receiving thread is busy, a newer live value replaces an older
    // one not yet delivered: a flood leaves a few values in its queue, the
    // last one the stream's last. Raw bytes and log lines all arrive.
    void liveValuesCoalesceWhenBehind()
    {
        SimModule sim{921600};
        QVERIFY(sim.start());
        LinkUnderTest link(sim.portName(), 921600);
        QTRY_COMPARE(link.version->size(), 10);
        link.sync();
        ThreadSpy ahrs(link.worker, &WorkerThread::signal_sendAHRSValue);
        const int identityLines = link.logsWith(LogLabel::IdentityLine).size();
        link.received->clear();
        QByteArray flood;
        constexpr int kFrames = 4000;
        for (int i = 1; i <= kFrames; ++i) {
            SimAhrsSample a;
            a.temp = float(i);
            flood += SimModule::buildFrame(2, SimModule::ahrsPayload(a, false));
            if (i % 100 == 0) {
                SimIdentity id;
                id.softwareVersion = uint32_t(i);
                flood += SimModule::buildFrame(255, SimModule::identityPayload(id));
            }
        }
        sim.injectRaw(flood);
        // This thread handles nothing while the link reads and decodes it all.
        QThread::msleep(1500);
        link.sync();
        QTRY_COMPARE_WITH_TIMEOUT(link.bytesReceived().size(), flood.size(), 5000);
        QTRY_VERIFY(!ahrs.isEmpty() && ahrs.last().at(0).value<AhrsSample>().temp == float(kFrames));
        // What was on its way, and the newest.
        QVERIFY2(ahrs.size() <= LiveFlow::kMaxOnItsWay + 1, qPrintable(QString::number(ahrs.size())));
        QCOMPARE(link.bytesReceived(), flood);
        QCOMPARE(link.logsWith(LogLabel::IdentityLine).size() - identityLines, kFrames / 100);
        QCOMPARE(link.version->size(), 10 + kFrames / 100);
        QCOMPARE(link.version->last().at(0).toUInt(), uint32_t(kFrames));
    }

    // A close in the middle of a repeated send ends the sender: nothing more
    // goes out, not even to the raw monitor.
    void closedDuringAWait()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        LinkUnderTest link(sim.portName(), 115200);
        QTRY_COMPARE(link.version->size(), 10);
        link.run([w = link.worker] { w->Send_CMD_LONG_times(9, 0, 0, 0, 0, 0, 0); });
        QVERIFY(sim.waitForCommand(9, 3000, 2));
        link.run([w = link.worker] { w->closePort(); }); // runs inside the sender's wait
        link.sync();
        const int reached = sim.commandCount(9);
        const int written = link.written->size();
        QTest::qWait(1500); // three more sends were due
        link.sync();
        QCOMPARE(link.written->size(), written);
        QCOMPARE(sim.commandCount(9), reached);
        QVERIFY(reached < 10);
        QVERIFY(!link.worker->portIsOpen());
    }

    // The worker torn down (as the next connect or the window's close does it)
    // while a sequence waits for a reply that never comes: the sequence ends at
    // once, no frame follows the teardown and the thread finishes.
    void teardownDuringAWait_data()
    {
        QTest::addColumn<int>("sequence");
        QTest::addColumn<int>("cmd");
        QTest::newRow("one-entry read") << 0 << 6;
        QTest::newRow("one-entry set") << 1 << 14;
        QTest::newRow("repeated long command") << 2 << 9;
        QTest::newRow("table write") << 3 << 30004;
    }
    void teardownDuringAWait()
    {
        QFETCH(int, sequence);
        QFETCH(int, cmd);
        SimModule sim{115200};
        QVERIFY(sim.start());
        // The module never answers the command of the sequence.
        sim.setCommandHandler([cmd](const HostCommand &c, SimModule &) { return c.isLong && c.id == cmd; });
        WorkerThread *worker = createWorkerThread(sim.portName(), 115200);
        QPointer<QThread> thread = worker->thread();
        ThreadSpy opened(worker, &WorkerThread::signal_connectIsSuccess);
        thread->start();
        QVERIFY(opened.wait(5000));
        QVERIFY(sim.waitForCommand(1, 3000, 10));
        QList<float> table;
        for (int i = 0; i < 127; ++i)
            table << float(i);
        QMetaObject::invokeMethod(
            worker,
            [worker, sequence, table] {
                switch (sequence) {
                case 0: worker->read_normal_param_one_param(3); break;
                case 1: worker->set_normal_param_one_param(1.0f, 3); break;
                case 2: worker->Send_CMD_LONG_times(9, 0, 0, 0, 0, 0, 0); break;
                default: worker->set_user_param(table); break;
                }
            },
            Qt::QueuedConnection);
        QVERIFY(sim.waitForCommand(uint16_t(cmd), 5000, 2));
        emit worker->deleteObjAndNewNext();
        const int atTeardown = sim.commandCount(uint16_t(cmd));
        // Well before the sequence's own time limit would end it (5 s per
        // entry and more).
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 4000);
        QTest::qWait(300);
        // At most the frame that was already on its way.
        QVERIFY2(sim.commandCount(uint16_t(cmd)) <= atTeardown + 1,
                 qPrintable(QStringLiteral("%1 frames after the teardown").arg(sim.commandCount(uint16_t(cmd)) - atTeardown)));
    }

    // The other end of the line goes away in the middle of a recording: every
    // byte received is in the file, the recording and the link are closed and
    // the worker says why.
    void vanishedPortEndsLinkAndRecording()
    {
        QTemporaryDir dir;
        auto sim = std::make_unique<SimModule>(921600);
        QVERIFY(sim->start());
        LinkUnderTest link(sim->portName(), 921600);
        QTRY_COMPARE(link.version->size(), 10);
        const QString path = dir.filePath(QStringLiteral("lost.dat"));
        recordingActive = 1;
        link.run([w = link.worker, path] { w->do_file_recording(path, 1, 0, 0); });
        link.sync();
        link.received->clear();
        const QByteArray block = pattern(200000);
        sim->injectRaw(block);
        QVERIFY(sim->waitForFlush(10000));
        QTRY_COMPARE_WITH_TIMEOUT(link.bytesReceived().size(), block.size(), 10000);
        const uint32_t errorsBefore = linkErrorCount;
        sim.reset(); // hang-up
        QTRY_COMPARE_WITH_TIMEOUT(link.logsWith(LogLabel::PortLost).size(), 1, 5000);
        QVERIFY(link.logsWith(LogLabel::PortLost).at(0).contains(link.worker->portName()));
        QCOMPARE(link.logsWith(LogLabel::RecordEnded), QStringList{"1"});
        QCOMPARE(int(recordingActive), 0);
        QVERIFY(!link.worker->portIsOpen());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), block);
        // Nothing is written to the dead line any more.
        link.run([w = link.worker] { w->Send_CMD_LONG_times(9, 0, 0, 0, 0, 0, 0); });
        QTest::qWait(300);
        link.sync();
        QVERIFY2(linkErrorCount - errorsBefore < 5, qPrintable(QString::number(linkErrorCount - errorsBefore)));
        QCOMPARE(link.logsWith(LogLabel::PortLost).size(), 1);
    }

    void openVanishedPort()
    {
        // Not a closed pseudo-terminal: its number is soon reused by another
        // test running in parallel.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ttyGone"));
        LinkUnderTest link(path, 115200);
        QTRY_COMPARE(link.opened->size(), 1);
        QCOMPARE(link.opened->at(0).at(0).toBool(), false);
    }

    // A recording that can no longer be written stops, keeps what was written
    // and says so: a full device, and a file that reaches its size limit in
    // the middle of a chunk.
    void recordingWriteFailure_data()
    {
        QTest::addColumn<bool>("fullDevice");
        QTest::newRow("full device") << true;
        QTest::newRow("size limit") << false;
    }
    void recordingWriteFailure()
    {
        QFETCH(bool, fullDevice);
        if (fullDevice && !QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full");
        QTemporaryDir dir;
        SimModule sim{921600};
        QVERIFY(sim.start());
        LinkUnderTest link(sim.portName(), 921600);
        QTRY_COMPARE(link.version->size(), 10);
        const QString path = fullDevice ? QStringLiteral("/dev/full") : dir.filePath(QStringLiteral("limit.dat"));
        constexpr rlim_t kLimit = 100000;
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        if (!fullDevice) {
            signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
            rlimit small = before;
            small.rlim_cur = kLimit;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        recordingActive = 1;
        link.run([w = link.worker, path] { w->do_file_recording(path, 1, 0, 0); });
        link.sync();
        link.received->clear();
        const QByteArray block = pattern(300000);
        sim.injectRaw(block);
        QTRY_COMPARE_WITH_TIMEOUT(link.logsWith(LogLabel::RecordEnded), QStringList{"1"}, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(link.bytesReceived().size(), block.size(), 10000);
        setrlimit(RLIMIT_FSIZE, &before);
        QCOMPARE(int(recordingActive), 0);
        const QStringList failed = link.logsWith(LogLabel::RecordFailed);
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.at(0).contains(path));
        if (!fullDevice) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.size(), qint64(kLimit));
            QCOMPARE(f.readAll(), block.left(int(kLimit)));
        }
        // The link itself goes on.
        QVERIFY(link.worker->portIsOpen());
    }

    void failedWritesCounted()
    {
        auto sim = std::make_unique<SimModule>(115200);
        QVERIFY(sim->start());
        LinkUnderTest link(sim->portName(), 115200);
        QTRY_COMPARE(link.version->size(), 10);
        // The other end goes away: the lost line, or the writes that fail on
        // it, are counted (the production pages watch the counter).
        const uint32_t before = linkErrorCount;
        sim.reset();
        for (int i = 0; i < 5; ++i) {
            link.run([w = link.worker] { w->Send_CMD_LONG(1, 0, 0, 0, 0, 0, 0); });
            QTest::qWait(50);
        }
        QTRY_VERIFY(linkErrorCount > before);
    }
};

QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
