// The station page on its own: the form's shape and start state, the port
// checks with their texts, the "AUTO" refusal, the instrument stand-ins with
// the DC log, the shield file and its failure, the record label and the IMU
// page found by their widgets, the plots' bounded memory and the clear.
#include "AppSettings.h"
#include "BoxAnswerer.h"
#include "DcPowerLog.h"
#include "LinkState.h"
#include "MultiCalib.h"
#include "ShieldStateFile.h"
#include "SimBoard.h"
#include "SimPty.h"
#include "StationPorts.h"
#include "StationSettings.h"
#include "StationState.h"
#include "TableView.h"
#include "WindowRig.h"
#include "WorkerThread_Multi.h"
#include "multi_calib_cmd.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>
#include <QPointer>
#include <QThread>
#include <qcustomplot.h>

#include <unistd.h>

namespace {

// Owns both descriptors and closes those that are open; -1 stands for not opened. A copy would
// close the same descriptors a second time, so use it in place or by reference. Keeping the slave
// open here prevents a hang-up on the line when a link closes its own handle.
struct Pty {
    int master = -1, slave = -1;
    QString name;
    bool open() { return openRawPty(&master, &slave, &name); }
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
};

// Pixmaps have no comparison of their own, so the images are compared pixel by pixel. A missing
// label, a label without a pixmap or an unknown path gives false.
bool sameIcon(QLabel *label, const char *path)
{
    const QPixmap shown = label ? label->pixmap(Qt::ReturnByValue) : QPixmap();
    return !shown.isNull() && shown.toImage() == QPixmap(QString::fromLatin1(path)).toImage();
}

// Gives null if no child has both this type and this name. Most callers use the result directly,
// so a widget renamed in the form shows up as a crash here.
template <typename T>
T *child(QWidget *page, const QString &name)
{
    return page->findChild<T *>(name);
}

} // namespace

// The pseudo-terminals and the clock are shared by all tests, and so are the program's global
// flags. A test that changes something init() does not reset must restore it before it returns.
class TestStationPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void formAtStart();
    void boardPortConflicts_data();
    void boardPortConflicts();
    void instrumentPortConflicts_data();
    void instrumentPortConflicts();
    void autoBaudOpensNoBoardAndSaysWhy();
    void lostBoardIsUnconnectedAndOneClickReopens();
    void boardToggleRefuses_data();
    void boardToggleRefuses();
    void stuckTeardownOpensNoSecondLink();
    void secondConnectAllKeepsOpenLinks();
    void conflictsCheckedWhenOpeningOnly();
    void boardRecordingFailureIsShown_data();
    void boardRecordingFailureIsShown();
    void instrumentToggles_data();
    void instrumentToggles();
    void dcLinkAndItsLog();
    void dcLogThatCannotOpen();
    void dcLogLinesFlushedAndReplaced();
    void shieldFileRoundTrip();
    void shieldFileThatCannotBeSaved();
    void recordLabelByPageWidget();
    void imuPageFollowsTheSetting();
    void plotsKeepOnlyTheirWindow();
    void clearEmptiesEveryTotalsRow();
    void quantitySwitchEmptiesIdentityCells();
    void repeatedRunEndShowsTheSummaryAgain_data();
    void repeatedRunEndShowsTheSummaryAgain();
    void boardSerialNumbersRepeated_data();
    void boardSerialNumbersRepeated();

private:
    QString lastBoardState(const QSignalSpy &states, int board) const;

    // Opened once in initTestCase(); the tests choose ports among them by index.
    Pty ptys[4];
    // Seconds, read by the page through the clock source some tests set. It only moves forward,
    // over test boundaries too, so a page never sees time run back.
    double now = 0.0;
};

// Searches from the newest signal back, so the result is the state last reported. The underscore
// is part of the prefix: without it board 1 would also match "16_pass". Empty if the board was
// never reported.
QString TestStationPage::lastBoardState(const QSignalSpy &states, int board) const
{
    const QString prefix = QString::number(board) + QLatin1Char('_');
    for (int i = states.size() - 1; i >= 0; --i)
        if (states.at(i).at(0).toInt() == 73 && states.at(i).at(1).toString().startsWith(prefix))
            return states.at(i).at(1).toString();
    return QString();
}

void TestStationPage::initTestCase()
{
    Q_INIT_RESOURCE(resources); // the command page's icons
    registerLinkMetaTypes();
    latencySetting = 0;
    QStringList names;
    // By reference, since copying a Pty would close its descriptors at the end of each pass.
    for (Pty &p : ptys) {
        QVERIFY(p.open());
        names << p.name;
    }
    appSettings()->clear();
    // Pseudo-terminals are offered in the selectors only through this list, which therefore has to
    // be complete before the first page is built.
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), names);
    appSettings()->sync();
}

void TestStationPage::init()
{
    // A page loads this file when it starts, so ticks saved by one test would otherwise shield
    // IMUs in the next.
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/Config/selectStateConfig.ini"));
    // A name no pseudo-terminal has, so the main link conflicts with nothing unless a test changes
    // it.
    currentPortName = QStringLiteral("/dev/main-link");
    // Any fixed rate will do, but 0 stands for "AUTO" and keeps the boards from being opened.
    mainBaudSetting = 115200;
    for (auto &f : portConnectedFlag)
        f = 0;
    imuPlotEnabled = 0;
}

void TestStationPage::formAtStart()
{
    MultiCalib page;
    QCOMPARE(page.size(), QSize(1131, 711));
    auto *top = child<QTabWidget>(&page, "tabWidget_top");
    auto *bottom = child<QTabWidget>(&page, "tabWidget_bottom");
    QCOMPARE(top->geometry(), QRect(20, 10, 1101, 325));
    QCOMPARE(bottom->geometry(), QRect(20, 340, 1101, 361));
    QStringList topTitles;
    for (int i = 0; i < top->count(); ++i)
        topTitles << top->tabText(i);
    // The IMU page starts hidden, "配置" shows in administrator mode only.
    QCOMPARE(topTitles, (QStringList{"标定统计", "带转台温箱-自动", "温箱自动", "温箱手动", "转台手动", "转台自动",
                                     "电源控制"}));
    QCOMPARE(top->currentIndex(), 0);
    // One summary page, sixteen boards, the interface page and the shield page make 19. Board n
    // therefore sits at index n, the interface page at 17 and the shield page at 18.
    QCOMPARE(bottom->count(), 19);
    QCOMPARE(bottom->currentWidget(), child<QWidget>(&page, "tab_11"));
    QCOMPARE(bottom->tabText(0), QStringLiteral("汇总"));
    QCOMPARE(bottom->tabText(16), QStringLiteral("底板16"));
    QCOMPARE(bottom->tabText(18), QStringLiteral("屏蔽"));
    QCOMPARE(bottom->widget(18), page.shieldGrid());
    // Sixteen IMU columns and one for the whole board, which has the zero-based index 16.
    QCOMPARE(page.shieldGrid()->model()->columnCount(), 17);
    QCOMPARE(page.shieldGrid()->model()->headerData(16, Qt::Horizontal).toString(), QStringLiteral("整个底板"));

    auto *board7 = child<QTableWidget>(&page, "tableWidget_calib_multi7");
    QCOMPARE(board7->rowCount(), 40);
    QCOMPARE(board7->horizontalHeaderItem(0)->text(), QStringLiteral("类别(7)"));
    QCOMPARE(board7->item(23, 0)->text(), QStringLiteral("sn"));
    auto *totals = child<QTableWidget>(&page, "tableWidget_calib_multi_total");
    QCOMPARE(totals->rowCount(), 20);
    QCOMPARE(totals->item(2, 0)->text(), QStringLiteral("i2c丢包-3"));
    QCOMPARE(totals->item(17, 0)->text(), QStringLiteral("底板序列号"));
    QCOMPARE(child<QComboBox>(&page, "comboBox_calib_multi_total")->count(), 30);
    // The 30 items have the indexes 0 to 29, so the starting value matches none of them.
    QCOMPARE(page.totalsQuantityIndex(), 30);

    for (const char *name : {"calib_multi_plot1", "calib_multi_plot2", "calib_multi_plot3"}) {
        auto *plot = child<QCustomPlot>(&page, QLatin1String(name));
        QCOMPARE(plot->graphCount(), 16);
        QCOMPARE(plot->graph(0)->dataCount(), 0);
        QVERIFY(!plot->legend->visible());
        QCOMPARE(plot->graph(3)->pen().color(), QColor(Qt::darkRed));
    }
    QCOMPARE(child<QComboBox>(&page, "comboBox_module_35")->itemText(3), QStringLiteral("norm"));
    QCOMPARE(child<QComboBox>(&page, "comboBox_module_36")->count(), 1);
    QVERIFY(!child<QPushButton>(&page, "pushButton_log_replay_setting_continue")->isEnabled());
    QCOMPARE(child<QSlider>(&page, "horizontalSlider_Percentage")->maximum(), 100);

    // Twenty selectors, the same items: empty, then the ports the main window lists.
    auto *serial9 = child<QComboBox>(&page, "comboBox_calib_multi_serial9");
    auto *dc = child<QComboBox>(&page, "comboBox_calib_multi_DC_power");
    QCOMPARE(serial9->itemText(0), QString());
    // A result above 0 means the port was found and is not the empty first item.
    QVERIFY(portItem(serial9, ptys[2].name) > 0);
    // Equal indexes show that the board and instrument selectors list the ports in the same order.
    QCOMPARE(portItem(dc, ptys[2].name), portItem(serial9, ptys[2].name));
    QCOMPARE(serial9->currentIndex(), 0);
    QCOMPARE(child<QLabel>(&page, "label_result_ok_percent")->text(), QStringLiteral("N/A"));
}

void TestStationPage::boardPortConflicts_data()
{
    // Entry i belongs to the selector of board i + 2, because board 1 uses the main link and has
    // no selector.
    QTest::addColumn<QList<int>>("boardPorts"); // per board selector 2..16: pty index, -1 none
    QTest::addColumn<bool>("onMainPort");
    QTest::addColumn<QString>("text");
    QList<int> none;
    for (int i = 0; i < 15; ++i)
        none << -1;
    QList<int> twice = none;
    twice[3] = 1; // board 5
    twice[9] = 1; // board 11
    // The text counts from the list entry, not the board: board 5 is entry 3 and is reported as 4.
    // Of the two boards sharing the port, only the first is named.
    QTest::newRow("two boards on one port") << twice << false << QStringLiteral("串口4的串口号冲突");
    QList<int> main = none;
    main[6] = 0;
    // Entry 6 is board 8 and is reported as 7.
    QTest::newRow("a board on the main link's port") << main << true << QStringLiteral("串口7的串口号冲突");
}

void TestStationPage::boardPortConflicts()
{
    QFETCH(QList<int>, boardPorts);
    QFETCH(bool, onMainPort);
    QFETCH(QString, text);
    MultiCalib page;
    if (onMainPort)
        currentPortName = ptys[0].name;
    for (int i = 0; i < 15; ++i) {
        auto *c = child<QComboBox>(&page, QStringLiteral("comboBox_calib_multi_serial%1").arg(i + 2));
        c->setCurrentIndex(boardPorts[i] < 0 ? 0 : portItem(c, ptys[boardPorts[i]].name));
    }
    BoxAnswerer boxes;
    page.connect_serial_port(1);
    QCOMPARE(boxes.texts, QStringList{text});
    // One conflict stops connect-all before it opens anything, so boards without a conflict stay
    // closed as well.
    for (int i = 0; i < 15; ++i)
        QVERIFY(!page.boardWorker(i)); // nothing at all is connected
}

void TestStationPage::instrumentPortConflicts_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("other"); // selector sharing the port, "main" for the main link
    // Selects both the button to press and the worker to look up: 0 turntable, 1 peer link, 2
    // chamber, anything else the DC supply.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("text");
    QTest::newRow("chamber on a board's port") << "comboBox_calib_multi_hot_house" << "comboBox_calib_multi_serial3"
                                               << 2 << "温箱的串口号冲突";
    QTest::newRow("DC on the main link's port") << "comboBox_calib_multi_DC_power" << "main" << 3 << "电源的串口号冲突";
    QTest::newRow("peer link on the turntable's port")
        << "comboBox_calib_multi_serial_net" << "comboBox_calib_multi_turn_table" << 1 << "网络的串口号冲突";
    QTest::newRow("turntable on the DC's port") << "comboBox_calib_multi_turn_table" << "comboBox_calib_multi_DC_power"
                                                << 0 << "转台的串口号冲突";
    // The second turntable selector is left out of the check, so no text is expected and the link
    // is created.
    QTest::newRow("second turntable port takes no part")
        << "comboBox_calib_multi_turn_table" << "comboBox_calib_multi_turn_table_2" << 0 << QString();
}

void TestStationPage::instrumentPortConflicts()
{
    QFETCH(QString, selector);
    QFETCH(QString, other);
    QFETCH(int, which);
    QFETCH(QString, text);
    MultiCalib page;
    auto *c = child<QComboBox>(&page, selector);
    c->setCurrentIndex(portItem(c, ptys[1].name));
    if (other == QLatin1String("main"))
        currentPortName = ptys[1].name;
    else
        child<QComboBox>(&page, other)->setCurrentIndex(portItem(c, ptys[1].name));
    BoxAnswerer boxes;
    switch (which) {
    case 0: page.on_clicked_pushButton_connect_calib_multi_turn_table(); break;
    case 1: page.on_clicked_pushButton_connect_calib_multi_net(); break;
    case 2: page.on_clicked_pushButton_connect_calib_hot_house_ctrl(); break;
    default: page.on_clicked_pushButton_connect_dc_power_ctrl(); break;
    }
    QCOMPARE(boxes.texts, text.isEmpty() ? QStringList() : QStringList{text});
    // Covers both directions: a refused instrument must have no worker, and one without a conflict
    // must have one.
    QCOMPARE(page.instrumentWorker(which) != nullptr, text.isEmpty());
}

void TestStationPage::autoBaudOpensNoBoardAndSaysWhy()
{
    MultiCalib page;
    mainBaudSetting = 0; // the main window's "AUTO"
    auto *c = child<QComboBox>(&page, "comboBox_calib_multi_serial6");
    c->setCurrentIndex(portItem(c, ptys[2].name));
    BoxAnswerer boxes;
    page.connect_serial_port(1);
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY(boxes.texts.at(0).contains(QStringLiteral("AUTO")));
    QVERIFY(boxes.texts.at(0).contains(QStringLiteral("底板6")));
    // Board 6 has worker index 4 and flag index 5. Workers count from board 2, flags from board 1.
    QVERIFY(!page.boardWorker(4));
    QCOMPARE(int(portConnectedFlag[5].load()), 0);
}

void TestStationPage::lostBoardIsUnconnectedAndOneClickReopens()
{
    // Two simulators answer as the same board number, so the second can stand for the same board
    // plugged in at another port.
    SimBoard lost(2, 115200);
    SimBoard back(2, 115200);
    QVERIFY(lost.start());
    // Kept to restore the list at the end, since the other tests need the entries that were there
    // before.
    const QStringList extra = appSettings()->value(QStringLiteral("serial_port/extra_ports")).toStringList();
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), extra + QStringList{lost.portName()});
    {
        MultiCalib page;
        page.show();
        auto *c = child<QComboBox>(&page, "comboBox_calib_multi_serial2");
        c->setCurrentIndex(portItem(c, lost.portName()));
        auto *label = child<QLabel>(&page, "label_port_3"); // board 2
        QSignalSpy states(&page, &MultiCalib::signal_log);
        BoxAnswerer boxes;
        QTest::mouseClick(label, Qt::LeftButton);
        // The flag is set from the link's own thread, so the test has to keep events running while
        // it waits.
        QTRY_COMPARE_WITH_TIMEOUT(int(portConnectedFlag[1].load()), 1, 30000);
        // An open port is not enough for "pass": the board must also have answered.
        QTRY_VERIFY_WITH_TIMEOUT(page.isBoardAlive(1), 30000);
        // Called by hand to have the state evaluated now instead of waiting for the page's timer.
        page.calib_multi_ackTimeout();
        QCOMPARE(lastBoardState(states, 2), QStringLiteral("2_pass"));

        auto *icon = page.commandPage()->findChild<QLabel *>(QStringLiteral("label_calib_multi_board_alive2"));
        QVERIFY(icon);
        // Sets board 3's icon too, so the check further down can tell a change of one icon from a
        // reset of all.
        page.rev_log_from_worker(37, SimBoard::identityLine(3)); // board 3's icon, which must stay
        QVERIFY(sameIcon(icon, ":/images/is_ok.png"));
        QSignalSpy toCommandPage(&page, &MultiCalib::signal_log_from_multi_calib);

        lost.stop(); // unplugged: the port hangs up; nothing is written to it
        // Nothing is written to the port, so the loss must be noticed from the hang-up alone.
        QTRY_COMPARE_WITH_TIMEOUT(int(portConnectedFlag[1].load()), 0, 10000);
        page.calib_multi_ackTimeout();
        QCOMPARE(lastBoardState(states, 2), QStringLiteral("2_unconnected"));
        // Told which board: a status line, a notice that closes itself, the link icon.
        const QString lostLine = QStringLiteral("底板2串口") + lost.portName();
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, 10000);
        QVERIFY2(boxes.texts.at(0).startsWith(lostLine), qPrintable(boxes.texts.at(0)));
        QVERIFY(child<QTextEdit>(&page, "textEdit_turn_table_status_auto")->toPlainText().contains(lostLine));
        QVERIFY(sameIcon(icon, ":/images/not_ok.png"));
        QVERIFY(sameIcon(page.commandPage()->findChild<QLabel *>(QStringLiteral("label_calib_multi_board_alive3")),
                         ":/images/is_ok.png"));
        // Each label 72 overwrites the result, so the last one decides: it must carry the number
        // of the lost board.
        bool lost72 = false;
        for (const QList<QVariant> &a : toCommandPage)
            if (a.at(0).toInt() == 72)
                lost72 = a.at(1).toString() == QLatin1String("2");
        QVERIFY(lost72);
        boxes.texts.clear();

        // Back on another port: one click opens it.
        QVERIFY(back.start());
        appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), extra + QStringList{back.portName()});
        // Reads the port list again. Without it the selector would not know the port the board has
        // returned on.
        page.on_pushButton_connect_renew_com_ports_clicked();
        c->setCurrentIndex(portItem(c, back.portName()));
        // A single click must open the link. If the page still took the lost link for an open one,
        // this click would merely close it.
        QTest::mouseClick(label, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(int(portConnectedFlag[1].load()), 1, 30000);
        QCOMPARE(page.boardWorker(0)->portName(), back.portName());
        QVERIFY(boxes.texts.isEmpty());
    }
    back.stop();
    // Runs after the page is gone and puts the shared list back for the next test.
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), extra);
}

// A board toggled while the main rate is "AUTO" (or before any connect) gets
// connect-all's box and no link; a board on an instrument's port is refused
// as an instrument on a board's port is.
void TestStationPage::boardToggleRefuses_data()
{
    QTest::addColumn<uint>("mainBaud");
    QTest::addColumn<QString>("instrument"); // selector given the board's port, or empty
    QTest::addColumn<QString>("box");
    // Board 3 is entry 1 of the selectors and is therefore reported as 2.
    const QString conflict = QStringLiteral("串口2的串口号冲突");
    QTest::newRow("AUTO") << 0u << QString()
                          << QStringLiteral("主串口波特率为AUTO，以下串口没有打开：底板3。请选择固定波特率后重新连接。");
    QTest::newRow("turntable's port") << 115200u << "comboBox_calib_multi_turn_table" << conflict;
    QTest::newRow("peer link's port") << 115200u << "comboBox_calib_multi_serial_net" << conflict;
    QTest::newRow("chamber's port") << 115200u << "comboBox_calib_multi_hot_house" << conflict;
    QTest::newRow("DC supply's port") << 115200u << "comboBox_calib_multi_DC_power" << conflict;
}

void TestStationPage::boardToggleRefuses()
{
    QFETCH(uint, mainBaud);
    QFETCH(QString, instrument);
    QFETCH(QString, box);
    MultiCalib page;
    // Set after the page was built: the rate that counts is the one at the time of the click.
    mainBaudSetting = mainBaud;
    auto *c = child<QComboBox>(&page, "comboBox_calib_multi_serial3");
    c->setCurrentIndex(portItem(c, ptys[1].name));
    if (!instrument.isEmpty()) {
        auto *other = child<QComboBox>(&page, instrument);
        other->setCurrentIndex(portItem(other, ptys[1].name));
    }
    BoxAnswerer boxes;
    // Label numbers do not follow board numbers: 3, 7, 10 and 11 belong to boards 2, 3, 4 and 5.
    QTest::mouseClick(child<QLabel>(&page, "label_port_7"), Qt::LeftButton); // board 3
    QCOMPARE(boxes.texts, QStringList{box});
    QVERIFY(!page.boardWorker(1));
    QCOMPARE(int(portConnectedFlag[2].load()), 0);
}

// A board's old link whose thread does not end within the teardown's wait
// (stuck in a call) may still hold the port: no second link is opened on it,
// and the operator is told. Once the old thread has ended, a click opens it.
void TestStationPage::stuckTeardownOpensNoSecondLink()
{
    MultiCalib page;
    auto *c = child<QComboBox>(&page, "comboBox_calib_multi_serial4");
    c->setCurrentIndex(portItem(c, ptys[2].name));
    auto *label = child<QLabel>(&page, "label_port_10"); // board 4
    QTest::mouseClick(label, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(int(portConnectedFlag[3].load()), 1, 30000);
    // The page may delete the worker and its thread while they are being shut down. A QPointer
    // becomes null then, where a plain pointer would dangle.
    QPointer<WorkerThread_Multi> old = page.boardWorker(2);
    QPointer<QThread> oldThread = old->thread();
    // The worker is the context object, so the queued call runs in the worker's thread and blocks
    // it for 6 seconds. Nothing else, including a request to quit, is handled there meanwhile.
    QMetaObject::invokeMethod(old, [] { QThread::sleep(6); }, Qt::QueuedConnection); // stuck
    QTest::mouseClick(label, Qt::LeftButton); // closes
    // The flag drops at once, although the thread behind it is still asleep. It therefore can't
    // tell whether the port is free again.
    QCOMPARE(int(portConnectedFlag[3].load()), 0);
    BoxAnswerer boxes;
    QTest::mouseClick(label, Qt::LeftButton); // opens anew: the old link must end first
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("底板4的上一个连接未能及时关闭，串口没有打开，请稍后重试")});
    QVERIFY(!page.boardWorker(2));
    QCOMPARE(int(portConnectedFlag[3].load()), 0);
    // The limit is well above the 6 seconds of sleep. Either outcome is fine: thread already
    // deleted, or finished but not yet deleted.
    QTRY_VERIFY_WITH_TIMEOUT(oldThread.isNull() || oldThread->isFinished(), 15000);
    QTest::mouseClick(label, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(int(portConnectedFlag[3].load()), 1, 30000);
    QVERIFY(page.boardWorker(2));
    // Still the one box from the refused attempt; the successful one adds none.
    QCOMPARE(boxes.texts.size(), 1);
    page.connect_serial_port(0);
}

void TestStationPage::secondConnectAllKeepsOpenLinks()
{
    // Declared before the page and so removed after it, when the DC log inside is no longer open.
    QTemporaryDir logs;
    MultiCalib page;
    page.setLogFolder(logs.path());
    auto *board = child<QComboBox>(&page, "comboBox_calib_multi_serial4");
    board->setCurrentIndex(portItem(board, ptys[0].name));
    auto *dc = child<QComboBox>(&page, "comboBox_calib_multi_DC_power");
    dc->setCurrentIndex(portItem(dc, ptys[3].name));
    BoxAnswerer boxes;
    page.connect_serial_port(1);
    QTRY_COMPARE_WITH_TIMEOUT(int(portConnectedFlag[3].load()), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(int(dcPowerConnectedFlag.load()), 1, 30000);
    // The addresses are kept to recognise the links. A flag alone would not show that a link had
    // been closed and opened again.
    WorkerThread_Multi *boardLink = page.boardWorker(2);
    QObject *dcLink = page.instrumentWorker(3);
    page.connect_serial_port(1); // 连接 again, as after a main port that did not open
    // Compared without waiting, so a link that was dropped and is only reconnecting would fail
    // here.
    QCOMPARE(int(portConnectedFlag[3].load()), 1);
    QCOMPARE(int(dcPowerConnectedFlag.load()), 1);
    QCOMPARE(page.boardWorker(2), boardLink);
    QCOMPARE(page.instrumentWorker(3), dcLink);
    QVERIFY(boxes.texts.isEmpty());
    page.connect_serial_port(0);
    QCOMPARE(int(portConnectedFlag[3].load()), 0);
}

void TestStationPage::conflictsCheckedWhenOpeningOnly()
{
    QTemporaryDir logs;
    MultiCalib page;
    page.show();
    page.setLogFolder(logs.path());
    auto *dc = child<QComboBox>(&page, "comboBox_calib_multi_DC_power");
    dc->setCurrentIndex(portItem(dc, ptys[3].name));
    BoxAnswerer boxes;
    page.on_clicked_pushButton_connect_dc_power_ctrl();
    QTRY_COMPARE_WITH_TIMEOUT(int(dcPowerConnectedFlag.load()), 1, 30000);
    auto *board3 = child<QComboBox>(&page, "comboBox_calib_multi_serial3");
    // Creates the conflict while the supply is already connected, which is the point of the test:
    // the check belongs to opening, not to the toggle as such.
    board3->setCurrentIndex(portItem(board3, ptys[3].name)); // now the DC's port is a board's too
    page.on_clicked_pushButton_connect_dc_power_ctrl();     // closing is no conflict
    QCOMPARE(int(dcPowerConnectedFlag.load()), 0);
    QVERIFY(boxes.texts.isEmpty());
    page.on_clicked_pushButton_connect_dc_power_ctrl(); // opening is
    // The same conflict that closing ignored now stops the opening.
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("电源的串口号冲突")});
    board3->setCurrentIndex(0);

    // A board opened from its label is checked like connect-all checks it.
    boxes.texts.clear();
    // The port becomes the main link's, so the board chosen next collides with it and not with
    // another board.
    currentPortName = ptys[1].name;
    auto *board5 = child<QComboBox>(&page, "comboBox_calib_multi_serial5");
    board5->setCurrentIndex(portItem(board5, ptys[1].name));
    QTest::mouseClick(child<QLabel>(&page, "label_port_11"), Qt::LeftButton);
    // Board 5 is entry 3 and is reported as 4, the same numbering as in connect-all.
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("串口4的串口号冲突")});
    QVERIFY(!page.boardWorker(3));
    QCOMPARE(int(portConnectedFlag[4].load()), 0);
}

void TestStationPage::boardRecordingFailureIsShown_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("file cannot be opened") << false;
    QTest::newRow("disk full") << true;
}

// Boards whose recordings fail together give one notice that names them and
// says why in the system's words; the status line keeps each.
void TestStationPage::boardRecordingFailureIsShown()
{
    QFETCH(bool, diskFull);
    // Linux's /dev/full opens normally and fails every write with "No space left on device". On
    // systems without it the case can't be produced and is skipped.
    if (diskFull && !QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    QTemporaryDir dir;
    MultiCalib page;
    for (int k = 0; k < 3; ++k) {
        auto *c = child<QComboBox>(&page, QStringLiteral("comboBox_calib_multi_serial%1").arg(k + 2));
        c->setCurrentIndex(portItem(c, ptys[k].name));
        // The argument counts from board 2, so k opens board k + 2, whose flag has the index k +
        // 1.
        page.on_clicked_pushButton_connect_calib_multi_serial(uint8_t(k));
    }
    for (int k = 0; k < 3; ++k)
        QTRY_COMPARE_WITH_TIMEOUT(int(portConnectedFlag[size_t(k + 1)].load()), 1, 30000);
    // The parent folder does not exist, so each board's file already fails on opening.
    QString mainPath = dir.filePath(QStringLiteral("missing/run.dat"));
    if (diskFull) {
        mainPath = dir.filePath(QStringLiteral("run.dat"));
        // Each board writes to the main name with its number added: run.dat becomes run_1.dat for
        // board 2. The links lead these files to /dev/full, so opening works and only writing
        // fails.
        for (int k = 0; k < 3; ++k)
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), dir.filePath(QStringLiteral("run_%1.dat").arg(k + 1))));
    }
    BoxAnswerer boxes;
    // Set before the signal, so the links find recording switched on when they handle the new
    // path.
    recordingActive = 1;
    emit page.signal_file_recoding(mainPath, 1, 0, 0);
    if (diskFull) {
        // Gives the link threads time to open their files before data arrives. A full disk shows
        // only on a write, so bytes must then be received to be recorded.
        QTest::qWait(200);
        for (int k = 0; k < 3; ++k)
            QCOMPARE(::write(ptys[k].master, "\xAA\x55\x01\x02", 4), ssize_t(4));
    }
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, 10000);
    // The notices of several boards are to be gathered into one. The pause gives a second box time
    // to show up, as the wait above ends at the first.
    QTest::qWait(800); // no second box follows
    QCOMPARE(boxes.texts.size(), 1);
    const QString notice = boxes.texts.at(0);
    const QString why = diskFull ? QStringLiteral("No space left on device") : QStringLiteral("No such file or directory");
    auto *status = child<QTextEdit>(&page, "textEdit_turn_table_status_advanced");
    for (int k = 0; k < 3; ++k) {
        const QString line = notice.split(QLatin1Char('\n')).value(k);
        QVERIFY2(line.startsWith(QStringLiteral("底板%1").arg(k + 2)) || notice.contains(QStringLiteral("底板%1").arg(k + 2)),
                 qPrintable(notice));
        QVERIFY2(notice.contains(dir.filePath(QStringLiteral("%1run_%2.dat").arg(diskFull ? "" : "missing/").arg(k + 1))),
                 qPrintable(notice));
        QVERIFY(status->toPlainText().contains(QStringLiteral("底板%1").arg(k + 2)));
    }
    // The reason must appear once for each of the three boards, not once for the whole notice.
    QCOMPARE(notice.count(why), 3);
    recordingActive = 0;
    page.connect_serial_port(0);
    // The links read what the test wrote; drain nothing more.
}

void TestStationPage::instrumentToggles_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("selector");
    QTest::newRow("turntable") << 0 << "comboBox_calib_multi_turn_table";
    QTest::newRow("peer link") << 1 << "comboBox_calib_multi_serial_net";
    QTest::newRow("chamber") << 2 << "comboBox_calib_multi_hot_house";
    QTest::newRow("DC supply") << 3 << "comboBox_calib_multi_DC_power";
}

void TestStationPage::instrumentToggles()
{
    QFETCH(int, which);
    QFETCH(QString, selector);
    QTemporaryDir logs;
    MultiCalib page;
    page.setLogFolder(logs.path());
    auto *c = child<QComboBox>(&page, selector);
    c->setCurrentIndex(portItem(c, ptys[which].name));
    // In the order of the "which" numbers; a different order would wait on another instrument's
    // flag.
    std::atomic<uint8_t> *const flags[] = {&turnTableConnectedFlag, &netConnectedFlag, &hothouseConnectedFlag,
                                           &dcPowerConnectedFlag};
    std::atomic<uint8_t> &flag = *flags[which];
    auto toggle = [&] {
        switch (which) {
        case 0: page.on_clicked_pushButton_connect_calib_multi_turn_table(); break;
        case 1: page.on_clicked_pushButton_connect_calib_multi_net(); break;
        case 2: page.on_clicked_pushButton_connect_calib_hot_house_ctrl(); break;
        default: page.on_clicked_pushButton_connect_dc_power_ctrl(); break;
        }
    };
    QSignalSpy labels(&page, &MultiCalib::signal_log_from_multi_calib);
    BoxAnswerer boxes;
    // The button has three cases, run through in order here: no worker yet, an open link, and a
    // worker whose link is closed.
    toggle(); // none: create
    QObject *first = page.instrumentWorker(which);
    QVERIFY(first);
    QTRY_COMPARE_WITH_TIMEOUT(int(flag.load()), 1, 30000);
    toggle(); // open: close, the worker stays
    QCOMPARE(int(flag.load()), 0);
    // Closing keeps the worker object, so a non-null worker does not mean an open link; only the
    // flag tells.
    QCOMPARE(page.instrumentWorker(which), first);
    // Taken before the next toggle, because that replaces the worker and there would be no way
    // left to reach the old thread.
    QPointer<QThread> oldThread = first->thread();
    toggle(); // closed: a new worker, the old one ends with its thread
    QVERIFY(page.instrumentWorker(which));
    QTRY_COMPARE_WITH_TIMEOUT(int(flag.load()), 1, 30000);
    // The replaced worker's thread must really end; otherwise each reconnect would leave one more
    // running.
    QTRY_VERIFY_WITH_TIMEOUT(oldThread.isNull() || oldThread->isFinished(), 30000);
    page.connect_serial_port(0); // disconnect-all closes it and tells the command page
    QCOMPARE(int(flag.load()), 0);
    QVERIFY(page.instrumentWorker(which));
    // An empty text with label 72 stands for all links, where a single lost board sends its
    // number.
    QCOMPARE(labels.last().at(0).toInt(), 72);
    QVERIFY(labels.last().at(1).toString().isEmpty());
    QVERIFY(boxes.texts.isEmpty());
}

void TestStationPage::dcLinkAndItsLog()
{
    QTemporaryDir logs;
    // Set before the page is built and the supply connected, so that both the label and the model
    // in use follow it.
    appSettings()->setValue(QLatin1String(StationSettingsKeys::DcType), 2);
    MultiCalib page;
    page.setLogFolder(logs.path());
    auto *c = child<QComboBox>(&page, "comboBox_calib_multi_DC_power");
    c->setCurrentIndex(portItem(c, ptys[3].name));
    BoxAnswerer boxes;
    page.on_clicked_pushButton_connect_dc_power_ctrl();
    QTRY_COMPARE_WITH_TIMEOUT(int(dcPowerConnectedFlag.load()), 1, 30000);
    QCOMPARE(child<QLabel>(&page, "label_dc_power_type")->text(), QStringLiteral("电源型号：3020（限压31V,限流21A）"));
    QCOMPARE(int(connectedDcModel.load()), 2);
    const QString first = page.dcLogFileName();
    QVERIFY(first.startsWith(logs.path() + QStringLiteral("/log/log_dc_power/") +
                             QDate::currentDate().toString(QStringLiteral("yyyy_MMdd")) + QStringLiteral("/T")));
    QFile f(first);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Read while the link is open, so the header must reach the disk without waiting for a first
    // measurement or for closing.
    QCOMPARE(f.readAll(), QByteArray("t,voltage,current,voltage_set,current_set\n")); // flushed at once
    page.on_clicked_pushButton_connect_dc_power_ctrl(); // open: closes it
    QCOMPARE(int(dcPowerConnectedFlag.load()), 0);
    QVERIFY(boxes.texts.isEmpty());
    appSettings()->remove(QLatin1String(StationSettingsKeys::DcType));
}

void TestStationPage::dcLogThatCannotOpen()
{
    QTemporaryDir logs;
    QFile blocker(logs.path() + QStringLiteral("/log"));
    // With a plain file named "log" in the way, the folders below it can't be created, so opening
    // the DC log has to fail.
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    MultiCalib page;
    page.setLogFolder(logs.path());
    auto *c = child<QComboBox>(&page, "comboBox_calib_multi_DC_power");
    c->setCurrentIndex(portItem(c, ptys[3].name));
    BoxAnswerer boxes;
    page.on_clicked_pushButton_connect_dc_power_ctrl();
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY(boxes.texts.at(0).contains(QStringLiteral("电源日志文件无法打开")));
    // A failed log is reported but must not keep the supply from being controlled.
    QTRY_COMPARE_WITH_TIMEOUT(int(dcPowerConnectedFlag.load()), 1, 30000); // the link itself still opens
    page.on_clicked_pushButton_connect_dc_power_ctrl();
}

void TestStationPage::dcLogLinesFlushedAndReplaced()
{
    QTemporaryDir logs;
    DcPowerLog log;
    // A fixed time makes the name predictable: 4 March 2026, 05:06:07 gives the folder 2026_0304
    // and the file T2026_0304_0506_07.txt.
    const QDateTime t1(QDate(2026, 3, 4), QTime(5, 6, 7));
    QVERIFY(log.open(logs.path(), t1));
    const QString first = log.fileName();
    QCOMPARE(first, logs.path() + QStringLiteral("/log/log_dc_power/2026_0304/T2026_0304_0506_07.txt"));
    QVERIFY(log.writeLine(t1.addSecs(1), QStringLiteral("12.01"), QStringLiteral("1.5"), QStringLiteral("12"),
                          QStringLiteral("5")));
    QFile f(first);
    QVERIFY(f.open(QIODevice::ReadOnly)); // read while the log is still open: every line is on disk
    QCOMPARE(f.readAll(), QByteArray("t,voltage,current,voltage_set,current_set\n"
                                     "2026_0304 05:06:08,12.01,1.5,12,5\n"));
    // Opening again without closing moves on to a new file. The name has a resolution of one
    // second, so the 60 seconds added here make it differ.
    QVERIFY(log.open(logs.path(), t1.addSecs(60)));
    QVERIFY(log.fileName() != first);
    QVERIFY(log.isOpen());
    log.close();
    // After close() a line is refused with false and not silently dropped.
    QVERIFY(!log.writeLine(t1, QString(), QString(), QString(), QString()));
}

void TestStationPage::shieldFileRoundTrip()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/Config/selectStateConfig.ini");
    {
        MultiCalib page;
        QVERIFY(QFileInfo::exists(path)); // made empty by the start-up load
        TableView *grid = page.shieldGrid();
        // Goes through the model with the edit role as a user's click does, while the next line
        // uses the call made when loading. Saving must pick up both.
        grid->gridModel()->setData(grid->gridModel()->index(2, 4), 1, Qt::EditRole); // a click
        grid->setCellChecked(15, 16, true);                                           // as loaded
        QVERIFY(grid->isCellTicked(2, 4));
        QCOMPARE(grid->cellText(0, 0), QStringLiteral("false"));
        page.on_pushButton_SaveSelectState_clicked();
    }
    QSettings ini(path, QSettings::IniFormat);
    // File keys count rows and columns from 1: cell (2, 4) is "3-5" and cell (15, 16), the last
    // board's whole-board column, is "16-17".
    QCOMPARE(ini.value(QStringLiteral("SelectStatus/3-5")).toBool(), true);
    QCOMPARE(ini.value(QStringLiteral("SelectStatus/16-17")).toBool(), true);
    QVERIFY(!ini.contains(QStringLiteral("SelectStatus/1-1"))); // unchanged cells are not written
    // Starts at -1 so that the 0 below must have been set by save(). Saving just what was loaded
    // has no changed cell to write.
    int written = -1;
    ShieldCells cells{};
    QVERIFY(ShieldStateFile(path).load(cells));
    QVERIFY(ShieldStateFile(path).save(cells, &written));
    QCOMPARE(written, 0);
    // A new page reads the file on its own, which completes the round trip and also shows that the
    // neighbouring cell stayed clear.
    MultiCalib again;
    QVERIFY(again.shieldGrid()->isCellTicked(2, 4));
    QVERIFY(again.shieldGrid()->isCellTicked(15, 16));
    QVERIFY(!again.shieldGrid()->isCellTicked(2, 5));
}

void TestStationPage::shieldFileThatCannotBeSaved()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/Config/selectStateConfig.ini");
    // A directory at this path can't be opened for writing, whatever rights the test runs with.
    QVERIFY(QDir().mkpath(path)); // a folder in the file's place
    {
        // Created before the page, so a box opened during the start-up load would be counted too.
        // The single box must come from saving.
        BoxAnswerer boxes;
        MultiCalib page;
        page.shieldGrid()->setCellChecked(0, 0, true);
        page.on_pushButton_SaveSelectState_clicked();
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts.at(0).contains(QStringLiteral("屏蔽状态无法保存")));
        QVERIFY(page.shieldGrid()->isCellTicked(0, 0)); // the grid keeps it
    }
    // init() removes a file only and would leave this directory for the next tests.
    QVERIFY(QDir(path).removeRecursively());
}

void TestStationPage::recordLabelByPageWidget()
{
    MultiCalib page;
    auto *bottom = child<QTabWidget>(&page, "tabWidget_bottom");
    QSignalSpy shown(&page, &MultiCalib::signal_label_record_visible);
    bottom->setCurrentIndex(16); // 底板16
    bottom->setCurrentWidget(page.shieldGrid());
    // Removing a page before the current one changes the current index from 18 to 17, which is
    // reported although the page itself stays. That gives the third entry, another 0.
    bottom->removeTab(3); // a page removed: the others move up, the shield page stays current
    // With one page less, index 16 is the interface page and board 16 has moved to 15. Code that
    // compares indexes would show the label on the wrong page.
    bottom->setCurrentIndex(16); // now the interface page, no longer 底板16
    bottom->setCurrentIndex(15); // now 底板16
    QList<int> got;
    for (const auto &args : shown)
        got << args.at(0).toInt();
    // In order: board 16 shown, shield page, index shift, interface page, board 16 again.
    QCOMPARE(got, (QList<int>{1, 0, 0, 0, 1}));
    QCOMPARE(bottom->widget(16), child<QWidget>(&page, "tab_11"));
}

void TestStationPage::imuPageFollowsTheSetting()
{
    MultiCalib page;
    page.setClockSource([this] { return now; });
    auto *top = child<QTabWidget>(&page, "tabWidget_top");
    QWidget *imu = child<QWidget>(&page, "tab_imu");
    // Moves the following pages up by one, so the IMU page can't be found or removed by a fixed
    // index.
    top->removeTab(1); // a page removed before it
    imuPlotEnabled = 1;
    now += 0.5;
    page.display_calib_multi();
    QVERIFY(top->indexOf(imu) >= 0);
    QCOMPARE(top->tabText(top->indexOf(imu)), QStringLiteral("IMU"));
    imuPlotEnabled = 0;
    now += 0.5;
    page.display_calib_multi();
    QCOMPARE(top->indexOf(imu), -1);
    // Seven at the start less the one removed above. The IMU page came and went without taking
    // another with it.
    QCOMPARE(top->count(), 6);
}

void TestStationPage::plotsKeepOnlyTheirWindow()
{
    MultiCalib page;
    page.show();
    page.setClockSource([this] { return now; });
    imuPlotEnabled = 1;
    // Marks board 1's link as open without a real port; its data is put straight into the shared
    // table below.
    portConnectedFlag[0] = 1;
    imuStatusTable.update(0, [](ImuStatusTable::Board &b) {
        for (int i = 0; i < 16; ++i) {
            b.imu[i].accx = 3.0f;
            b.imu[i].accy = 4.0f;
            b.imu[i].temp = 25.0f;
        }
    });
    now += 0.2;
    // The IMU page must be in the tab widget before it can be made the current one.
    page.display_calib_multi(); // inserts the IMU page
    child<QTabWidget>(&page, "tabWidget_top")->setCurrentWidget(child<QWidget>(&page, "tab_imu"));
    child<QTabWidget>(&page, "tabWidget_bottom")->setCurrentIndex(1); // 底板1
    child<QComboBox>(&page, "comboBox_module_35")->setCurrentIndex(3);  // norm
    // An hour of refreshes at 7 per second.
    for (int k = 0; k < 3600 * 7; ++k) {
        now += 1.0 / 7.0;
        page.display_calib_multi();
    }
    auto *accel = child<QCustomPlot>(&page, "calib_multi_plot1");
    QVERIFY(accel->graph(0)->dataCount() > 50);
    // Ten seconds at 7 refreshes per second are about 70 points; 80 leaves room for those at the
    // edge.
    QVERIFY(accel->graph(0)->dataCount() <= 80);
    QVERIFY(accel->graph(0)->data()->constBegin()->key >= now - 10.5);
    // The square root of 9 + 16 + 0 is 5, which also shows that the selected quantity is plotted
    // and not a single axis.
    QCOMPARE(accel->graph(5)->data()->constBegin()->value, 5.0); // the norm of (3, 4, 0)
    QVERIFY(accel->xAxis->range().upper <= now && accel->xAxis->range().upper > now - 0.2);
    // The axis length is a sum of doubles, so it is compared with a tolerance.
    QVERIFY(qAbs(accel->xAxis->range().size() - 10.0) < 1e-9);
    portConnectedFlag[0] = 0;
}

void TestStationPage::clearEmptiesEveryTotalsRow()
{
    MultiCalib page;
    auto *totals = child<QTableWidget>(&page, "tableWidget_calib_multi_total");
    // A cell in the serial row, which refreshes of the IMU columns would not overwrite when its
    // board is gone.
    totals->setItem(17, 3, new QTableWidgetItem(QStringLiteral("SN of a board gone")));
    page.clear_calib_multi_table(); // the quantity layout has 20 rows
    QCOMPARE(totals->rowCount(), 20);
    QCOMPARE(totals->item(16, 0)->text(), QStringLiteral("底板版本号"));
    QCOMPARE(totals->item(17, 3)->text(), QString());
    page.showSummaryLayout();
    // The summary uses the same table with 84 rows, so the clear has to go by the present row
    // count and not by the 20 of the other layout.
    QCOMPARE(totals->rowCount(), 84);
    // Temperature, version and serial rows of the summary, as the others.
    for (int row : {40, 50, 62, 64, 65})
        totals->setItem(row, 3, new QTableWidgetItem(QStringLiteral("old")));
    page.clear_calib_multi_table();
    QCOMPARE(totals->rowCount(), 84);
    for (int row : {40, 50, 62, 64, 65})
        QVERIFY2(totals->item(row, 3)->text().isEmpty(), qPrintable(QString::number(row)));
    // Column 0 holds the row titles and must survive the clear.
    QCOMPARE(totals->item(64, 0)->text(), QStringLiteral("底板版本号"));
    auto *board = child<QTableWidget>(&page, "tableWidget_calib_multi2");
    board->setItem(31, 4, new QTableWidgetItem(QStringLiteral("kept")));
    page.clear_calib_multi_table();
    // The clear is limited to the totals here: this cell of a board's own table keeps its text.
    QCOMPARE(board->item(31, 4)->text(), QStringLiteral("kept"));
}

void TestStationPage::quantitySwitchEmptiesIdentityCells()
{
    MultiCalib page;
    auto *totals = child<QTableWidget>(&page, "tableWidget_calib_multi_total");
    // The line is split at the underscores into board number, version and serial number. Board 3
    // fills column 3, since column 0 holds the titles.
    page.rev_log_from_worker(37, QStringLiteral("3_20240101_111222333"));
    QCOMPARE(totals->item(16, 3)->text(), QStringLiteral("20240101"));
    QCOMPARE(totals->item(17, 3)->text(), QStringLiteral("111222333"));
    child<QComboBox>(&page, "comboBox_calib_multi_total")->setCurrentIndex(5);
    QCOMPARE(totals->item(16, 0)->text(), QStringLiteral("底板版本号"));
    // Either form counts as empty: the cell may have no item at all, or one without text.
    QVERIFY(!totals->item(16, 3) || totals->item(16, 3)->text().isEmpty());
    QVERIFY(!totals->item(17, 3) || totals->item(17, 3)->text().isEmpty());
    // Until the board answers again.
    page.rev_log_from_worker(37, QStringLiteral("3_20240102_111222333"));
    QCOMPARE(totals->item(16, 3)->text(), QStringLiteral("20240102"));
}

void TestStationPage::repeatedRunEndShowsTheSummaryAgain_data()
{
    QTest::addColumn<uint>("first");
    QTest::addColumn<uint>("second");
    QTest::newRow("Allan end twice") << 4870u << 4870u;
    QTest::newRow("turntable end twice") << 774u << 774u;
    QTest::newRow("turntable then Allan") << 774u << 4870u;
}

void TestStationPage::repeatedRunEndShowsTheSummaryAgain()
{
    QFETCH(uint, first);
    QFETCH(uint, second);
    MultiCalib page;
    page.setClockSource([this] { return now; });
    // Moves the clock on by 2 seconds and refreshes once, so each step of the test is one
    // deliberate update.
    auto refresh = [&] {
        now += 2.0;
        page.display_calib_multi();
    };
    refresh();
    QVERIFY(!page.isSummaryShown());
    expectedCalibFlag = first; // as the command page's Allan end sets it
    refresh();
    QVERIFY(page.isSummaryShown());
    // Choosing a quantity leaves the summary, which allows the next run end to prove that it
    // brings the summary back.
    child<QComboBox>(&page, "comboBox_calib_multi_total")->setCurrentIndex(3);
    refresh();
    QVERIFY(!page.isSummaryShown());
    // May be the value the flag already had. Comparing it with the last value seen would miss such
    // a second run end, so the page must notice the setting itself.
    expectedCalibFlag = second; // the next run end
    refresh();
    QVERIFY(page.isSummaryShown());
    child<QComboBox>(&page, "comboBox_calib_multi_total")->setCurrentIndex(4);
    refresh(); // no new run end: the operator's choice stays
    // The flag was not set again, so the refresh must not override the choice just made.
    QVERIFY(!page.isSummaryShown());
    // The flag is global and init() does not reset it here.
    expectedCalibFlag = 0;
}

void TestStationPage::boardSerialNumbersRepeated_data()
{
    QTest::addColumn<QStringList>("identities");
    QTest::addColumn<bool>("repeated");
    QTest::newRow("none answered") << QStringList() << false;
    QTest::newRow("all different")
        << QStringList{QStringLiteral("1_20240101_111"), QStringLiteral("2_20240101_222"),
                       QStringLiteral("16_20240101_333")}
        << false;
    // Boards 3 and 7 share 555 although their versions differ: the serial number alone is
    // compared, and the boards need not be neighbours.
    QTest::newRow("two boards, one number")
        << QStringList{QStringLiteral("3_20240101_555"), QStringLiteral("5_20240101_444"),
                       QStringLiteral("7_20240102_555")}
        << true;
    // Covers both ends of the range, which a loop stopping one board early would miss.
    QTest::newRow("the first and the last board")
        << QStringList{QStringLiteral("1_20240101_777"), QStringLiteral("16_20240101_777")} << true;
    // The second answer replaces the first for the same board, so a board is not compared with
    // itself.
    QTest::newRow("one board answering twice") << QStringList{QStringLiteral("4_20240101_888"),
                                                              QStringLiteral("4_20240101_888")}
                                               << false;
}

void TestStationPage::boardSerialNumbersRepeated()
{
    QFETCH(QStringList, identities);
    QFETCH(bool, repeated);
    MultiCalib page;
    for (const QString &line : identities)
        page.rev_log_from_worker(37, line);
    // Despite the name, true means that a serial number is repeated, and false that all are
    // different or none is known.
    QCOMPARE(page.check_mother_board_sn_unique(), repeated);
}

QTEST_MAIN(TestStationPage)
#include "tst_station_page.moc"
