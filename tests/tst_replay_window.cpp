// The replay end to end through the real main window's station page: a
// cancelled file choice, the refusal while the main link is open, a
// 25 000-byte recording with a torn frame replayed into board 1's row with
// board 1 judged, a stop at a chosen percentage with its resumption, and the
// speed buttons.
#include "DialogAnswerer.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "MultiCalib.h"
#include "RecordedBoardStream.h"
#include "ReplayProgress.h"
#include "StationRig.h"
#include "StationWindowRig.h"
#include "WindowRig.h"
#include "WorkerThread_Replay.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Answers the next modal dialog: a file dialog with `path` (cancels it when
// empty), a message box with its text kept.
void answerNextDialog(const QString &path, QStringList *boxTexts = nullptr)
{
    answerNextModal(path, [boxTexts](QMessageBox *box) {
        if (boxTexts)
            *boxTexts << box->text();
    }, 10000);
}

} // namespace

class TestReplayWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString recording;
    std::unique_ptr<StationRig> rig;
    std::unique_ptr<MainWindow> window;
    MultiCalib *page = nullptr;
    std::unique_ptr<QSignalSpy> labels; // signal_log_from_multi_calib
    std::unique_ptr<QSignalSpy> states; // signal_log (73)
    double now = 0.0;

    template <typename T>
    T *child(const char *name) const
    {
        return page->findChild<T *>(QLatin1String(name));
    }
    QStringList progress() const
    {
        QStringList out;
        for (const auto &a : *labels)
            if (a.at(0).toInt() == 85)
                out << a.at(1).toString();
        return out;
    }
    QString lastState(int board) const
    {
        const QString prefix = QString::number(board) + QLatin1Char('_');
        for (int i = states->size() - 1; i >= 0; --i)
            if (states->at(i).at(0).toInt() == 73 && states->at(i).at(1).toString().startsWith(prefix))
                return states->at(i).at(1).toString();
        return QString();
    }
    QString cell(int board, int row, int imu) const
    {
        auto *t = page->findChild<QTableWidget *>(QStringLiteral("tableWidget_calib_multi%1").arg(board));
        QTableWidgetItem *item = t ? t->item(row, imu + 1) : nullptr;
        return item ? item->text() : QString();
    }
    // One refresh cycle on the page's own clock, and the per-board states.
    void refresh()
    {
        now += 1.25;
        page->display_calib_multi();
        page->calib_multi_ackTimeout();
    }

private slots:
    void initTestCase()
    {
        registerLinkMetaTypes();
        latencySetting = 0;
        QVERIFY(dir.isValid());
        recording = dir.filePath(QStringLiteral("board1_recording.dat"));
        QVERIFY(RecordedBoardStream(25000).writeTo(recording));
        rig.reset(new StationRig(1, 1, 115200));
        QVERIFY(rig->start());
        page = openStationWindow(window, rig->portNames());
        QVERIFY(page);
        page->setClockSource([this] { return now; });
        labels.reset(new QSignalSpy(page, &MultiCalib::signal_log_from_multi_calib));
        states.reset(new QSignalSpy(page, &MultiCalib::signal_log));
    }
    void cleanupTestCase()
    {
        window.reset();
        rig->stop();
    }

    // A cancelled file dialog changes nothing: no replay, board 1 unlinked,
    // the button usable.
    void cancelledChoiceChangesNothing()
    {
        answerNextDialog(QString());
        child<QPushButton>("pushButton_log_replay")->click();
        QVERIFY(!page->replayWorker());
        QVERIFY(child<QPushButton>("pushButton_log_replay")->isEnabled());
        QVERIFY(child<QLabel>("label_logReplayFileName")->text().isEmpty());
        QCOMPARE(int(portConnectedFlag[0].load()), 0);
        refresh();
        QCOMPARE(lastState(1), QStringLiteral("1_unconnected"));
    }

    // While the main link is open (it writes board 1's row) no replay starts.
    void refusedWhileTheMainLinkIsOpen()
    {
        QVERIFY(connectWindowTo(*window, rig->portName(1), 10000));
        QStringList boxes;
        answerNextDialog(QString(), &boxes);
        child<QPushButton>("pushButton_log_replay")->click();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, 10000);
        QVERIFY(boxes.first().contains(QStringLiteral("主串口已连接")));
        QVERIFY(!page->replayWorker());
        // Closed again by the same button.
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("pushButton_connect")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(int(portConnectedFlag[0].load()), 0, 10000);
        QApplication::processEvents();
    }

    // The recording at full speed: 40.0%, 80.0%, 100%; board 1 alive, its
    // rows filled and judged, the main link's flag untouched.
    void replayJudgesBoard1()
    {
        labels->clear();
        answerNextDialog(recording);
        child<QPushButton>("pushButton_log_replay")->click();
        QVERIFY(page->replayWorker());
        QCOMPARE(child<QLabel>("label_logReplayFileName")->text(), recording);
        QTRY_COMPARE_WITH_TIMEOUT(progress(), (QStringList{"40.0%", "80.0%", "100%"}), 20000);
        QCOMPARE(child<QLabel>("label_replay_percentage")->text(), QStringLiteral("100%"));
        QTRY_VERIFY_WITH_TIMEOUT(page->isBoardAlive(0), 10000);
        QCOMPARE(page->boardSerialNumber(0), SimBoard::identityLine(1).section(QLatin1Char('_'), 2));
        QCOMPARE(int(portConnectedFlag[0].load()), 0);

        refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!cell(1, 22, 4).isEmpty(), 10000);
        for (int imu : {0, 4, 15})
            QCOMPARE(cell(1, 22, imu), QString::asprintf("%.4f", double(SimBoard::imuStatusFor(1, imu).temp)));
        QCOMPARE(lastState(1), QStringLiteral("1_pass"));
    }

    // Slider at 30 and released: the replay stops at the first step past it
    // (40.0%); continue resumes there to the end.
    void stopAndResume()
    {
        labels->clear();
        auto *slider = child<QSlider>("horizontalSlider_Percentage");
        slider->setValue(30);
        QCOMPARE(child<QLabel>("label_PercentageValue")->text(), QStringLiteral("30"));
        QCOMPARE(int(replayStopPercentage.load()), 30);
        QMetaObject::invokeMethod(slider, "sliderReleased");
        QTRY_VERIFY_WITH_TIMEOUT(page->isReplayPaused(), 20000);
        QCOMPARE(progress(), QStringList{"40.0%"});
        QVERIFY(child<QPushButton>("pushButton_log_replay_setting_continue")->isEnabled());
        QCOMPARE(page->replayWorker()->stopPosition(), uint64_t(10000));

        child<QPushButton>("pushButton_log_replay_setting_continue")->click();
        QVERIFY(!page->isReplayPaused());
        QTRY_COMPARE_WITH_TIMEOUT(progress(), (QStringList{"40.0%", "80.0%", "100%"}), 20000);
        // Not paused: continue does nothing.
        labels->clear();
        child<QPushButton>("pushButton_log_replay_setting_continue")->click();
        QTest::qWait(200);
        QVERIFY(progress().isEmpty());
        slider->setValue(0);
    }

    void speedButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("index");
        QTest::newRow("慢速") << "pushButton_log_replay_setting_slow" << 1 << 3;
        QTest::newRow("中速") << "pushButton_log_replay_setting_middle" << 2 << 2;
        QTest::newRow("快速") << "pushButton_log_replay_setting_fast" << 3 << 1;
        QTest::newRow("暂停") << "pushButton_log_replay_setting_pause" << 0 << 4;
        QTest::newRow("全速") << "pushButton_log_replay_setting_all" << 4 << 0;
    }
    void speedButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, code);
        QFETCH(int, index);
        page->findChild<QPushButton *>(button)->click();
        QCOMPARE(int(replaySpeedCode.load()), code);
        const QStringList order = {"pushButton_log_replay_setting_all", "pushButton_log_replay_setting_fast",
                                   "pushButton_log_replay_setting_middle", "pushButton_log_replay_setting_slow",
                                   "pushButton_log_replay_setting_pause"};
        for (int i = 0; i < order.size(); ++i) {
            const QString style = page->findChild<QPushButton *>(order.at(i))->styleSheet();
            if (i == index)
                QCOMPARE(style, QStringLiteral("QPushButton{background-color:red;}"));
            else
                QVERIFY(style.startsWith(QStringLiteral("QPushButton{color:rgb(0, 85, 255);")));
        }
    }

    // A new file while a paused replay holds: the old replay ends, the new
    // one runs alone.
    void newFileEndsAHeldReplay()
    {
        page->findChild<QPushButton *>(QStringLiteral("pushButton_log_replay_setting_pause"))->click();
        labels->clear();
        answerNextDialog(recording);
        child<QPushButton>("pushButton_log_replay")->click();
        QTRY_COMPARE_WITH_TIMEOUT(progress(), QStringList{"40.0%"}, 20000);
        QPointer<QThread> held = page->replayWorker()->thread();
        labels->clear();
        answerNextDialog(recording);
        child<QPushButton>("pushButton_log_replay")->click();
        QVERIFY(held.isNull() || held->isFinished());
        QTRY_COMPARE_WITH_TIMEOUT(progress(), QStringList{"40.0%"}, 20000);
        page->findChild<QPushButton *>(QStringLiteral("pushButton_log_replay_setting_all"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(progress(), (QStringList{"40.0%", "80.0%", "100%"}), 20000);
    }
};

QTEST_MAIN(TestReplayWindow)
#include "tst_replay_window.moc"
