// The main window when the link meets faults, against simulated modules on
// pseudo-terminals: a port that vanishes mid-stream (during a recording), a
// port that is gone before the connect, a recording that can no longer be
// written, a close while a parameter sequence waits, the port selector's
// re-listing, a stored baud index outside the list, and identity frames that
// repeat what the side bar already shows.
#include "AppSettings.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "SimModule.h"
#include "TestPattern.h"
#include "WindowRig.h"
#include "WorkerThread.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

template <typename T = QLabel>
T *child(QWidget *window, const char *name)
{
    T *w = window->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

// Chooses a path in the next file dialog.
void chooseFileInNextDialog(const QString &path)
{
    QTimer::singleShot(0, [path] {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()) != nullptr, 5000);
        auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        files->selectFile(path);
        QMetaObject::invokeMethod(files, "accept");
    });
}

// Texts of the operator boxes the window has shown and not yet closed.
QStringList boxTexts(QWidget *window)
{
    QStringList texts;
    for (QMessageBox *box : window->findChildren<QMessageBox *>())
        if (box->isVisible())
            texts << box->text();
    return texts;
}

bool anyContains(const QStringList &texts, const QString &part)
{
    for (const QString &t : texts)
        if (t.contains(part))
            return true;
    return false;
}

// Counts the style changes a widget goes through.
class StyleChanges : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::StyleChange)
            ++count;
        return false;
    }
};

} // namespace

class TestMainWindowLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerLinkMetaTypes();
        latencySetting = 0;
    }
    void init()
    {
        appSettings()->clear();
        appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);
        recordingActive = 0;
        portConnectedFlag[0] = 0;
    }
    void cleanup()
    {
        recordingActive = 0;
        portConnectedFlag[0] = 0;
    }

    void storedBaudOutOfRange_data()
    {
        QTest::addColumn<int>("stored");
        QTest::newRow("negative") << -1;
        QTest::newRow("one past the list") << 7;
        QTest::newRow("far out") << 99;
    }
    void storedBaudOutOfRange()
    {
        QFETCH(int, stored);
        SimModule sim{115200};
        QVERIFY(sim.start());
        appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{sim.portName()});
        appSettings()->setValue(QStringLiteral("serial_port/baudrate"), stored);
        MainWindow w;
        w.show();
        auto *baud = child<QComboBox>(&w, "comboBox_baud");
        QCOMPARE(baud->currentIndex(), 5);
        QCOMPARE(baud->currentText(), QStringLiteral("115200"));
        QVERIFY(!baud->isEditable());
        QVERIFY(connectWindowTo(w, sim.portName()));
        QCOMPARE(mainBaudSetting.load(), 115200u);
        QCOMPARE(appSettings()->value(QStringLiteral("serial_port/baudrate")).toInt(), 5);
        QVERIFY(sim.waitForCommand(1, 3000));
        QCOMPARE(sim.hostBaud(), 115200u);
    }

    // Moving the mouse over the port selector brings the list up to date but
    // keeps the port the operator chose, and the connect goes there.
    void portChoiceKeptOnRelist()
    {
        SimModule a{115200}, b{115200};
        QVERIFY(a.start());
        QVERIFY(b.start());
        appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{a.portName(), b.portName()});
        appSettings()->setValue(QStringLiteral("serial_port_index/serial1"),
                                a.portName() + QStringLiteral(" # 虚拟串口"));
        MainWindow w;
        w.show();
        auto *ports = child<QComboBox>(&w, "comboBox_serial");
        QCOMPARE(ports->currentIndex(), portItem(ports, a.portName()));
        ports->setCurrentIndex(portItem(ports, b.portName()));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(ports, &enter);
        QCOMPARE(ports->currentIndex(), portItem(ports, b.portName()));
        QTest::mouseClick(child<QPushButton>(&w, "pushButton_connect"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(int(portConnectedFlag[0].load()), 1, 5000);
        QCOMPARE(currentPortName, b.portName());
        QVERIFY(b.waitForCommand(1, 3000));
        QCOMPARE(a.commandCount(1), 0);
    }

    // The port hangs up in the middle of a recording: every byte received is
    // in the file, the window is back to disconnected and tells the operator.
    void vanishedPortDuringRecording()
    {
        QTemporaryDir dir;
        auto sim = std::make_unique<SimModule>(921600);
        QVERIFY(sim->start());
        const QString port = sim->portName();
        appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{port});
        appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 2);
        MainWindow w;
        w.show();
        QVERIFY(connectWindowTo(w, port));
        QVERIFY(sim->waitForFlush(3000));
        QTest::qWait(300);
        const QString path = dir.filePath(QStringLiteral("lost.dat"));
        chooseFileInNextDialog(path);
        QTest::mouseClick(child(&w, "label_record"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 3000);
        QCOMPARE(int(recordingActive), 1);
        sim->clearSentBytes();
        sim->setKeepSentBytes(true);
        sim->setStreamRate(2000);
        sim->startStream(SimStream::Ahrs);
        QTest::qWait(400);
        sim->stopStream();
        QVERIFY(sim->waitForFlush(3000));
        QTest::qWait(200);
        const QByteArray sent = sim->sentBytes();
        QVERIFY(sent.size() > 10000);
        sim.reset(); // unplugged

        QTRY_VERIFY_WITH_TIMEOUT(anyContains(boxTexts(&w), port), 5000);
        QCOMPARE(int(portConnectedFlag[0].load()), 0);
        QCOMPARE(child<QPushButton>(&w, "pushButton_connect")->text(), QStringLiteral("连接"));
        QCOMPARE(int(recordingActive), 0);
        QVERIFY(child(&w, "label_bottom_record_file_path")->text().isEmpty());
        QVERIFY(!child(&w, "label_record")->isVisible());
        QTRY_VERIFY(!w.worker()->portIsOpen());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), sent);
    }

    void connectToVanishedPort()
    {
        // A pseudo-terminal's number is soon reused by another test running in
        // parallel, so the vanished port is a path that cannot come back.
        QTemporaryDir dir;
        const QString port = dir.filePath(QStringLiteral("ttyGone"));
        appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{port});
        MainWindow w;
        w.show();
        QVERIFY(!connectWindowTo(w, port, 1500));
        QTRY_VERIFY_WITH_TIMEOUT(anyContains(boxTexts(&w), QStringLiteral("打开失败")), 5000);
        QVERIFY(anyContains(boxTexts(&w), port));
        QCOMPARE(int(portConnectedFlag[0].load()), 0);
    }

    // The recording's file reaches the size the system allows: what was
    // written stays, the recording stops, the operator is told.
    void recordingThatCannotBeWritten()
    {
        QTemporaryDir dir;
        SimModule sim{921600};
        QVERIFY(sim.start());
        appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{sim.portName()});
        appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 2);
        MainWindow w;
        w.show();
        QVERIFY(connectWindowTo(w, sim.portName()));
        QVERIFY(sim.waitForFlush(3000));
        QTest::qWait(300);
        const QString path = dir.filePath(QStringLiteral("full.dat"));
        chooseFileInNextDialog(path);
        QTest::mouseClick(child(&w, "label_record"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 3000);

        constexpr rlim_t kLimit = 50000;
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = kLimit;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        sim.clearSentBytes();
        sim.setKeepSentBytes(true);
        sim.injectRaw(lcgPattern(200000, 7));
        QTRY_VERIFY_WITH_TIMEOUT(anyContains(boxTexts(&w), path), 10000);
        setrlimit(RLIMIT_FSIZE, &before);
        QVERIFY(sim.waitForFlush(3000));

        QCOMPARE(int(recordingActive), 0);
        // The box comes with the write failure's label; the record control is
        // reset by the end-of-recording label after it, which a busy link
        // thread may send a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(child(&w, "label_bottom_record_file_path")->text().isEmpty(), 5000);
        // The link stays up; only the recording has ended.
        QCOMPARE(int(portConnectedFlag[0].load()), 1);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.size(), qint64(kLimit));
        QCOMPARE(f.readAll(), sim.sentBytes().left(int(kLimit)));
    }

    // Closing the window while a parameter set waits for an answer that never
    // comes: the close returns promptly, the link's thread is gone with the
    // window and no frame reaches the module afterwards.
    void closeDuringAParameterWait()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        sim.setCommandHandler([](const HostCommand &c, SimModule &) { return c.isLong && c.id == 14; });
        appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{sim.portName()});
        auto *w = new MainWindow;
        w->show();
        QVERIFY(connectWindowTo(*w, sim.portName()));
        WorkerThread *worker = w->worker();
        QPointer<QThread> thread = worker->thread();
        QMetaObject::invokeMethod(worker, [worker] { worker->set_normal_param_one_param(2.5f, 114); },
                                  Qt::QueuedConnection);
        QVERIFY(sim.waitForCommand(14, 5000, 3));
        QElapsedTimer clock;
        clock.start();
        delete w;
        const qint64 closeMs = clock.elapsed();
        const int atClose = sim.commandCount(14);
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 5000);
        // The close did not have to give up waiting for the link (5 s).
        QVERIFY2(closeMs < 4500, qPrintable(QString::number(closeMs)));
        QTest::qWait(300);
        QVERIFY(sim.commandCount(14) <= atClose + 1);
    }

    // An identity that repeats what the side bar shows restyles nothing.
    void repeatedIdentityTouchesNoLabel()
    {
        MainWindow w;
        w.show();
        auto *label = child(&w, "label_side_software_version");
        StyleChanges changes;
        label->installEventFilter(&changes);
        w.displayVersionValue(7, 3, 1, 2, 3, 0x302E3156u, 7391, 0, 0, 1);
        QCOMPARE(label->text(), QStringLiteral("7"));
        const int first = changes.count;
        for (int i = 0; i < 20; ++i)
            w.displayVersionValue(7, 3, 1, 2, 3, 0x302E3156u, 7391, 0, 0, 1);
        QCOMPARE(changes.count, first);
        w.displayVersionValue(8, 3, 1, 2, 3, 0x544F4F42u, 7391, 0, 0, 1);
        QCOMPARE(label->text(), QStringLiteral("8"));
        QVERIFY(changes.count > first);
        QCOMPARE(label->styleSheet(), QStringLiteral("background-color:green"));
    }
};

QTEST_MAIN(TestMainWindowLink)
#include "tst_mainwindow_link.moc"
