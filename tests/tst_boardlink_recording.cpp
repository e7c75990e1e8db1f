// A board link's raw recording: the file name beside the main recording, the
// time window (hours tested through the injected clock), the bytes recorded
// from a simulated board, and a file that cannot be opened or written.
#include "BoardLinkRig.h"
#include "BoardRecorder.h"
#include "LinkState.h"
#include "LogLabel.h"
#include "SimBoard.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// A file that cannot be opened reads as empty, just like an empty file, so a comparison proves
// that the file exists only when the expected bytes are not empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The index counts from 0, and the other numbers derive from it: index 2 gives SimBoard(4) and the
// recording run_3.dat. The link is declared after the simulated board, so it is destroyed first,
// while the board's end of the line still exists.
struct OpenBoard {
    SimBoard sim;
    std::unique_ptr<BoardLinkRig> link;
    int index;
    explicit OpenBoard(int boardIndex) : sim(boardIndex + 2), index(boardIndex) {}
    // The simulator has to start first because the link opens its port name. Ready means the port
    // is open and exactly ten version entries have come in; a timeout gives false, which callers
    // check with QVERIFY.
    bool open()
    {
        if (!sim.start())
            return false;
        link.reset(new BoardLinkRig(sim.portName(), SimBoard::kLineRate, index));
        return link->waitOpen() && QTest::qWaitFor([&] { return link->version->size() == 10; }, 10000);
    }
    // Works as a marker at the end of the stream: bytes arrive in order, so once the new identity
    // is reported, the frames sent before it have passed through the link too. The count is taken
    // before sending so that a quick answer is not missed.
    bool settle()
    {
        const int before = link->version->size();
        sim.sendIdentity();
        return QTest::qWaitFor([&] { return link->version->size() > before; }, 10000);
    }
};

} // namespace

class TestBoardLinkRecording : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerLinkMetaTypes(); }
    // Qt Test calls this after each test function and data row, also after a failed one. The flag
    // is shared, so a test that ends early would otherwise leave recording on for the next.
    void cleanup() { recordingActive = 0; }

    void fileName_data()
    {
        QTest::addColumn<QString>("mainPath");
        QTest::addColumn<int>("boardIndex");
        QTest::addColumn<QString>("boardPath");
        QTest::newRow("board 2") << "/d/run.dat" << 0 << "/d/run_1.dat";
        QTest::newRow("board 16") << "/d/run.dat" << 14 << "/d/run_15.dat";
        QTest::newRow("no .dat") << "/d/run" << 0 << "/d/run_1.dat";
        QTest::newRow(".dat in a folder name") << "/d/old.dat/run.dat" << 3 << "/d/old.dat/run_4.dat";
        QTest::newRow(".dat folder, no .dat file") << "/d/old.dat/run" << 3 << "/d/old.dat/run_4.dat";
        QTest::newRow(".dat inside the file name") << "/d/run.dat.bak" << 0 << "/d/run.dat.bak_1.dat";
        QTest::newRow("upper-case .DAT is no .dat") << "/d/run.DAT" << 0 << "/d/run.DAT_1.dat";
    }
    // Only a ".dat" at the very end is cut off; then "_", the index plus one and ".dat" are added.
    // Index 14 turns /d/run.dat into /d/run_15.dat.
    void fileName()
    {
        QFETCH(QString, mainPath);
        QFETCH(int, boardIndex);
        QFETCH(QString, boardPath);
        QCOMPARE(BoardRecorder::recordingPath(mainPath, boardIndex), boardPath);
    }

    void window_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QVector<double>>("at");       // seconds after the start order
        QTest::addColumn<QVector<bool>>("written");
        QTest::newRow("no window") << 0 << 0 << QVector<double>{0, 1, 72000} << QVector<bool>{true, true, true};
        // Recorded from the delay on (as board 1 does), for as long as it runs.
        QTest::newRow("delay without duration")
            << 5 << 0 << QVector<double>{0, 4.9, 5.0, 5.5, 72000} << QVector<bool>{false, false, false, true, true};
        QTest::newRow("duration without delay")
            << 0 << 10 << QVector<double>{0, 9.9, 10.0, 3600} << QVector<bool>{true, true, false, false};
        // The duration counts from the end of the delay, so this window ends at 5 + 10 = 15: 14.9
        // is written, 15.0 is not.
        QTest::newRow("delay and duration")
            << 5 << 10 << QVector<double>{4, 5.5, 14.9, 15.0, 20} << QVector<bool>{false, true, true, false, false};
        QTest::newRow("twenty hours from an hour on")
            << 3600 << 72000 << QVector<double>{3599, 3601, 75599, 75600} << QVector<bool>{false, true, true, false};
    }
    void window()
    {
        QFETCH(int, delay);
        QFETCH(int, duration);
        QFETCH(QVector<double>, at);
        QFETCH(QVector<bool>, written);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const double start = 1767225600.0; // whole seconds, as the window counts
        BoardRecorder r;
        // The start order carries a fraction of 0.4 s that must not shift the window. With a
        // duration of 10, the chunk at 10.0 comes only 9.6 s after this start, yet it has to be
        // skipped.
        QVERIFY(r.start(dir.filePath("run.dat"), 1, delay, duration, start + 0.4));
        QByteArray expected;
        for (int i = 0; i < at.size(); ++i) {
            // Each chunk carries its own position, so the file shows which ones got through: the
            // row with delay 5 and duration 10 leaves "1|2|".
            const QByteArray chunk = QByteArray::number(i) + "|";
            const BoardRecorder::Write w = r.write(chunk, start + at[i]);
            QCOMPARE(w, written[i] ? BoardRecorder::Write::Written : BoardRecorder::Write::Skipped);
            if (written[i])
                expected += chunk;
        }
        r.stop();
        QCOMPARE(readAll(dir.filePath("run_2.dat")), expected);
    }

    void recordsWhatTheBoardSent()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        OpenBoard b(2);
        QVERIFY(b.open());
        const QString mainPath = dir.filePath("run.dat");
        QFile existing(dir.filePath("run_3.dat"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("old|");
        existing.close();
        recordingActive = 1;
        // The 1 starts recording and the 0 further down stops it. Waiting for the worker here
        // makes sure recording is on before the board sends its first counted byte.
        b.link->runAndWait([w = b.link->worker, mainPath] { w->do_file_recording(mainPath, 1, 0, 0); });
        b.sim.module().setKeepSentBytes(true);
        b.sim.module().clearSentBytes();
        b.sim.sendStatus(46774);
        b.sim.sendStatus(46772);
        b.sim.send1911(SimBoard::boardRecord(4, 0));
        QVERIFY(b.settle());
        // Taken after settle(), so the identity frame sent there is part of the expected bytes as
        // well.
        const QByteArray sent = b.sim.module().sentBytes();
        // Not written while the main window's recording is off.
        recordingActive = 0;
        b.sim.sendStatus(46773);
        QVERIFY(b.settle());
        b.link->runAndWait([w = b.link->worker, mainPath] { w->do_file_recording(mainPath, 0, 0, 0); });
        QCOMPARE(readAll(dir.filePath("run_3.dat")), QByteArray("old|") + sent); // appended
        QVERIFY(!QFile::exists(mainPath));
        QVERIFY(b.link->logsWith(LogLabel::RecordFailed).isEmpty());
    }

    void fileThatCannotBeOpened()
    {
        OpenBoard b(0);
        QVERIFY(b.open());
        recordingActive = 1;
        b.link->runAndWait([w = b.link->worker] { w->do_file_recording("/no/such/dir/run.dat", 1, 0, 0); });
        QTRY_COMPARE(b.link->logsWith(LogLabel::RecordFailed).size(), 1);
        QVERIFY(b.link->logsWith(LogLabel::RecordFailed).first().contains("/no/such/dir/run_1.dat"));
        // The link goes on.
        const int before = b.link->status->size();
        b.sim.sendStatus(46774);
        QTRY_VERIFY(b.link->status->size() > before);
        // The flag is still 1 and another frame has arrived, yet the failure must not be reported
        // a second time.
        QCOMPARE(b.link->logsWith(LogLabel::RecordFailed).size(), 1);
    }

    // A disk that fills up in the middle of a chunk takes part of it: the
    // failure gives the system's reason, not an unknown error. (A file size
    // limit plays the full disk.)
    void writeCutShortSaysWhy()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        BoardRecorder r;
        QVERIFY(r.start(dir.filePath("run.dat"), 2, 0, 0, 1000.0));
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again afterwards.
        small.rlim_cur = 4096;
        // By default SIGXFSZ ends the process. When it is ignored, a write beyond the limit fails
        // with EFBIG instead, which is the error checked below.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const BoardRecorder::Write first = r.write(QByteArray(3000, 'a'), 1001.0);
        // The first 3000 bytes fit under 4096; of these only 1096 do, so the write is cut short
        // before it fails.
        const BoardRecorder::Write second = r.write(QByteArray(3000, 'b'), 1002.0);
        // Limit and handler are restored before the comparisons, because a failing QCOMPARE
        // returns at once and would leave both in force for the tests that follow.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(first, BoardRecorder::Write::Written);
        QCOMPARE(second, BoardRecorder::Write::Failed);
        QCOMPARE(r.errorString(), qt_error_string(EFBIG));
        QVERIFY(!r.isOpen());
        // The part that fitted stays in the file: 3000 + 1096 = 4096 bytes.
        QCOMPARE(QFileInfo(dir.filePath("run_3.dat")).size(), qint64(4096));
    }

    void writeThatFails()
    {
        if (!QFile::exists("/dev/full"))
            QSKIP("no /dev/full here");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The board's file is a full disk.
        QVERIFY(QFile::link("/dev/full", dir.filePath("run_6.dat")));
        OpenBoard b(5);
        QVERIFY(b.open());
        recordingActive = 1;
        const QString mainPath = dir.filePath("run.dat");
        b.link->runAndWait([w = b.link->worker, mainPath] { w->do_file_recording(mainPath, 1, 0, 0); });
        QVERIFY(b.link->logsWith(LogLabel::RecordFailed).isEmpty());
        b.sim.sendStatus(46774);
        QVERIFY(b.settle());
        QTRY_COMPARE(b.link->logsWith(LogLabel::RecordFailed).size(), 1);
        QVERIFY(b.link->logsWith(LogLabel::RecordFailed).first().contains("run_6.dat"));
        QVERIFY(b.link->logsWith(LogLabel::RecordFailed).first().contains(qt_error_string(ENOSPC)));
        // Stopped: told once, and the link still decodes.
        const int before = b.link->status->size();
        b.sim.sendStatus(46774);
        QVERIFY(b.settle());
        QVERIFY(b.link->status->size() > before);
        QCOMPARE(b.link->logsWith(LogLabel::RecordFailed).size(), 1);
        // Board 1's recording state is the main window's, untouched.
        QCOMPARE(int(recordingActive), 1);
    }
};

// Creates a QCoreApplication, so the tests have an event loop but need no display.
QTEST_GUILESS_MAIN(TestBoardLinkRecording)
#include "tst_boardlink_recording.moc"
