// What a board link sends: single long commands, the repeated command with
// the early stop of 51000 and 52000 (only on an acknowledgement that arrived
// after its own first send), text lines, writes that fail, and its teardown
// in the middle of all of these.
#include "BoardLinkRig.h"
#include "LinkState.h"
#include "SimBoard.h"
#include "SimBytes.h"
#include "WorkerThread_Multi.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

constexpr uint32_t kRate = SimBoard::kLineRate;

struct Board {
    SimBoard sim;
    std::unique_ptr<BoardLinkRig> link;
    int index;
    explicit Board(int boardIndex) : sim(boardIndex + 2), index(boardIndex) {}
    bool open()
    {
        if (!sim.start())
            return false;
        link.reset(new BoardLinkRig(sim.portName(), kRate, index));
        return link->waitOpen() && QTest::qWaitFor([&] { return link->version->size() == 10; }, 10000);
    }
    int row() const { return index + 1; }
};

void setRowCalibStatus(int row, int32_t value)
{
    imuStatusTable.update(row, [&](ImuStatusTable::Board &b) {
        for (auto &r : b.imu)
            r.calib_status = value;
    });
}

} // namespace

class TestBoardLinkCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerLinkMetaTypes(); }

    void singleCommandAndText()
    {
        Board b(2);
        QVERIFY(b.open());
        b.sim.module().clearCommands();
        b.link->run([w = b.link->worker] { w->Send_CMD_LONG(30007, 1.5f, -2.25f, 260101u, 0xFFFFFFFFu, -7, 200); });
        QVERIFY(b.sim.module().waitForCommand(30007, 5000));
        const HostCommand c = b.sim.module().commands().last();
        QCOMPARE(c.cm1, 1.5f);
        QCOMPARE(c.cm2, -2.25f);
        QCOMPARE(c.cm3, 260101u);
        QCOMPARE(c.cm4, 0xFFFFFFFFu);
        QCOMPARE(c.cm5, -7);
        QCOMPARE(c.cm6, 200);

        // A text goes out as its Latin-1 bytes, three times, a second apart: a
        // command frame written as text reaches the board as that command.
        const QByteArray bytes = SimModule::buildHostCommand(777, 2.0f);
        const QString text = QString::fromLatin1(bytes.constData(), bytes.size());
        b.link->run([w = b.link->worker, text] { w->Send_QString_times(text); });
        QVERIFY(b.sim.module().waitForCommand(777, 8000, 3));
        QVector<qint64> at;
        for (const auto &cmd : b.sim.module().commands())
            if (cmd.id == 777)
                at << cmd.timeMs;
        QCOMPARE(at.size(), 3);
        QVERIFY(at[2] - at[0] >= 1800);
    }

    void repeatedCommand_data()
    {
        QTest::addColumn<int>("cmd");
        QTest::addColumn<int>("boardAnswer"); // calib_status the board shows once it got cmd; 0: no answer
        QTest::addColumn<int>("staleInRow");  // calib_status put in the row before the first send; -1: none
        QTest::addColumn<int>("staleStream"); // calib_status the board streams all along; 0: no stream
        QTest::addColumn<bool>("closed");
        // An early stop normally comes after the first pass; a loaded machine may
        // bring the answer a pass or two later, never ten.
        QTest::addColumn<int>("minSends");
        QTest::addColumn<int>("maxSends");
        QTest::newRow("51000 acknowledged") << 51000 << 51000 << 0 << 0 << false << 1 << 3;
        QTest::newRow("51000 acknowledged by its step 56007") << 51000 << 56007 << 0 << 0 << false << 1 << 3;
        QTest::newRow("52000 acknowledged") << 52000 << 52000 << 0 << 0 << false << 1 << 3;
        QTest::newRow("52000 acknowledged by its step 58007") << 52000 << 58007 << 0 << 0 << false << 1 << 3;
        QTest::newRow("51000 with a stale acknowledgement in the row") << 51000 << 0 << 51000 << 0 << false << 10 << 10;
        QTest::newRow("52000 with a stale acknowledgement streamed") << 52000 << 0 << -1 << 58007 << false << 10 << 10;
        // The page clears the tables while a board streams an old state.
        QTest::newRow("51000 with the row cleared under a stale stream")
            << 51000 << 0 << 0 << 56007 << false << 10 << 10;
        QTest::newRow("51000 answered with 52000's step") << 51000 << 58007 << 0 << 0 << false << 10 << 10;
        QTest::newRow("30007 is sent ten times") << 30007 << 30007 << 0 << 0 << false << 10 << 10;
        QTest::newRow("51000 on a closed link") << 51000 << 51000 << 0 << 0 << true << 0 << 0;
    }
    void repeatedCommand()
    {
        QFETCH(int, cmd);
        QFETCH(int, boardAnswer);
        QFETCH(int, staleInRow);
        QFETCH(int, staleStream);
        QFETCH(bool, closed);
        QFETCH(int, minSends);
        QFETCH(int, maxSends);
        Board b(5);
        SimModule &m = b.sim.module();
        m.setAckStationCommands(false);
        if (staleStream) {
            for (int i = 0; i < 16; ++i)
                b.sim.setCalibStatus(i, staleStream);
            b.sim.stream({46774}, 20);
        }
        // The board's answer: every IMU shows boardAnswer, reported by a 46774.
        m.setCommandHandler([&b, cmd, boardAnswer](const HostCommand &c, SimModule &mod) {
            if (c.id != uint16_t(cmd) || boardAnswer == 0)
                return false;
            for (int i = 0; i < 16; ++i) {
                QByteArray r = mod.imuRecord(i);
                put32(r, SimImuStatus::kCalibStatusOffset, uint32_t(boardAnswer));
                mod.setImuRecord(i, r);
            }
            b.sim.sendStatus(46774);
            return true;
        });
        QVERIFY(b.open());
        if (staleStream)
            QTRY_VERIFY_WITH_TIMEOUT(b.link->status->size() >= 2, 10000);
        if (staleInRow >= 0) // -1: as the stream has left it
            setRowCalibStatus(b.row(), staleInRow);
        if (closed)
            b.link->runAndWait([w = b.link->worker] { w->closePort(); });
        m.clearCommands();

        auto done = std::make_shared<std::atomic<bool>>(false);
        QElapsedTimer clock;
        clock.start();
        b.link->run([w = b.link->worker, cmd, done] {
            w->Send_CMD_LONG_times(uint16_t(cmd), 0, 0, 0, 0, 0, 0);
            *done = true;
        });
        QVERIFY(QTest::qWaitFor([&] { return done->load(); }, 20000));
        const qint64 took = clock.elapsed();
        QTest::qWait(300); // the last frame's way to the board
        const int sends = m.commandCount(uint16_t(cmd));
        QVERIFY2(sends >= minSends && sends <= maxSends, qPrintable(QString::number(sends)));
        if (maxSends != 10 && maxSends != 0)
            QVERIFY2(took < 4000, qPrintable(QString::number(took))); // stopped early
        else
            QVERIFY2(took >= 4500, qPrintable(QString::number(took))); // ten passes of 500 ms
    }

    void teardown_data()
    {
        QTest::addColumn<QString>("running");
        QTest::newRow("during a repeated command") << "repeated";
        QTest::newRow("during nested repeated commands") << "nested";
        QTest::newRow("during text lines") << "text";
        QTest::newRow("of a link whose port never opened") << "unopened";
        QTest::newRow("of a closed link") << "closed";
    }
    void teardown()
    {
        QFETCH(QString, running);
        Board b(9);
        QVERIFY(b.sim.start());
        b.sim.setAckStationCommands(false);
        const QString port = running == "unopened" ? QStringLiteral("/dev/no-such-board-port") : b.sim.portName();
        BoardLinkRig *link = new BoardLinkRig(port, kRate, b.index);
        const bool opened = link->waitOpen();
        QCOMPARE(opened, running != "unopened");
        SimModule &m = b.sim.module();
        const QByteArray text = SimModule::buildHostCommand(778);
        if (running == "repeated" || running == "nested") {
            link->run([w = link->worker] { w->Send_CMD_LONG_times(51000, 0, 0, 0, 0, 0, 0); });
            QVERIFY(m.waitForCommand(51000, 5000, 2));
            if (running == "nested") {
                // Runs inside the first one's wait.
                link->run([w = link->worker] { w->Send_CMD_LONG_times(52000, 0, 0, 0, 0, 0, 0); });
                QVERIFY(m.waitForCommand(52000, 5000, 2));
            }
        } else if (running == "text") {
            const QString line = QString::fromLatin1(text.constData(), text.size());
            link->run([w = link->worker, line] { w->Send_QString_times(line); });
            QVERIFY(m.waitForCommand(778, 5000, 1));
        } else if (running == "closed") {
            link->runAndWait([w = link->worker] { w->closePort(); });
            link->run([w = link->worker] { w->Send_CMD_LONG_times(30007, 0, 0, 0, 0, 0, 0); });
        }
        const int sentBefore = m.hostFrameCount();
        QPointer<QThread> thread = link->thread;
        QPointer<WorkerThread_Multi> worker = link->alive;
        QElapsedTimer clock;
        clock.start();
        link->tearDown();
        QVERIFY(link->worker == nullptr);
        // Thread and worker are gone well before the remaining passes would have
        // ended; a page that goes away can wait for that without its events.
        QVERIFY(StationWorkerLifecycle::waitFinished(thread, 5000));
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 10000);
        QVERIFY(worker.isNull());
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        delete link;
        // Nothing goes on sending afterwards.
        QTest::qWait(1200);
        QVERIFY(m.hostFrameCount() <= sentBefore + 1);
    }

    void vanishedBoard()
    {
        Board b(1);
        QVERIFY(b.open());
        const uint32_t mainBefore = linkErrorCount;
        b.link->run([w = b.link->worker] { w->Send_CMD_LONG_times(30007, 0, 0, 0, 0, 0, 0); });
        QVERIFY(b.sim.module().waitForCommand(30007, 5000));
        b.sim.stop(); // the board's end goes away
        // The link closes its port once and says so, instead of spinning on
        // the error; its failures are not the main link's.
        QTRY_COMPARE_WITH_TIMEOUT(b.link->opened->size(), 2, 10000);
        QCOMPARE(b.link->opened->at(1).at(1).toBool(), false);
        QVERIFY(!b.link->worker->portIsOpen());
        for (int i = 0; i < 3; ++i)
            b.link->run([w = b.link->worker] { w->Send_CMD_LONG(30007, 0, 0, 0, 0, 0, 0); });
        QTest::qWait(200);
        QCOMPARE(uint32_t(linkErrorCount), mainBefore);
        QCOMPARE(b.link->opened->size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestBoardLinkCommands)
#include "tst_boardlink_commands.moc"
