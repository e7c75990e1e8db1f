// The replay of a recorded board stream: its pace and progress rules, and the
// worker on real files: the full replay of a 25 000-byte recording with a
// torn frame, the stop percentages and the resumption, the pause speed, the
// cancel, a replay asked for inside a running one, and the main link.
#include "BoardFieldRule.h"
#include "LinkState.h"
#include "RecordedBoardStream.h"
#include "ReplayProgress.h"
#include "StationWorkerLifecycle.h"
#include "ThreadSpy.h"
#include "WorkerThread_Replay.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstring>
#include <fcntl.h>

namespace {

class ReplayTeardown : public QObject
{
    Q_OBJECT
signals:
    void deleteObjAndNewNext_Worker_replay();
};

// One replay worker in its own thread, spied on from before its start (whose
// full replay runs at once).
struct ReplayRig {
    WorkerThread_Replay *worker = nullptr;
    QPointer<QThread> thread;
    std::unique_ptr<ThreadSpy> logs, status, version, stops;
    ReplayTeardown relay;

    explicit ReplayRig(const QString &file)
    {
        worker = createReplayWorker(file, [this](WorkerThread_Replay *w) {
            logs.reset(new ThreadSpy(w, &WorkerThread_Replay::signal_log));
            status.reset(new ThreadSpy(w, &WorkerThread_Replay::signal_send_835e_calib));
            version.reset(new ThreadSpy(w, &WorkerThread_Replay::signal_sendVersionValue));
            stops.reset(new ThreadSpy(w, &WorkerThread_Replay::signalReadStop));
        });
        thread = worker->thread();
    }
    ~ReplayRig()
    {
        StationWorkerLifecycle::tearDown(&relay, &ReplayTeardown::deleteObjAndNewNext_Worker_replay, worker);
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 15000);
    }
    QStringList texts(int label) const
    {
        QStringList out;
        for (const auto &a : *logs)
            if (a.at(0).toInt() == label)
                out << a.at(1).toString();
        return out;
    }
    QStringList progress() const { return texts(85); }
    // Waits until the worker is idle and everything it emitted has arrived.
    void settle()
    {
        QMetaObject::invokeMethod(worker, [] {}, Qt::BlockingQueuedConnection);
        QTest::qWait(20);
        QCoreApplication::processEvents();
    }
    void clear()
    {
        logs->clear();
        status->clear();
        version->clear();
        stops->clear();
    }
    void emitSignal(const char *name) { QMetaObject::invokeMethod(worker, name, Qt::QueuedConnection); }
};

QByteArray rowImage(int imu)
{
    const ImuStatusRecord r = imuStatusTable.record(0, imu);
    return QByteArray(reinterpret_cast<const char *>(&r), int(sizeof r));
}

} // namespace

class TestReplay : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString file25000;

private slots:
    void initTestCase()
    {
        registerLinkMetaTypes();
        QVERIFY(dir.isValid());
        file25000 = dir.filePath(QStringLiteral("board1.dat"));
        QVERIFY(RecordedBoardStream(25000).writeTo(file25000));
    }
    void init()
    {
        replaySpeedCode = 4;
        replayStopPercentage = 0;
        portConnectedFlag[0] = 0;
        imuStatusTable.update(0, [](ImuStatusTable::Board &b) { b = ImuStatusTable::Board{}; });
    }

    void pace_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("0 pause") << 0 << int(ReplayProgress::kPause);
        QTest::newRow("1 slow") << 1 << 50;
        QTest::newRow("2 middle") << 2 << 10;
        QTest::newRow("3 fast") << 3 << 1;
        QTest::newRow("4 full speed") << 4 << 0;
    }
    void pace()
    {
        QFETCH(int, code);
        QFETCH(int, waitMs);
        QCOMPARE(ReplayProgress::waitMs(uint8_t(code)), waitMs);
    }

    void stopRule_data()
    {
        QTest::addColumn<int>("fed");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("reached");
        QTest::addColumn<QString>("text");
        QTest::newRow("10000 of 25000, stop 30") << 10000 << 25000 << 30 << true << "40.0%";
        QTest::newRow("10000 of 25000, stop 40") << 10000 << 25000 << 40 << true << "40.0%";
        QTest::newRow("10000 of 25000, stop 41") << 10000 << 25000 << 41 << false << "40.0%";
        QTest::newRow("20000 of 25000, stop 41") << 20000 << 25000 << 41 << true << "80.0%";
        QTest::newRow("10000 of 30000, stop 33: one third is past it") << 10000 << 30000 << 33 << true << "33.3%";
        QTest::newRow("10000 of 30000, stop 34") << 10000 << 30000 << 34 << false << "33.3%";
        QTest::newRow("stop 0 never") << 20000 << 25000 << 0 << false << "80.0%";
    }
    void stopRule()
    {
        QFETCH(int, fed);
        QFETCH(int, size);
        QFETCH(int, stop);
        QFETCH(bool, reached);
        QFETCH(QString, text);
        QCOMPARE(ReplayProgress::reachedStop(uint64_t(fed), uint64_t(size), stop), reached);
        QCOMPARE(ReplayProgress::text(uint64_t(fed), uint64_t(size)), text);
    }

    // The whole file at the start: 40.0%, 80.0%, 100%; every intact frame
    // after the torn one reaches board 1's row; the version marks board 1.
    void fullReplay()
    {
        ReplayRig rig(file25000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.progress(), (QStringList{"40.0%", "80.0%", "100%"}), 20000);
        rig.settle();
        QCOMPARE(rig.worker->statusFramesDecoded(), uint64_t(4));
        QCOMPARE(rig.status->size(), 4);
        QCOMPARE(rig.version->size(), 1);
        QCOMPARE(rig.texts(37), QStringList{SimBoard::identityLine(1)});

        // Row 0 holds the last frame's images, in the replay's positions.
        const RecordedBoardStream s;
        for (int imu = 0; imu < 16; ++imu) {
            const QByteArray got = rowImage(imu);
            const QByteArray sent = s.records.last().at(imu);
            for (int p = 0; p < 144; ++p) {
                const char want = BoardFieldRule::writes(46774, p, BoardFieldRule::Variant::Replay) ? sent[p] : char(0);
                if (got[p] != want)
                    QFAIL(qPrintable(QStringLiteral("IMU %1 position %2").arg(imu + 1).arg(p)));
            }
        }
        const auto counters = boardImuCounters(0);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(counters[size_t(i)], int32_t(s.counters.last().at(i)));
    }

    // A replay up to the stop percentage pauses at the first step at or past
    // it and tells that step's percentage; the resumption goes on from there.
    void stopAndResume_data()
    {
        QTest::addColumn<int>("stop");
        QTest::addColumn<QStringList>("upToStop");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("resumed");
        QTest::newRow("30: pauses at 40.0%") << 30 << QStringList{"40.0%"} << true << 10000
                                             << QStringList{"80.0%", "100%"};
        QTest::newRow("40: pauses at 40.0%") << 40 << QStringList{"40.0%"} << true << 10000
                                             << QStringList{"80.0%", "100%"};
        QTest::newRow("41: pauses at 80.0%") << 41 << QStringList{"40.0%", "80.0%"} << true << 20000
                                             << QStringList{"100%"};
        QTest::newRow("81: no step left, runs to the end") << 81 << QStringList{"40.0%", "80.0%", "100%"} << false
                                                           << 0 << QStringList{};
        QTest::newRow("0: nothing") << 0 << QStringList{} << false << 0 << QStringList{};
    }
    void stopAndResume()
    {
        QFETCH(int, stop);
        QFETCH(QStringList, upToStop);
        QFETCH(bool, paused);
        QFETCH(int, position);
        QFETCH(QStringList, resumed);
        ReplayRig rig(file25000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.progress().size(), 3, 20000);
        rig.settle();
        rig.clear();

        replayStopPercentage = uint8_t(stop);
        rig.emitSignal("signalTranspondSliderValueChanged");
        rig.settle();
        QCOMPARE(rig.progress(), upToStop);
        QCOMPARE(rig.stops->size(), paused ? 1 : 0);
        if (paused)
            QCOMPARE(rig.stops->first().at(0).toBool(), true);
        QCOMPARE(rig.worker->stopPosition(), uint64_t(position));

        rig.clear();
        rig.emitSignal("signalTranspondreadFileAgain");
        rig.settle();
        QCOMPARE(rig.progress(), resumed);
        QCOMPARE(rig.worker->stopPosition(), uint64_t(0));
        if (paused) // resumed to the end: the last frame is in the row
            QCOMPARE(rowImage(0).left(32), RecordedBoardStream().records.last().at(0).left(32));
    }

    // The recording is open for reading only while it replays (seen in the
    // process's open files: root could write a read-only file anyway).
    void recordingOpenedReadOnly()
    {
        replaySpeedCode = 0;
        ReplayRig rig(file25000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.progress(), QStringList{"40.0%"}, 20000);
        const QString target = QFileInfo(file25000).canonicalFilePath();
        int found = 0;
        for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System)) {
            if (fd.symLinkTarget() != target)
                continue;
            QFile info(QStringLiteral("/proc/self/fdinfo/") + fd.fileName());
            QVERIFY(info.open(QIODevice::ReadOnly));
            const QString text = QString::fromLatin1(info.readAll());
            const QString flags = text.section(QStringLiteral("flags:"), 1).section(QLatin1Char('\n'), 0, 0).trimmed();
            bool ok = false;
            const int mode = flags.toInt(&ok, 8) & O_ACCMODE;
            QVERIFY(ok);
            QCOMPARE(mode, int(O_RDONLY));
            ++found;
        }
        QCOMPARE(found, 1);
        replaySpeedCode = 4;
        QTRY_COMPARE_WITH_TIMEOUT(rig.progress().size(), 3, 20000);
    }

    // Speed 0 holds after the next step until another speed is chosen.
    void pauseSpeedHolds()
    {
        replaySpeedCode = 0;
        ReplayRig rig(file25000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.progress(), QStringList{"40.0%"}, 20000);
        QTest::qWait(300);
        QCOMPARE(rig.progress(), QStringList{"40.0%"});
        QVERIFY(rig.worker->isReplaying());
        replaySpeedCode = 2;
        QTRY_COMPARE_WITH_TIMEOUT(rig.progress(), (QStringList{"40.0%", "80.0%", "100%"}), 20000);
    }

    // A held replay is cancelled from another thread; the next one runs.
    void cancel()
    {
        replaySpeedCode = 0;
        ReplayRig rig(file25000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.progress(), QStringList{"40.0%"}, 20000);
        rig.worker->requestCancel();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.worker->isReplaying(), 10000);
        replaySpeedCode = 4;
        rig.settle();
        QCOMPARE(rig.progress(), QStringList{"40.0%"});
        replayStopPercentage = 50;
        rig.emitSignal("signalTranspondSliderValueChanged");
        rig.settle();
        QCOMPARE(rig.progress(), (QStringList{"40.0%", "40.0%", "80.0%"}));
        QCOMPARE(rig.stops->size(), 1);
    }

    // A slider release or a continue that arrives during a held replay runs
    // inside its wait: it is refused, and the held replay goes on alone.
    void noReplayInsideAReplay()
    {
        replaySpeedCode = 0;
        ReplayRig rig(file25000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.progress(), QStringList{"40.0%"}, 20000);
        replayStopPercentage = 30;
        rig.emitSignal("signalTranspondSliderValueChanged");
        rig.emitSignal("signalTranspondreadFileAgain");
        QTest::qWait(300);
        replaySpeedCode = 4;
        QTRY_COMPARE_WITH_TIMEOUT(rig.progress(), (QStringList{"40.0%", "80.0%", "100%"}), 20000);
        rig.settle();
        QCOMPARE(rig.progress(), (QStringList{"40.0%", "80.0%", "100%"}));
        QCOMPARE(rig.stops->size(), 0);
    }

    // The main link opening ends a replay: both would write board 1's row.
    void mainLinkEndsAReplay()
    {
        replaySpeedCode = 0;
        ReplayRig rig(file25000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.progress(), QStringList{"40.0%"}, 20000);
        portConnectedFlag[0] = 1;
        QTRY_VERIFY_WITH_TIMEOUT(!rig.worker->isReplaying(), 10000);
        portConnectedFlag[0] = 0;
        replaySpeedCode = 4;
        rig.settle();
        QCOMPARE(rig.progress(), QStringList{"40.0%"});
    }

    // A teardown ends a held replay and its thread.
    void teardownEndsAHeldReplay()
    {
        replaySpeedCode = 0;
        auto rig = std::make_unique<ReplayRig>(file25000);
        QTRY_COMPARE_WITH_TIMEOUT(rig->progress(), QStringList{"40.0%"}, 20000);
        QPointer<QThread> thread = rig->thread;
        rig.reset(); // tears down and waits for the thread's end
        QVERIFY(thread.isNull());
    }

    void fileThatCannotBeOpened()
    {
        ReplayRig rig(dir.filePath(QStringLiteral("missing.dat")));
        rig.settle();
        QVERIFY(rig.progress().isEmpty());
        QVERIFY(rig.status->isEmpty());
    }

    // The board-link commands the station broadcasts reach a replay too:
    // nothing is sent; a repeated one takes its passes unless torn down.
    void commandsSendNothing()
    {
        ReplayRig rig(file25000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.progress().size(), 3, 20000);
        QMetaObject::invokeMethod(rig.worker, [w = rig.worker] { w->Send_CMD_LONG(3, 9, 0, 0, 0, 0, 0); },
                                  Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(rig.worker, [w = rig.worker] { w->Send_QString_times(QStringLiteral("x")); },
                                  Qt::BlockingQueuedConnection);
        QCOMPARE(rig.progress().size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestReplay)
#include "tst_replay.moc"
