// The real main window, offscreen: the identity side bar as a table of tuples
// to texts and colours, the baud selector, the page wiring counted over several
// connects, and the whole operator path against the simulated module on a
// pseudo-terminal (connect, identity, recording, refused disconnect, disconnect).
#include "AppSettings.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "SimModule.h"
#include "WorkerThread.h"
#include "WindowRig.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// QObject::receivers() is protected; the window's signals are what we count.
// A derived class may name the protected member, and the member pointer it
// yields applies to any QObject (no cast of an object to a type it is not).
struct ReceiverCount : QObject {
    static int of(const QObject *sender, const char *signal)
    {
        int (QObject::*receivers)(const char *) const = &ReceiverCount::receivers;
        return (sender->*receivers)(signal);
    }
};

template <typename T = QLabel>
T *child(QWidget *window, const char *name)
{
    T *w = window->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

QString text(QWidget *window, const char *name)
{
    return child<QLabel>(window, name)->text();
}

QString sheet(QWidget *window, const char *name)
{
    return child<QLabel>(window, name)->styleSheet();
}

// Answers the next modal dialog from the event loop: a file dialog with a path,
// a message box by recording its text and pressing its default button.
void answerNextDialog(const QString &path, QString *messageText = nullptr,
                      QMessageBox::StandardButton press = QMessageBox::NoButton)
{
    QTimer::singleShot(0, [path, messageText, press] {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() != nullptr, 5000);
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            files->selectFile(path);
            QMetaObject::invokeMethod(files, "accept");
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (messageText)
                *messageText = box->text();
            if (press != QMessageBox::NoButton)
                box->button(press)->click();
            else
                box->accept();
        } else {
            modal->close();
        }
    });
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void identityTuple_data();
    void identityTuple();
    void bootMarkThenNormal();
    void versionTextMask();
    void storedCustomBaud();
    void baudValidatorApplies();
    void detectedRateSelectsItem_data();
    void detectedRateSelectsItem();
    void pageMenuReachesEveryPage();
    void portThatDoesNotOpen();
    void operatorPath();
    void wiringOverSeveralConnects();
    void stationBlockOnlyFromStationPage();
    void uploadEndStopsRecording();
    // Last: its "Yes" quits the application, after which no modal loop runs.
    void closeWhileRecordingKeepsEveryByte();

private:
    void connectWindow(MainWindow &w);
    void disconnectWindow(MainWindow &w);
    std::unique_ptr<SimModule> sim;
    QTemporaryDir dir;
};

void TestMainWindow::initTestCase()
{
    registerLinkMetaTypes();
    latencySetting = 0; // no FTDI latency change on a pseudo-terminal
    sim.reset(new SimModule{115200});
    QVERIFY(sim->start());
}

void TestMainWindow::init()
{
    appSettings()->clear();
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"),
                            QStringList{sim->portName(), QStringLiteral("/nonexistent/ttyX")});
    appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);
    recordingActive = 0;
    portConnectedFlag[0] = 0;
}

void TestMainWindow::cleanup()
{
    sim->stopStream();
    recordingActive = 0;
}

void TestMainWindow::identityTuple_data()
{
    QTest::addColumn<QList<uint>>("tuple"); // sw, hw, sn0, sn1, sn2, board word, model, cfg, cal, role
    QTest::addColumn<QStringList>("texts"); // sw, hw, board, cfg, cal, role, sn01, sn2
    QTest::addColumn<QString>("snText");
    QTest::addColumn<QString>("versionSheet");
    QTest::newRow("serial words") << QList<uint>{7, 3, 1, 10, 4294967295u, 0x302E3156u, 7391, 0, 2, 1}
                                  << QStringList{"7", "3", "V10", "0", "2", "主机", "010000000a000000", "ffffffff"}
                                  << "010000000a000000ffffffff" << "color:blue";
    QTest::newRow("model 835 board 7") << QList<uint>{1, 2, 0x0A0B0C0D, 0, 0, 7, 835, 5, 6, 0}
                                       << QStringList{"1", "2", "835", "5", "6", "从机", "0d0c0b0a00000000", "00000000"}
                                       << "0d0c0b0a0000000000000000" << "color:blue";
    QTest::newRow("other model board 7") << QList<uint>{1, 2, 0, 0, 0, 7, 7391, 0, 0, 1}
                                         << QStringList{"1", "2", "7", "0", "0", "主机", "0000000000000000", "00000000"}
                                         << "000000000000000000000000" << "color:blue";
    QTest::newRow("bootloader") << QList<uint>{9, 8, 0, 0, 0, 0x544F4F42u, 835, 0, 0, 1}
                                << QStringList{"9", "8", "BOOT", "0", "0", "主机", "0000000000000000", "00000000"}
                                << "000000000000000000000000" << "background-color:green";
}

void TestMainWindow::identityTuple()
{
    QFETCH(QList<uint>, tuple);
    QFETCH(QStringList, texts);
    MainWindow w;
    w.displayVersionValue(tuple[0], tuple[1], tuple[2], tuple[3], tuple[4], tuple[5], uint16_t(tuple[6]),
                          uint8_t(tuple[7]), uint8_t(tuple[8]), uint8_t(tuple[9]));
    const char *labels[] = {"label_side_software_version", "label_side_hardware_version", "label_side_board_version",
                            "label_side_config_fault_code", "label_side_calib_fault_code", "label_side_master_slave",
                            "label_side_sn_0_sn1", "label_side_sn_2"};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(text(&w, labels[i]), texts.at(i));
    QFETCH(QString, snText);
    QFETCH(QString, versionSheet);
    QCOMPARE(deviceSnText, snText);
    QCOMPARE(sheet(&w, "label_side_software_version"), versionSheet);
}

void TestMainWindow::bootMarkThenNormal()
{
    MainWindow w;
    w.displayVersionValue(1, 2, 0, 0, 0, 0x544F4F42u, 835, 0, 0, 1);
    QCOMPARE(sheet(&w, "label_side_hardware_version"), QStringLiteral("background-color:yellow"));
    QCOMPARE(sheet(&w, "label_side_board_version"), QStringLiteral("background-color:red"));
    w.displayVersionValue(1, 2, 0, 0, 0, 7, 835, 0, 0, 2);
    for (const char *name : {"label_side_software_version", "label_side_hardware_version", "label_side_board_version"})
        QCOMPARE(sheet(&w, name), QStringLiteral("color:blue"));
    QCOMPARE(text(&w, "label_side_master_slave"), QStringLiteral("主机")); // role 2 leaves it as it was
}

void TestMainWindow::versionTextMask()
{
    MainWindow w;
    deviceSnText = QStringLiteral("keep");
    w.displayVersionByOtherPages("a", "b", "c", "d", "e", "f", "g", "h", "i", 0x05);
    QCOMPARE(text(&w, "label_side_software_version"), QStringLiteral("a"));
    QCOMPARE(text(&w, "label_side_board_version"), QStringLiteral("f"));
    QCOMPARE(text(&w, "label_side_sn_0_sn1"), QStringLiteral("cd"));
    QCOMPARE(text(&w, "label_side_sn_2"), QStringLiteral("e"));
    QCOMPARE(text(&w, "label_side_master_slave"), QStringLiteral("i"));
    QCOMPARE(sheet(&w, "label_side_software_version"), QStringLiteral("background-color:red"));
    QCOMPARE(sheet(&w, "label_side_hardware_version"), QStringLiteral("color:blue"));
    QCOMPARE(sheet(&w, "label_side_board_version"), QStringLiteral("background-color:red"));
    QCOMPARE(sheet(&w, "label_side_config_fault_code"), QStringLiteral("color:blue"));
    QCOMPARE(sheet(&w, "label_side_calib_fault_code"), QStringLiteral("color:blue"));
    QCOMPARE(deviceSnText, QStringLiteral("keep"));
}

void TestMainWindow::storedCustomBaud()
{
    appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 6);
    MainWindow w;
    w.show();
    auto *baud = child<QComboBox>(&w, "comboBox_baud");
    QVERIFY(baud->isEditable());
    QCOMPARE(baud->currentText(), QStringLiteral("Custom"));
    QVERIFY(child<QComboBox>(&w, "comboBox_custom")->isVisible());
    QVERIFY(child(&w, "label_custom_baud")->isVisible());
    // Picking from the custom list copies the rate.
    child<QComboBox>(&w, "comboBox_custom")->setCurrentIndex(2);
    QCOMPARE(baud->currentText(), QStringLiteral("256000"));
}

void TestMainWindow::baudValidatorApplies()
{
    MainWindow w;
    w.show();
    auto *baud = child<QComboBox>(&w, "comboBox_baud");
    QVERIFY(!baud->isEditable());
    // Twice through "Custom": every new line edit gets the validator again.
    for (int round = 0; round < 2; ++round) {
        baud->setCurrentIndex(baud->count() - 1);
        QVERIFY(baud->isEditable());
        QVERIFY(baud->lineEdit()->validator());
        baud->lineEdit()->setFocus();
        baud->lineEdit()->selectAll();
        QTest::keyClicks(baud->lineEdit(), QStringLiteral("0x12a3"));
        QCOMPARE(baud->currentText(), QStringLiteral("123")); // no leading zero, digits only
        baud->setCurrentIndex(1);
        QVERIFY(!baud->isEditable());
    }
}

void TestMainWindow::detectedRateSelectsItem_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("customShown");
    QTest::newRow("1500000") << "1500000" << 1 << false;
    QTest::newRow("115200") << "115200" << 5 << false;
    QTest::newRow("57600") << "57600" << 6 << true;
}

void TestMainWindow::detectedRateSelectsItem()
{
    MainWindow w;
    w.show();
    QFETCH(QString, rate);
    w.rev_log_from_worker(1, rate);
    auto *baud = child<QComboBox>(&w, "comboBox_baud");
    QFETCH(int, index);
    QFETCH(bool, customShown);
    QCOMPARE(baud->currentIndex(), index);
    QCOMPARE(child<QComboBox>(&w, "comboBox_custom")->isVisible(), customShown);
    if (baud->currentIndex() == 6)
        QCOMPARE(baud->currentText(), QStringLiteral("Custom"));
    w.rev_log_from_worker(2, QStringLiteral("查询波特率115200"));
    QCOMPARE(text(&w, "label_baud"), QStringLiteral("查询波特率115200"));
}

void TestMainWindow::pageMenuReachesEveryPage()
{
    MainWindow w;
    auto *button = child<QToolButton>(&w, "toolButton_pages");
    QVERIFY(button->menu());
    const QList<QAction *> actions = button->menu()->actions();
    QCOMPARE(actions.size(), 8);
    auto *stack = child<QStackedWidget>(&w, "stackedWidget");
    QCOMPARE(stack->count(), 14);
    const char *classes[] = {"AHRS_Dlg",      "InstrumentDlg",     "UserParamDlg",     "CMD_GenerateDlg",
                             "FirmwareUploader", "DecodeDlg",      "InnerParamDlg",    "NineIMUDlg",
                             "INS_Dlg",       "MultiCalib",        "IMU_Screening_Dlg", "Factory_K500_Dlg",
                             "Factory_835_Dlg", "AdditionalDlg"};
    for (int i = 0; i < 14; ++i)
        QCOMPARE(stack->widget(i)->metaObject()->className(), classes[i]);
    for (int i = 0; i < actions.size(); ++i) {
        actions[i]->trigger();
        QCOMPARE(stack->currentIndex(), 6 + i);
        QCOMPARE(int(currentPageIndex.load()), 6 + i);
    }
    // The start button follows the page: hidden on 6, shown on 7.
    w.showPage(6);
    QVERIFY(child<QPushButton>(&w, "pushButton_test")->isHidden());
    w.showPage(7);
    QVERIFY(!child<QPushButton>(&w, "pushButton_test")->isHidden());
}

void TestMainWindow::connectWindow(MainWindow &w)
{
    auto *ports = child<QComboBox>(&w, "comboBox_serial");
    const int item = portItem(ports, sim->portName());
    QVERIFY(item >= 0);
    ports->setCurrentIndex(item);
    QTest::mouseClick(child<QPushButton>(&w, "pushButton_connect"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(int(portConnectedFlag[0].load()), 1, 5000);
    QCOMPARE(child<QPushButton>(&w, "pushButton_connect")->text(), QStringLiteral("断开"));
}

void TestMainWindow::disconnectWindow(MainWindow &w)
{
    QTest::mouseClick(child<QPushButton>(&w, "pushButton_connect"), Qt::LeftButton);
    QCOMPARE(int(portConnectedFlag[0].load()), 0);
    QCOMPARE(child<QPushButton>(&w, "pushButton_connect")->text(), QStringLiteral("连接"));
}

void TestMainWindow::portThatDoesNotOpen()
{
    MainWindow w;
    w.show();
    auto *ports = child<QComboBox>(&w, "comboBox_serial");
    const int item = portItem(ports, QStringLiteral("/nonexistent/ttyX"));
    QVERIFY(item >= 0);
    QCOMPARE(ports->itemText(item), QStringLiteral("/nonexistent/ttyX # 虚拟串口"));
    ports->setCurrentIndex(item);
    QTest::mouseClick(child<QPushButton>(&w, "pushButton_connect"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(text(&w, "label_baud").startsWith(QStringLiteral("串口打开失败")), 5000);
    QCOMPARE(int(portConnectedFlag[0].load()), 0);
    QCOMPARE(child<QPushButton>(&w, "pushButton_connect")->text(), QStringLiteral(" 连接"));
    // The choice was stored whole.
    QCOMPARE(appSettings()->value(QStringLiteral("serial_port_index/serial1")).toString(),
             QStringLiteral("/nonexistent/ttyX # 虚拟串口"));
}

void TestMainWindow::operatorPath()
{
    SimIdentity id;
    id.softwareVersion = 20251231;
    id.hardwareVersion = 4;
    id.sn0 = 0x11223344;
    id.sn1 = 0x55667788;
    id.sn2 = 0x99AABBCC;
    id.model = 835;
    id.masterSlave = 0;
    sim->setIdentity(id);

    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    connectWindow(w);
    QVERIFY(w.lastWiring().failed.isEmpty());
    QCOMPARE(w.lastWiring().made, 48);
    const QImage okIcon = child(&w, "label_connected_status")->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(okIcon, QImage(QStringLiteral(":/images/is_ok.png")).convertToFormat(okIcon.format()));
    QVERIFY(!okIcon.isNull());

    // Identity in the side bar.
    QTRY_COMPARE_WITH_TIMEOUT(text(&w, "label_side_software_version"), QStringLiteral("20251231"), 5000);
    QCOMPARE(text(&w, "label_side_hardware_version"), QStringLiteral("4"));
    QCOMPARE(text(&w, "label_side_board_version"), QStringLiteral("835"));
    QCOMPARE(text(&w, "label_side_master_slave"), QStringLiteral("从机"));
    QCOMPARE(text(&w, "label_side_sn_0_sn1"), QStringLiteral("4433221188776655"));
    QCOMPARE(text(&w, "label_side_sn_2"), QStringLiteral("ccbbaa99"));
    QCOMPARE(sheet(&w, "label_side_software_version"), QStringLiteral("color:blue"));
    QCOMPARE(deviceSnText, QStringLiteral("4433221188776655ccbbaa99"));

    // Recording: click the record label, choose a path, stream, compare bytes.
    auto *record = child(&w, "label_record");
    QVERIFY(record->isVisible());
    const QString path = dir.filePath(QStringLiteral("window.dat"));
    QVERIFY(sim->waitForFlush(3000));
    QTest::qWait(200); // the identity answers are in before the file opens
    answerNextDialog(path);
    QTest::mouseClick(record, Qt::LeftButton);
    QCOMPARE(int(recordingActive.load()), 1);
    QCOMPARE(text(&w, "label_bottom_record_file_path"), QStringLiteral("保存路径：") + path);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 3000);

    sim->clearSentBytes();
    sim->setKeepSentBytes(true);
    sim->setStreamRate(500);
    sim->startStream(SimStream::Ahrs);
    QTest::qWait(300);
    const qint64 early = QFileInfo(path).size();
    QTest::qWait(500);
    sim->stopStream();
    QVERIFY(sim->waitForFlush(3000));
    sim->setKeepSentBytes(false);
    const QByteArray sent = sim->sentBytes();
    QVERIFY(sent.size() > 1000);
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(path).size(), qint64(sent.size()), 5000);
    QVERIFY(early > 0 && early < sent.size()); // it grew while the stream ran

    // Disconnecting while recording is refused.
    QString message;
    answerNextDialog(QString(), &message);
    QTest::mouseClick(child<QPushButton>(&w, "pushButton_connect"), Qt::LeftButton);
    QCOMPARE(message, QStringLiteral("请先关闭数据存储!"));
    QCOMPARE(int(portConnectedFlag[0].load()), 1);

    // Stop the recording; the file holds exactly what the module sent.
    QTest::mouseClick(record, Qt::LeftButton);
    QCOMPARE(int(recordingActive.load()), 0);
    QVERIFY(text(&w, "label_bottom_record_file_path").isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), sent);

    disconnectWindow(w);
    for (const char *name : {"label_side_software_version", "label_side_hardware_version",
                             "label_side_board_version", "label_side_config_fault_code",
                             "label_side_calib_fault_code", "label_side_master_slave"})
        QCOMPARE(text(&w, name), QStringLiteral("N/A"));
    QCOMPARE(text(&w, "label_side_sn_0_sn1"), QStringLiteral("N/A"));
    QVERIFY(text(&w, "label_side_sn_2").isEmpty());
    QVERIFY(!record->isVisible());
    sim->setIdentity(SimIdentity());
}

void TestMainWindow::wiringOverSeveralConnects()
{
    MainWindow w;
    w.show();
    const int before = ReceiverCount::of(&w, SIGNAL(cmd_start(uint32_t)));
    QCOMPARE(before, 0);
    for (int round = 0; round < 3; ++round) {
        connectWindow(w);
        QVERIFY2(w.lastWiring().failed.isEmpty(), qPrintable(w.lastWiring().failed.join('\n')));
        // Rows between the window and the pages are made once and then found in place.
        QCOMPARE(w.lastWiring().made, round == 0 ? 48 : 40);
        QCOMPARE(w.lastWiring().existing, round == 0 ? 0 : 8);
        disconnectWindow(w);
    }
    connectWindow(w);
    // AHRS, instrument, nine-axis and INS pages: one connection each.
    QCOMPARE(ReceiverCount::of(&w, SIGNAL(cmd_start(uint32_t))), 4);
    QCOMPARE(ReceiverCount::of(&w, SIGNAL(signal_file_recoding(QString, int, int, int))), 1);
    // Only the current worker hears the window; the old ones were torn down.
    QPointer<WorkerThread> current = w.worker();
    QVERIFY(current);
    sim->clearCommands();
    QCOMPARE(ReceiverCount::of(&w, SIGNAL(signal_closePort())), 1);
    QSignalSpy starts(&w, &MainWindow::cmd_start);
    QTest::mouseClick(child<QPushButton>(&w, "pushButton_test"), Qt::LeftButton);
    QCOMPARE(starts.count(), 1);
    QCOMPARE(starts.at(0).at(0).toUInt(), 0u);
    // And the module hears the stream start once, not once per past connect.
    QVERIFY(sim->waitForCommand(SimModule::kStreamCommand, 2000));
    QTest::qWait(300);
    QCOMPARE(sim->commandCount(SimModule::kStreamCommand), 1);
    disconnectWindow(w);
}

void TestMainWindow::stationBlockOnlyFromStationPage()
{
    MainWindow w;
    w.show();
    w.showPage(9);
    connectWindow(w);
    QVERIFY(w.lastWiring().failed.isEmpty());
    QCOMPARE(w.lastWiring().made, 48 + 12);
    QCOMPARE(ReceiverCount::of(&w, SIGNAL(cmd_start(uint32_t))), 5);
    QVERIFY(child(&w, "label_record")->isVisible());
    disconnectWindow(w);
    w.showPage(0);
    connectWindow(w);
    QCOMPARE(w.lastWiring().made, 40); // no station block from page 0
    QCOMPARE(ReceiverCount::of(&w, SIGNAL(signal_connect_serial_port(uint8_t))), 1); // kept from before
    QCOMPARE(ReceiverCount::of(w.worker(), SIGNAL(signal_send_835e_calib())), 0);
    disconnectWindow(w);
}

void TestMainWindow::uploadEndStopsRecording()
{
    MainWindow w;
    w.show();
    connectWindow(w);
    const QString path = dir.filePath(QStringLiteral("upload.dat"));
    answerNextDialog(path);
    QTest::mouseClick(child(&w, "label_record"), Qt::LeftButton);
    QCOMPARE(int(recordingActive.load()), 1);
    w.upload_finish();
    QCOMPARE(int(recordingActive.load()), 0);
    QVERIFY(text(&w, "label_bottom_record_file_path").isEmpty());
    QCOMPARE(int(portConnectedFlag[0].load()), 0);
    QCOMPARE(text(&w, "label_side_software_version"), QStringLiteral("N/A"));
    QVERIFY(!child(&w, "label_record")->isVisible());
}

void TestMainWindow::closeWhileRecordingKeepsEveryByte()
{
    auto *w = new MainWindow;
    w->show();
    connectWindow(*w);
    QVERIFY(sim->waitForFlush(3000));
    QTest::qWait(300);
    const QString path = dir.filePath(QStringLiteral("close.dat"));
    answerNextDialog(path);
    QTest::mouseClick(child(w, "label_record"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 3000);
    sim->clearSentBytes();
    sim->setKeepSentBytes(true);
    sim->setStreamRate(2000);
    sim->startStream(SimStream::Ahrs);
    QTest::qWait(400);
    sim->stopStream();
    QVERIFY(sim->waitForFlush(3000));
    sim->setKeepSentBytes(false);
    QPointer<QThread> thread = w->worker()->thread();

    // "No" leaves everything as it was.
    answerNextDialog(QString(), nullptr, QMessageBox::No);
    w->close();
    QVERIFY(w->isVisible());
    QCOMPARE(int(recordingActive.load()), 1);

    QString question;
    answerNextDialog(QString(), &question, QMessageBox::Yes);
    w->close();
    QCOMPARE(question, QStringLiteral("请确认是否关闭上位机"));
    // The link is down and the file closed before the window is gone.
    QVERIFY(!w->worker());
    QVERIFY(thread.isNull() || thread->isFinished());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), sim->sentBytes());
    QCOMPARE(appSettings()->value(QStringLiteral("main_index/index")).toInt(), 0);
    delete w;
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
