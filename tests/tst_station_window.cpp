// The calibration station end to end through the real main window: sixteen
// simulated bottom boards on sixteen pseudo-terminals, board 1 on the main
// link and boards 2 to 16 on board links, the station page current at connect.
// The page runs on a clock of the test's own, so its one-second refreshes come
// without waiting seconds. Labels 72 and 73 (for the command page) are taken
// through a spy. A simulated QZ turntable is connected too, its scripts on a
// fast ticker, for a run that must survive the loss of board 1's port.
#include "AppSettings.h"
#include "BoxAnswerer.h"
#include "FastTurnTableTicker.h"
#include "Helpers.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "MultiCalib.h"
#include "StationRig.h"
#include "StationWindowRig.h"
#include "SimTurntableQZ.h"
#include "StationState.h"
#include "TableView.h"
#include "TurnTableTicker.h"
#include "WindowRig.h"
#include "multi_calib_cmd.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {
constexpr uint32_t kRate = 115200; // the main window's item 5
constexpr double kFramesPerSecond = 8.0;
constexpr int kImus = 16;

bool solid(QTableWidgetItem *item, Qt::GlobalColor colour)
{
    return item && item->background().style() == Qt::SolidPattern && item->background().color() == QColor(colour);
}
} // namespace

class TestStationWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void connectAllFromTheStationPage();
    void everyRowFills();
    void repeatedStepStopsOnlyOnANewAcknowledgement();
    void totalsShowVersionsAndSerials();
    void disagreeingFlagsTurnYellow();
    void expectedFlagMarksRedAndFails();
    void i2cLossJumpTurnsRed();
    void shieldedImuAndWholeBoardTurnGrey();
    void closingOneBoardKeepsTheOthers();
    void lostMainPortSparesTheStation();
    void disconnectAllEmptiesTheTables();

private:
    QTableWidget *boardTable(int board) const;
    QTableWidget *totals() const;
    QString cell(int board, int row, int imu) const;
    // Advances the page's clock past its table interval and lets the streams
    // refresh the tables, until pred holds or 30 s have passed.
    template <typename Pred>
    bool refreshUntil(Pred pred, int timeoutMs = 30000);
    QString lastState(int board) const;

    std::unique_ptr<StationRig> rig;
    std::unique_ptr<SimTurntableQZ> turntable;
    std::unique_ptr<MainWindow> window;
    MultiCalib *page = nullptr;
    std::unique_ptr<QSignalSpy> labels;      // signal_log_from_multi_calib
    std::unique_ptr<QSignalSpy> boardStates; // signal_log (73)
    double now = 0.0;
};

QTableWidget *TestStationWindow::boardTable(int board) const
{
    return page->findChild<QTableWidget *>(QStringLiteral("tableWidget_calib_multi%1").arg(board));
}

QTableWidget *TestStationWindow::totals() const
{
    return page->findChild<QTableWidget *>(QStringLiteral("tableWidget_calib_multi_total"));
}

QString TestStationWindow::cell(int board, int row, int imu) const
{
    QTableWidgetItem *item = boardTable(board)->item(row, imu + 1);
    return item ? item->text() : QString();
}

template <typename Pred>
bool TestStationWindow::refreshUntil(Pred pred, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        now += 1.25;
        page->calib_multi_ackTimeout();
        QTest::qWait(60);
        if (pred())
            return true;
    }
    return pred();
}

QString TestStationWindow::lastState(int board) const
{
    const QString prefix = QString::number(board) + QLatin1Char('_');
    for (int i = boardStates->size() - 1; i >= 0; --i) {
        const QList<QVariant> &args = boardStates->at(i);
        if (args.at(0).toInt() == 73 && args.at(1).toString().startsWith(prefix))
            return args.at(1).toString();
    }
    return QString();
}

void TestStationWindow::initTestCase()
{
    Q_INIT_RESOURCE(resources);
    registerLinkMetaTypes();
    latencySetting = 0;
    TurnTableTicker::setDefaultFactory([] { return std::make_unique<FastTurnTableTicker>(true, 500); });
    rig.reset(new StationRig(16, 1, kRate));
    QVERIFY(rig->start());
    QVERIFY(startFastQz(turntable));

    page = openStationWindow(window, QStringList(rig->portNames()) << turntable->portName()); // QZ: type 0
    QVERIFY(page);
    page->setClockSource([this] { return now; });
    page->setLogFolder(QDir::currentPath());
    labels.reset(new QSignalSpy(page, &MultiCalib::signal_log_from_multi_calib));
    boardStates.reset(new QSignalSpy(page, &MultiCalib::signal_log));

    QVERIFY(chooseBoardPorts(page, *rig));
    auto *turntableCombo = page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_turn_table"));
    QVERIFY(portItem(turntableCombo, turntable->portName()) > 0);
    turntableCombo->setCurrentIndex(portItem(turntableCombo, turntable->portName()));
}

void TestStationWindow::cleanupTestCase()
{
    window.reset();
    TurnTableTicker::setDefaultFactory(nullptr);
    turntable->stop();
    rig->stop();
}

void TestStationWindow::connectAllFromTheStationPage()
{
    QVERIFY(connectWindowTo(*window, rig->portName(1), 10000));
    QCOMPARE(window->lastWiring().failed, QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(boardsAndTurntableUp(), 20000);
    rig->streamAll({46774}, kFramesPerSecond);
    // Every board answers the version request of its link's open.
    QTRY_VERIFY_WITH_TIMEOUT(
        [this] {
            for (int b = 0; b < 16; ++b)
                if (!page->isBoardAlive(b))
                    return false;
            return true;
        }(),
        20000);
    for (int n = 1; n <= 16; ++n)
        QCOMPARE(page->boardSerialNumber(n - 1), SimBoard::identityLine(n).section(QLatin1Char('_'), 2));
}

void TestStationWindow::everyRowFills()
{
    QVERIFY(refreshUntil([this] {
        for (int n = 1; n <= 16; ++n)
            for (int i = 0; i < kImus; ++i)
                if (cell(n, 13, i).isEmpty() || cell(n, 13, i) == QLatin1String("0"))
                    return false;
        return true;
    }));
    for (int n = 1; n <= 16; ++n) {
        const SimImuStatus s = SimBoard::imuStatusFor(n, 4);
        QCOMPARE(cell(n, 22, 4), QString::asprintf("%.4f", double(s.temp)));
        QCOMPARE(cell(n, 14, 4), QStringLiteral("2.02401e+07"));
        QCOMPARE(cell(n, 23, 4).left(6), QString::fromLatin1(s.sn.toHex().left(6)));
        for (int i = 0; i < kImus; ++i)
            QVERIFY2(boardTable(n)->item(1, i + 1)->background().style() == Qt::NoBrush,
                     qPrintable(QStringLiteral("board %1 IMU %2").arg(n).arg(i + 1)));
    }
}

// 51000 to every board, ten times 500 ms apart at most: board 1 (main link)
// and board 2 (a board link) stop early on an acknowledgement new to the
// command, and not on one their IMUs still show from the time before.
void TestStationWindow::repeatedStepStopsOnlyOnANewAcknowledgement()
{
    auto sent51000 = [this](int n) {
        int count = 0;
        for (const HostCommand &c : rig->board(n).module().commands())
            if (c.id == 51000)
                ++count;
        return count;
    };
    for (bool fresh : {true, false}) {
        for (int n : {1, 2}) {
            rig->board(n).module().clearCommands();
            rig->board(n).setAckStationCommands(fresh); // answered with the command in calib_status
        }
        QTest::qWait(500); // the boards' next frames carry what they show now
        emit page->Send_CMD_LONG_SIGNAL_times(51000, 0, 0, 0, 0, 0, 0);
        QTest::qWait(7000); // ten passes of 500 ms at most
        for (int n : {1, 2}) {
            const int got = sent51000(n);
            if (fresh)
                QVERIFY2(got >= 1 && got < 10, qPrintable(QStringLiteral("board %1: %2").arg(n).arg(got)));
            else
                QVERIFY2(got == 10, qPrintable(QStringLiteral("board %1: %2").arg(n).arg(got)));
        }
    }
    for (int n : {1, 2})
        for (int i = 0; i < kImus; ++i)
            rig->board(n).setCalibStatus(i, 0);
}

void TestStationWindow::totalsShowVersionsAndSerials()
{
    for (int n = 1; n <= 16; ++n) {
        const QStringList parts = SimBoard::identityLine(n).split(QLatin1Char('_'));
        QVERIFY(totals()->item(16, n));
        QCOMPARE(totals()->item(16, n)->text(), parts.at(1));
        QCOMPARE(totals()->item(17, n)->text(), parts.at(2));
    }
    QCOMPARE(totals()->item(16, 0)->text(), QStringLiteral("底板版本号"));
    // A quantity picked by the operator fills the board rows.
    auto *quantity = page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_total"));
    quantity->setCurrentIndex(22); // temp
    QCOMPARE(totals()->item(2, 0)->text(), QStringLiteral("temp-3"));
    QVERIFY(refreshUntil([this] { return totals()->item(2, 5) && !totals()->item(2, 5)->text().isEmpty(); }));
    QCOMPARE(totals()->item(2, 5)->text(), cell(3, 22, 4));
    // The switch emptied the version and serial cells; the board's next
    // answer fills its own again.
    QVERIFY(!totals()->item(16, 3) || totals()->item(16, 3)->text().isEmpty());
    QVERIFY(!totals()->item(17, 4) || totals()->item(17, 4)->text().isEmpty());
    rig->board(3).sendIdentity();
    QTRY_COMPARE_WITH_TIMEOUT(totals()->item(16, 3) ? totals()->item(16, 3)->text() : QString(),
                              SimBoard::identityLine(3).section(QLatin1Char('_'), 1, 1), 10000);
    QCOMPARE(totals()->item(17, 3)->text(), SimBoard::identityLine(3).section(QLatin1Char('_'), 2));
    QVERIFY(!totals()->item(17, 4) || totals()->item(17, 4)->text().isEmpty());
}

void TestStationWindow::disagreeingFlagsTurnYellow()
{
    for (int i = 0; i < kImus; ++i)
        rig->board(3).setCalibFlagH(i, i < 8 ? 774 : 129);
    QVERIFY(refreshUntil([this] {
        for (int i = 0; i < kImus; ++i)
            if (!solid(boardTable(3)->item(1, i + 1), Qt::yellow))
                return false;
        return true;
    }));
    QCOMPARE(cell(3, 1, 0), QStringLiteral("774"));
    QCOMPARE(cell(3, 1, 9), QStringLiteral("129"));
    QCOMPARE(page->boardFailCountOf(2), 16);
    page->calib_multi_ackTimeout();
    QCOMPARE(lastState(3), QStringLiteral("3_fail"));
    QCOMPARE(lastState(4), QStringLiteral("4_pass"));
}

void TestStationWindow::expectedFlagMarksRedAndFails()
{
    for (int n = 1; n <= 16; ++n)
        if (n != 3)
            for (int i = 0; i < kImus; ++i)
                rig->board(n).setCalibFlagH(i, 774);
    expectedCalibFlag = 774;
    QVERIFY(refreshUntil([this] { return solid(boardTable(3)->item(1, 9 + 1), Qt::red); }));
    QVERIFY(solid(boardTable(3)->item(1, 1), Qt::yellow)); // 774 still disagrees with the board's mean
    QCOMPARE(page->boardFailCountOf(2), 24);
    page->calib_multi_ackTimeout();
    QCOMPARE(lastState(3), QStringLiteral("3_fail"));
    QVERIFY(refreshUntil([this] { return lastState(8) == QLatin1String("8_pass"); }));
    // The run end's summary: board 3's eight IMUs at 129 are not good.
    QVERIFY(page->isSummaryShown());
    QVERIFY(refreshUntil([this] { return totals()->item(2, 9) && totals()->item(2, 9)->text() == "NG_129"; }));
    QVERIFY(solid(totals()->item(2, 9), Qt::red));
    QCOMPARE(totals()->item(2, 1)->text(), QStringLiteral("OK_转台成功774"));
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("label_result_ng_num"))->text(), QStringLiteral("8"));
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("label_result_total_num"))->text(), QStringLiteral("256"));
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("label_result_ok_percent"))->text(), QStringLiteral("96.88%"));
    QCOMPARE(totals()->item(64, 3)->text(), SimBoard::identityLine(3).section(QLatin1Char('_'), 1, 1));

    expectedCalibFlag = 0;
    for (int i = 0; i < kImus; ++i)
        rig->board(3).setCalibFlagH(i, 774);
    QVERIFY(refreshUntil([this] { return lastState(3) == QLatin1String("3_pass"); }));
    page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_total"))->setCurrentIndex(1);
    QVERIFY(!page->isSummaryShown());
}

void TestStationWindow::i2cLossJumpTurnsRed()
{
    rig->board(4).setCounter(2, 3); // rose by 3 from its mark 0
    QVERIFY(refreshUntil([this] { return cell(4, 0, 2) == QLatin1String("3"); }));
    QVERIFY(solid(boardTable(4)->item(0, 3), Qt::red));
    rig->board(4).setCounter(2, 4); // by 1 from the new mark
    QVERIFY(refreshUntil([this] { return cell(4, 0, 2) == QLatin1String("4"); }));
    QCOMPARE(boardTable(4)->item(0, 3)->background().style(), Qt::NoBrush);
}

void TestStationWindow::shieldedImuAndWholeBoardTurnGrey()
{
    TableView *grid = page->shieldGrid();
    QCOMPARE(page->findChild<QTabWidget *>(QStringLiteral("tabWidget_bottom"))->widget(18), grid);
    grid->gridModel()->setData(grid->gridModel()->index(5, 0), 1, Qt::EditRole); // board 6, IMU 1, as a click
    grid->setCellChecked(6, 16, true);                                            // board 7 whole, as loaded
    // The status summary takes the grid within its second.
    page->calib_multi_ackTimeout();
    QVERIFY(refreshUntil([this] { return solid(boardTable(6)->item(0, 1), Qt::lightGray); }));
    for (int row = 0; row <= 28; ++row)
        QVERIFY(solid(boardTable(6)->item(row, 1), Qt::lightGray));
    QCOMPARE(boardTable(6)->item(29, 1)->background().style(), Qt::NoBrush);
    QCOMPARE(boardTable(6)->item(0, 2)->background().style(), Qt::NoBrush);
    for (int i = 0; i < kImus; ++i)
        QVERIFY(solid(boardTable(7)->item(1, i + 1), Qt::lightGray));
    grid->setCellChecked(5, 0, false);
    grid->setCellChecked(6, 16, false);
}

void TestStationWindow::closingOneBoardKeepsTheOthers()
{
    auto *label = page->findChild<QLabel *>(QStringLiteral("label_port_11")); // "串口5："
    QVERIFY(label);
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(int(portConnectedFlag[4].load()), 0);
    // Board 5's row stops changing; the fifteen others keep streaming.
    QTest::qWait(500);
    const uint64_t closedAt = imuStatusTable.generation(4);
    std::array<uint64_t, 16> before{};
    for (int b = 0; b < 16; ++b)
        before[size_t(b)] = imuStatusTable.generation(b);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int b = 0; b < 16; ++b)
                if (b != 4 && imuStatusTable.generation(b) < before[size_t(b)] + 3)
                    return false;
            return true;
        }(),
        20000);
    QCOMPARE(imuStatusTable.generation(4), closedAt);
    for (int b = 0; b < 16; ++b)
        QCOMPARE(int(portConnectedFlag[size_t(b)].load()), b == 4 ? 0 : 1);
    page->calib_multi_ackTimeout();
    QCOMPARE(lastState(5), QStringLiteral("5_unconnected"));
    QCOMPARE(lastState(6), QStringLiteral("6_pass"));
    QCOMPARE(expectedCalibFlag.load(), 0u);
}

// Board 1's port vanishes during a turntable run: board 1 alone is lost and
// said to be; boards 2 to 16 (but 5, closed before) and the run go on. The
// next connect opens board 1 beside them; the operator's 断开 closes all.
void TestStationWindow::lostMainPortSparesTheStation()
{
    BoxAnswerer yes(QMessageBox::Yes);
    QTRY_VERIFY_WITH_TIMEOUT(currentSecs() - double(lastTurntableRxTime.load()) <= 2.0, 10000);
    page->commandPage()->findChild<QPushButton *>(QStringLiteral("pushButton_half_click_calib"))->click(); // hours
    QTRY_VERIFY_WITH_TIMEOUT(turntable->commandCount() > 3, 20000);
    labels->clear();
    auto *icon1 = page->commandPage()->findChild<QLabel *>(QStringLiteral("label_calib_multi_board_alive1"));
    auto *icon2 = page->commandPage()->findChild<QLabel *>(QStringLiteral("label_calib_multi_board_alive2"));
    const QImage okIcon = QPixmap(QStringLiteral(":/images/is_ok.png")).toImage();
    const QImage notOkIcon = QPixmap(QStringLiteral(":/images/not_ok.png")).toImage();
    QCOMPARE(icon1->pixmap(Qt::ReturnByValue).toImage(), okIcon);

    const QString mainPort = rig->portName(1);
    rig->board(1).stop(); // unplugged
    QTRY_COMPARE_WITH_TIMEOUT(int(portConnectedFlag[0].load()), 0, 10000);
    // The main window says so in a box of its own and is back to 连接.
    const auto mainBoxSaysSo = [this, &mainPort] {
        const QList<QMessageBox *> boxes = window->findChildren<QMessageBox *>();
        for (QMessageBox *box : boxes)
            if (box->text().contains(mainPort))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(mainBoxSaysSo(), 5000);
    QCOMPARE(window->findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->text(), QStringLiteral("连接"));
    auto *status = page->findChild<QTextEdit *>(QStringLiteral("textEdit_turn_table_status_auto"));
    QTRY_VERIFY_WITH_TIMEOUT(status->toPlainText().contains(QStringLiteral("底板1串口") + mainPort), 5000);
    QCOMPARE(icon1->pixmap(Qt::ReturnByValue).toImage(), notOkIcon);
    QCOMPARE(icon2->pixmap(Qt::ReturnByValue).toImage(), okIcon);
    for (const QList<QVariant> &args : *labels)
        QVERIFY2(args.at(0).toInt() != 72 || args.at(1).toString() == QLatin1String("1"),
                 qPrintable(args.at(1).toString()));

    // The others go on: their links, their rows, the turntable and its run.
    std::array<uint64_t, 16> before{};
    for (int b = 0; b < 16; ++b)
        before[size_t(b)] = imuStatusTable.generation(b);
    const int commands = turntable->commandCount();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (int b = 1; b < 16; ++b)
                if (b != 4 && imuStatusTable.generation(b) < before[size_t(b)] + 3)
                    return false;
            return turntable->commandCount() > commands + 3;
        }(),
        20000);
    for (int b = 1; b < 16; ++b)
        QCOMPARE(int(portConnectedFlag[size_t(b)].load()), b == 4 ? 0 : 1);
    QCOMPARE(int(turnTableConnectedFlag.load()), 1);
    for (const QList<QVariant> &args : *labels)
        QVERIFY(args.at(0).toInt() != 62 && !(args.at(0).toInt() == 74 && args.at(1).toString().contains("停止")));
    QVERIFY(refreshUntil([this] { return lastState(1) == QLatin1String("1_unconnected"); }));
    QCOMPARE(lastState(2), QStringLiteral("2_pass"));

    // Board 1 back (on a port of its own): 连接 opens it, the others stay.
    QVERIFY(rig->board(1).start());
    rig->board(1).stream({46774}, kFramesPerSecond);
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"),
                            QStringList(rig->portNames()) << turntable->portName());
    auto *ports = window->findChild<QComboBox *>(QStringLiteral("comboBox_serial"));
    QEvent enter(QEvent::Enter); // the list is read again as the pointer comes over it
    QApplication::sendEvent(ports, &enter);
    WorkerThread_Multi *board2 = page->boardWorker(0);
    labels->clear();
    QVERIFY(connectWindowTo(*window, rig->portName(1), 10000));
    QCOMPARE(page->boardWorker(0), board2);
    QCOMPARE(int(turnTableConnectedFlag.load()), 1);
    const int afterReconnect = turntable->commandCount();
    QTRY_VERIFY_WITH_TIMEOUT(turntable->commandCount() > afterReconnect + 3, 20000);
    const uint64_t board1Rows = imuStatusTable.generation(0);
    QTRY_VERIFY_WITH_TIMEOUT(imuStatusTable.generation(0) > board1Rows + 3, 20000);
    // It answers the version requests of the new link's open: its line and icon.
    QTRY_COMPARE_WITH_TIMEOUT(icon1->pixmap(Qt::ReturnByValue).toImage(), okIcon, 20000);
    const auto identityHeard = [this] {
        for (const QList<QVariant> &args : *labels)
            if (args.at(0).toInt() == 37 && args.at(1).toString() == SimBoard::identityLine(1))
                return true;
        return false;
    };
    QVERIFY(identityHeard());
}

void TestStationWindow::disconnectAllEmptiesTheTables()
{
    labels->clear();
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("pushButton_connect")), Qt::LeftButton);
    QCOMPARE(int(portConnectedFlag[0].load()), 0);
    bool got72 = false;
    for (const QList<QVariant> &args : *labels)
        if (args.at(0).toInt() == 72 && args.at(1).toString().isEmpty())
            got72 = true;
    QVERIFY(got72);
    for (int b = 0; b < 16; ++b)
        QCOMPARE(int(portConnectedFlag[size_t(b)].load()), 0);
    QCOMPARE(int(turnTableConnectedFlag.load()), 0);
    QTest::qWait(1000); // the run ends with the turntable's link
    const int commands = turntable->commandCount();
    QTest::qWait(1000);
    QCOMPARE(turntable->commandCount(), commands);
    QVERIFY(refreshUntil([] { return true; }));
    for (int n = 1; n <= 16; ++n)
        for (int row = 0; row < 30; ++row)
            for (int i = 0; i < kImus; ++i)
                QVERIFY2(cell(n, row, i).isEmpty(), qPrintable(QStringLiteral("board %1 row %2").arg(n).arg(row)));
    for (int row = 0; row < totals()->rowCount(); ++row)
        for (int c = 1; c <= kImus; ++c)
            QVERIFY(!totals()->item(row, c) || totals()->item(row, c)->text().isEmpty());
    page->calib_multi_ackTimeout();
    for (int n = 1; n <= 16; ++n)
        QCOMPARE(lastState(n), QString::number(n) + QStringLiteral("_unconnected"));
}

QTEST_MAIN(TestStationWindow)
#include "tst_station_window.moc"
