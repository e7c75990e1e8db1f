// The two factory test pages through the real main window and the real link,
// against the simulated module, in a working folder of their own: the 835
// timeline with its reboot, a module that ignores the reboot, the next module
// after a silence, the K500 timeline with the gyro calibration and its
// read-back, the registers, the result lines, the settings, and the boxes.
#include "AppSettings.h"
#include "DeviceParamTable.h"
#include "FactorySound.h"
#include "FormChild.h"
#include "Factory_835_Dlg.h"
#include "Factory_K500_Dlg.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "ProductionRegister.h"
#include "SimBytes.h"
#include "SimModule.h"
#include "SqliteFile.h"
#include "WindowRig.h"
#include "WorkingFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

namespace {

constexpr int k835Page = 12;
constexpr int kK500Page = 11;
// The pages' seconds run this much faster than real ones: the timelines take
// a fraction of their length, while a gap of the stream still needs well over
// half a real second to count as a silence.
constexpr double kSpeed = 2.0;
constexpr int kWaitMs = 30000;

QByteArray record835(uint32_t sn0, uint32_t sn1, uint32_t sn2)
{
    QByteArray p(SimModule::kFactory835Size, '\0');
    put32(p, 0, 211021);
    put32(p, 4, 3);
    put32(p, 8, 835);
    put32(p, 12, sn0);
    put32(p, 16, sn1);
    put32(p, 20, sn2);
    for (int g = 0; g < 4; ++g) {
        for (int k = 0; k < 7; ++k)
            put16(p, 29 + 2 * (g * 7 + k), uint16_t(int16_t(100 * (g + 1) + k)));
        for (int k = 0; k < 6; ++k)
            put16(p, 89 + 2 * (g * 6 + k), uint16_t(20 + 10 * g + k)); // well below every limit
    }
    p[85] = 0;  // status A
    p[86] = 32; // status B
    p[87] = 51; // status C
    p[88] = 0;  // status D
    put32(p, 137, 168000000);
    p[145] = 1; // status E seen
    return p;
}

QByteArray recordK500(uint32_t sn0, uint32_t sn1, uint32_t sn2)
{
    QByteArray p(SimModule::kFactoryK500Size, '\0');
    put32(p, 0, 1001);
    put32(p, 4, 2);
    put16(p, 8, 7391);
    put32(p, 10, sn0);
    put32(p, 14, sn1);
    put32(p, 18, sn2);
    putF(p, 35, 1.0f); // IMU 1 acc z
    putF(p, 51, 36.5f);
    putF(p, 63, 1.0f); // IMU 2 acc z
    putF(p, 79, 37.0f);
    const float noise[6] = {0.002f, 0.003f, 0.004f, 0.05f, 0.06f, 0.07f};
    for (int q = 0; q < 6; ++q) {
        putF(p, 85 + 4 * (2 * q), noise[q]);
        putF(p, 85 + 4 * (2 * q + 1), noise[q] * 1.5f);
    }
    put32(p, 133, 84000000);
    putF(p, 137, 3.3f);
    p[141] = 1;
    p[142] = 1;
    return p;
}

using SqliteFile::registerRows;

// The result lines of a log file, header first.
QStringList logLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

struct SentCommand {
    uint16_t id;
    float cm1;
    double pageTime;
};

} // namespace

class TestFactoryWindow : public QObject
{
    Q_OBJECT

    WorkingFolder workDir;
    std::unique_ptr<SimModule> sim;
    std::unique_ptr<MainWindow> window;
    Factory_835_Dlg *p835 = nullptr;
    Factory_K500_Dlg *pK500 = nullptr;
    QElapsedTimer realTime;
    QStringList sounds;           // with the page time: "start.wav@12.3"
    QVector<SentCommand> sent835; // what the 835 page asked the link to send
    QVector<SentCommand> sentK500;
    QStringList notices;
    QStringList boxes;
    std::function<void()> duringNotice; // runs inside the next notice

    double pageNow() const { return 1000.0 + double(realTime.nsecsElapsed()) / 1e9 * kSpeed; }

    // A notice holds the event loop as the real one does, a little shorter.
    ProductionRegister::Presenter presenter()
    {
        ProductionRegister::Presenter p;
        p.notice = [this](const QString &t) {
            notices << t;
            if (duringNotice) {
                auto run = std::move(duringNotice);
                duringNotice = nullptr;
                run();
            }
            QEventLoop loop;
            QTimer::singleShot(800, &loop, &QEventLoop::quit);
            loop.exec();
        };
        p.messageBox = [this](const QString &title, const QString &t) { boxes << title + QLatin1Char('|') + t; };
        p.sound = [this](const QString &r) { sounds << r; };
        return p;
    }

    QString status835() const { return labelText(p835, "label_835e_test_current_status"); }
    QString statusK500() const { return labelText(pK500, "label_ahrs_k500_test_current_status"); }

    // The module is unplugged: silent, deaf to stream requests, until plugged.
    void unplug()
    {
        sim->setCommandHandler([](const HostCommand &c, SimModule &) { return c.id == 3; });
        sim->stopStream();
    }
    void plug() { sim->setCommandHandler(nullptr); }

    // Page time of the nth playing of a sound, -1 if it did not play.
    double soundTime(const QString &name, int nth = 0) const
    {
        int seen = 0;
        for (const QString &s : sounds)
            if (s.startsWith(name + QLatin1Char('@')) && seen++ == nth)
                return s.mid(name.size() + 1).toDouble();
        return -1;
    }
    // The last playing: a test that a stall of the loaded machine cut short
    // starts again, and only its last start counts.
    double lastSoundTime(const QString &name) const
    {
        for (int i = sounds.size() - 1; i >= 0; --i)
            if (sounds.at(i).startsWith(name + QLatin1Char('@')))
                return sounds.at(i).mid(name.size() + 1).toDouble();
        return -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(workDir.enter());
        realTime.start();
        setFactorySoundSink([this](const QString &r) {
            sounds << r.section(QLatin1Char('/'), -1) + QLatin1Char('@') + QString::number(pageNow(), 'f', 3);
        });

        registerLinkMetaTypes();
        latencySetting = 0;
        sim.reset(new SimModule{115200});
        QVERIFY(sim->start());
        sim->setStreamRate(200);
        sim->setRebootSilence(400);
        appSettings()->clear();
        appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{sim->portName()});
        appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);
        window.reset(new MainWindow);
        p835 = qobject_cast<Factory_835_Dlg *>(window->page(k835Page));
        pK500 = qobject_cast<Factory_K500_Dlg *>(window->page(kK500Page));
        QVERIFY(p835 && pK500);
        // Set up at construction, in the working folder.
        QVERIFY(QFile::exists(workDir.filePath(QStringLiteral("imu1123.db"))));
        QVERIFY(QFile::exists(workDir.filePath(QStringLiteral("k500.db"))));
        for (auto *reg : {&p835->productionRegister(), &pK500->productionRegister()})
            reg->setPresenter(presenter());
        p835->setClock([this] { return pageNow(); });
        pK500->setClock([this] { return pageNow(); });
        connect(p835, &Factory_835_Dlg::Send_CMD_LONG_SIGNAL, this,
                [this](uint16_t id, float cm1, float, uint32_t, uint32_t, int32_t, int32_t) {
                    sent835.append({id, cm1, pageNow()});
                });
        connect(pK500, &Factory_K500_Dlg::Send_CMD_LONG_SIGNAL, this,
                [this](uint16_t id, float cm1, float, uint32_t, uint32_t, int32_t, int32_t) {
                    sentK500.append({id, cm1, pageNow()});
                });
        window->show();
        QVERIFY(connectWindowTo(*window, sim->portName()));
    }

    void cleanupTestCase()
    {
        setFactorySoundSink(nullptr);
        sim->stopStream();
        if (portConnectedFlag[0].load())
            QTest::mouseClick(child<QPushButton>(window.get(), "pushButton_connect"), Qt::LeftButton);
        window.reset();
        sim->stop();
    }

    void pageWaitsForAName()
    {
        sim->setFactory835Record(record835(1001, 2002, 3003));
        window->showPage(k835Page);
        QVERIFY(p835->tickTimer().isActive());
        QVERIFY(!pK500->tickTimer().isActive());
        // Every cell that a judgement may colour is there from the start.
        auto *table = child<QTableWidget>(p835, "tableWidget_835e");
        QCOMPARE(table->rowCount(), 13);
        QCOMPARE(table->columnCount(), 8);
        for (int r = 0; r < 13; ++r)
            for (int c = 0; c < 8; ++c)
                QVERIFY(table->item(r, c));
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("请输入姓名"), kWaitMs);
        // Every tick asks for the 835 stream all the same.
        QVERIFY(sim->waitForCommand(3, kWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(sim->stream() == SimStream::Factory835, kWaitMs);
        HostCommand request;
        for (const HostCommand &c : sim->commands())
            if (c.id == 3)
                request = c;
        QCOMPARE(request.cm1, 5.0f);
        QCOMPARE(request.cm2, 0.0f);
        QCOMPARE(request.cm3, 0x5AA5A55Au);
        QCOMPARE(request.cm4, 0xA55A5AA5u);
        QCOMPARE(request.cm5, 100);
        QCOMPARE(request.cm6, 200);
        QVERIFY(sounds.isEmpty());
    }

    void passing835()
    {
        // The operator types a name, then plugs the module in.
        unplug();
        sounds.clear();
        sim->clearCommands();
        // A comma in the name must not move the line's columns.
        child<QTextEdit>(p835, "textEdit_835e_test_user_name")->setPlainText(QStringLiteral("张,三"));
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("无连接，等待中"), kWaitMs);
        plug();
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("测试中，请注意保持静止！"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("测试通过"), kWaitMs);

        // One reboot, at about 5 s of the test.
        QCOMPARE(sim->commandCount(9), 1);
        QCOMPARE(sim->reboots(), 1);
        const double start = lastSoundTime(QStringLiteral("start.wav"));
        QVERIFY(start > 0);
        // The start sound is heard a moment after the page took its start
        // time, hence the small margin below 5 s.
        double rebootAt = -1;
        for (const SentCommand &c : sent835)
            if (c.id == 9)
                rebootAt = c.pageTime - start;
        QVERIFY2(rebootAt > 4.9 && rebootAt < 6.5, qPrintable(QString::number(rebootAt)));
        const double passAt = soundTime(QStringLiteral("pass.wav")) - start;
        QVERIFY2(passAt > 9.9 && passAt < 11.5, qPrintable(QString::number(passAt)));
        QVERIFY(sounds.last().startsWith(QStringLiteral("pass.wav@")));
        QCOMPARE(soundTime(QStringLiteral("pass.wav"), 1), -1.0);

        auto *table = child<QTableWidget>(p835, "tableWidget_835e");
        QCOMPARE(table->item(0, 7)->background().color(), QColor(Qt::green));
        QCOMPARE(table->item(1, 7)->text(), QStringLiteral("168000000"));
        QCOMPARE(table->item(7, 1)->text(), QStringLiteral("0.02"));
        QCOMPARE(table->item(6, 4)->text(), QStringLiteral("4.06"));
        QCOMPARE(labelText(p835, "ahrs_v3v4_test1"), QStringLiteral("1"));
        QCOMPARE(labelText(p835, "ahrs_v3v4_test2"), QStringLiteral("1"));
        QCOMPARE(labelText(p835, "ahrs_v3v4_test3"), QStringLiteral("0"));
        QCOMPARE(labelText(window.get(), "label_side_software_version"), QStringLiteral("211021"));
        QCOMPARE(labelText(window.get(), "label_side_board_version"), QStringLiteral("835"));

        QCOMPARE(registerRows(workDir.filePath(QStringLiteral("imu1123.db")), QStringLiteral("imu1123")),
                 QStringList{QStringLiteral("100120023003=1")});
        const QStringList lines = logLines(p835->resultLogPath());
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).startsWith(QStringLiteral("test,sn,result,")));
        const QStringList f = lines.at(1).split(QLatin1Char(','));
        QCOMPARE(f.size(), 45);
        QCOMPARE(f.at(0), QStringLiteral("1"));
        QCOMPARE(f.at(1), QStringLiteral("100120023003"));
        QCOMPARE(f.at(2), QStringLiteral("0"));
        QCOMPARE(f.at(4), QStringLiteral("张 三"));
        QCOMPARE(f.at(5), QStringLiteral("211021"));
        QCOMPARE(f.at(7), QStringLiteral("835"));
        QCOMPARE(f.at(8) + f.at(9) + f.at(10), QStringLiteral("110"));
        QCOMPARE(f.at(11), QStringLiteral("168000000"));
        QCOMPARE(f.at(16), QStringLiteral("1"));  // status E seen
        QCOMPARE(f.at(20), QStringLiteral("0"));  // restarted
        QCOMPARE(f.at(21), QStringLiteral("0.02")); // group 0 level 0 maximum
        QCOMPARE(f.at(44), QStringLiteral("0.055"));
        QVERIFY(notices.isEmpty());
        QVERIFY(boxes.isEmpty());

        // The judged module streams on and is not tested again.
        QTest::qWait(int(3000 / kSpeed));
        QCOMPARE(status835(), QStringLiteral("测试通过"));
        QCOMPARE(sim->commandCount(9), 1);
    }

    void moduleIgnoringTheRebootFails835()
    {
        unplug();
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("等待下一测试"), kWaitMs);
        sounds.clear();
        sim->setIgnoreReboot(true);
        sim->setFactory835Record(record835(7, 8, 9));
        plug(); // the next module: its test starts by itself
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("测试中，请注意保持静止！"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("测试不通过，出现故障"), kWaitMs);
        sim->setIgnoreReboot(false);
        QCOMPARE(sim->reboots(), 1); // the command came, the module went on
        QCOMPARE(soundTime(QStringLiteral("alarm.wav")) > 0, true);
        auto *table = child<QTableWidget>(p835, "tableWidget_835e");
        QCOMPARE(table->item(0, 7)->background().color(), QColor(Qt::red));
        QCOMPARE(registerRows(workDir.filePath(QStringLiteral("imu1123.db")), QStringLiteral("imu1123")),
                 (QStringList{QStringLiteral("100120023003=1"), QStringLiteral("789=0")}));
        QCOMPARE(labelText(p835, "ahrs_v3v4_test3"), QStringLiteral("1"));
        const QStringList lines = logLines(p835->resultLogPath());
        QCOMPARE(lines.size(), 3);
        const QStringList f = lines.at(2).split(QLatin1Char(','));
        QCOMPARE(f.at(1), QStringLiteral("789"));
        QCOMPARE(f.at(2), QStringLiteral("1"));
        QCOMPARE(f.at(20), QStringLiteral("1")); // reboot failed
    }

    void nextModuleAfterSilence835()
    {
        unplug();
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("等待下一测试"), kWaitMs);
        sounds.clear();
        // The first module comes back: it passes again, is noticed as known and
        // counted once; the tick that runs inside the notice starts nothing.
        // This time its status byte E never reads 1: the screen and the
        // register say passed, the result line's field says failed.
        QByteArray again = record835(1001, 2002, 3003);
        again[145] = 0;
        sim->setFactory835Record(again);
        plug();
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("测试通过"), kWaitMs);
        QCOMPARE(notices, QStringList{QStringLiteral("当前SN号已成功测试过，本次仍然成功，但不重复计数")});
        QCOMPARE(soundTime(QStringLiteral("start.wav"), 1), -1.0);
        QCOMPARE(labelText(p835, "ahrs_v3v4_test1"), QStringLiteral("2"));
        QCOMPARE(labelText(p835, "ahrs_v3v4_test2"), QStringLiteral("1"));
        const QStringList lines = logLines(p835->resultLogPath());
        QCOMPARE(lines.size(), 4);
        const QStringList f = lines.at(3).split(QLatin1Char(','));
        QCOMPARE(f.at(1), QStringLiteral("100120023003"));
        QCOMPARE(f.at(2), QStringLiteral("1"));
        QCOMPARE(f.at(16), QStringLiteral("0")); // status E not seen
        QCOMPARE(registerRows(workDir.filePath(QStringLiteral("imu1123.db")), QStringLiteral("imu1123")),
                 (QStringList{QStringLiteral("100120023003=1"), QStringLiteral("789=0")}));
        notices.clear();
    }

    void levelOverItsLimitFails835()
    {
        unplug();
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("等待下一测试"), kWaitMs);
        QByteArray rec = record835(21, 22, 23);
        put16(rec, 89 + 2 * (1 * 6 + 0), 100); // group 1, level 0: exactly 0.1 is over
        sim->setFactory835Record(rec);
        plug();
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("测试中，请注意保持静止！"), kWaitMs);
        auto *table = child<QTableWidget>(p835, "tableWidget_835e");
        // Judged only from 4 s on.
        QCOMPARE(table->item(7, 2)->background().style(), Qt::NoBrush);
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("测试不通过，出现故障"), kWaitMs);
        QCOMPARE(table->item(7, 2)->background().color(), QColor(Qt::red));
        QCOMPARE(table->item(7, 1)->background().style(), Qt::NoBrush);
        QCOMPARE(table->item(0, 7)->background().color(), QColor(Qt::green)); // it did restart
        QVERIFY(registerRows(workDir.filePath(QStringLiteral("imu1123.db")), QStringLiteral("imu1123"))
                    .contains(QStringLiteral("212223=0")));
    }

    void unsavedResultIsTold835()
    {
        unplug();
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("等待下一测试"), kWaitMs);
        // The register's table goes missing behind the page's back.
        QVERIFY(SqliteFile::exec(workDir.filePath(QStringLiteral("imu1123.db")), QStringLiteral("DROP TABLE imu1123")));
        boxes.clear();
        sim->setFactory835Record(record835(11, 12, 13));
        plug();
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("测试通过（结果未保存！）"), kWaitMs);
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.at(0).startsWith(QStringLiteral("提示|数据库查询失败，本次结果未保存：111213")),
                 qPrintable(boxes.at(0)));
        QCOMPARE(labelText(p835, "ahrs_v3v4_test1"), QStringLiteral("3")); // not counted
        boxes.clear();
    }

    void lostPortBox835()
    {
        // More than five failed writes: one box, the count starts again, and
        // no tick runs inside the box.
        QString seen;
        int requestsInBox = -1;
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !seen.isEmpty())
                return;
            seen = box->windowTitle() + QLatin1Char('|') + box->text();
            const int before = sent835.size();
            QTimer::singleShot(1000, box, [&, box, before] {
                requestsInBox = sent835.size() - before;
                box->accept();
            });
        });
        closer.start();
        linkErrorCount = 6;
        QTRY_VERIFY_WITH_TIMEOUT(requestsInBox >= 0, kWaitMs);
        closer.stop();
        QCOMPARE(seen, QStringLiteral("提示|串口硬件已断开，请重新连接！"));
        QCOMPARE(linkErrorCount.load(), 0u);
        QCOMPARE(requestsInBox, 0);
    }

    // Another program holds a write lock on the register. A module stored as
    // passed passes again: nothing needs writing, so only the repeat notice
    // comes. A new module's result cannot be stored: one box after a short
    // wait, and the status says so. The window keeps answering throughout.
    void lockedRegister835()
    {
        unplug();
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("等待下一测试"), kWaitMs);
        const QString file = workDir.filePath(QStringLiteral("imu1123.db"));
        QVERIFY(SqliteFile::exec(file, QStringLiteral("CREATE TABLE IF NOT EXISTS imu1123 (sn TEXT PRIMARY KEY, result INTEGER)")));
        QVERIFY(SqliteFile::exec(file, QStringLiteral("INSERT OR REPLACE INTO imu1123 (sn, result) VALUES ('100120023003', 1)")));
        const QStringList before = registerRows(file, QStringLiteral("imu1123"));
        SqliteFile::HeldLock lock(file, QStringLiteral("BEGIN IMMEDIATE"));
        QVERIFY(lock.held());
        // The longest the GUI thread went without running its timers.
        QElapsedTimer sinceBeat;
        qint64 longestGap = 0;
        QTimer beat;
        beat.setInterval(20);
        connect(&beat, &QTimer::timeout, this, [&] {
            longestGap = std::max(longestGap, sinceBeat.restart());
        });
        sinceBeat.start();
        beat.start();
        notices.clear();
        boxes.clear();

        sim->setFactory835Record(record835(1001, 2002, 3003));
        plug();
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("测试中，请注意保持静止！"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(status835().startsWith(QStringLiteral("测试通过")), kWaitMs);
        QCOMPARE(status835(), QStringLiteral("测试通过"));
        QCOMPARE(notices, QStringList{QStringLiteral("当前SN号已成功测试过，本次仍然成功，但不重复计数")});
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char('/'))));

        unplug();
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("等待下一测试"), kWaitMs);
        sim->setFactory835Record(record835(31, 32, 33));
        plug();
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("测试中，请注意保持静止！"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(status835(), QStringLiteral("测试通过（结果未保存！）"), kWaitMs);
        beat.stop();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.at(0).startsWith(QStringLiteral("提示|数据库写入失败，本次结果未保存：313233")),
                 qPrintable(boxes.at(0)));
        QVERIFY2(longestGap < 2000, qPrintable(QString::number(longestGap)));
        QCOMPARE(registerRows(file, QStringLiteral("imu1123")), before);
        notices.clear();
        boxes.clear();
    }

    void k500WithGyroCalibration()
    {
        unplug();
        window->showPage(kK500Page);
        QVERIFY(!p835->tickTimer().isActive());
        QVERIFY(pK500->tickTimer().isActive());
        sounds.clear();
        sim->setFactoryK500Record(recordK500(4, 5, 6));
        sim->setGyroCalibResult(0.5f, -1.9f, 0.1f);
        child<QTextEdit>(pK500, "textEdit_ahrs_k500_user_name")->setPlainText(QStringLiteral("李四"));
        child<QComboBox>(pK500, "comboBox_k500_sysclk")->setCurrentIndex(1); // 84 MHz
        child<QCheckBox>(pK500, "checkBox_calib_gyro")->setChecked(true);
        setDeviceParam(8, 7.0f); // the start clears what an earlier read left
        auto *version = child<QTextEdit>(pK500, "textEdit_k500_software_ver");
        version->setPlainText(QStringLiteral("v1001"));
        plug();

        // Not a number: told, and no test starts.
        QTRY_COMPARE_WITH_TIMEOUT(statusK500(), QStringLiteral("请输入参考版本号（十进制数字）"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(sim->stream() == SimStream::FactoryK500, kWaitMs);
        QTest::qWait(500);
        QCOMPARE(statusK500(), QStringLiteral("请输入参考版本号（十进制数字）"));
        QCOMPARE(soundTime(QStringLiteral("start.wav")), -1.0);

        sim->clearCommands();
        version->setPlainText(QStringLiteral("1001"));
        QTRY_COMPARE_WITH_TIMEOUT(statusK500(), QStringLiteral("测试中，请注意保持静止！"), kWaitMs);
        QCOMPARE(deviceParam(8), 0.0f);
        QTRY_COMPARE_WITH_TIMEOUT(statusK500(), QStringLiteral("测试通过"), kWaitMs);

        // Command 10 at 5 s, the read-back of 8, 9, 10 after it, the judgement at 16 s.
        QCOMPARE(sim->commandCount(10), 1);
        const double start = lastSoundTime(QStringLiteral("start.wav"));
        double calibAt = -1;
        for (const SentCommand &c : sentK500)
            if (c.id == 10)
                calibAt = c.pageTime - start;
        QVERIFY2(calibAt > 4.9 && calibAt < 6.5, qPrintable(QString::number(calibAt)));
        const double passAt = soundTime(QStringLiteral("pass.wav")) - start;
        QVERIFY2(passAt > 15.9 && passAt < 17.5, qPrintable(QString::number(passAt)));
        QVector<uint32_t> reads;
        bool calibBeforeReads = false;
        for (const HostCommand &c : sim->commands()) {
            if (c.id == 10)
                calibBeforeReads = reads.isEmpty();
            if (c.id == 6 && (reads.isEmpty() || reads.last() != c.cm3))
                reads << c.cm3;
        }
        QVERIFY(calibBeforeReads);
        QCOMPARE(reads, (QVector<uint32_t>{8, 9, 10}));
        QCOMPARE(deviceParam(8), 0.5f);
        QCOMPARE(deviceParam(9), -1.9f);
        QCOMPARE(deviceParam(10), 0.1f);
        QCOMPARE(labelText(pK500, "ahrs_k500_test_calib_gyro_bias1"), QStringLiteral("零偏:0.5000"));
        QCOMPARE(labelText(pK500, "ahrs_k500_test_calib_gyro_bias2"), QStringLiteral("零偏:-1.9000"));
        QCOMPARE(labelText(pK500, "ahrs_k500_test_calib_gyro_bias3"), QStringLiteral("零偏:0.1000"));
        QCOMPARE(labelText(pK500, "ahrs_k500_test_crystal"), QStringLiteral("84000000"));
        QCOMPARE(labelText(pK500, "ahrs_k500_test_cpu_votage"), QStringLiteral("3.30"));
        QCOMPARE(labelText(pK500, "ahrs_k500_test_acc_noise1"), QStringLiteral("良好"));
        QCOMPARE(labelText(pK500, "ahrs_k500_test_gyro_noise1"), QStringLiteral("良好"));
        QCOMPARE(labelText(pK500, "ahrs_k500_test_tempature_imu1"), QStringLiteral("温度:36.5"));
        QCOMPARE(labelText(pK500, "ahrs_k500_test_serial1"), QStringLiteral("串口1：1"));
        QCOMPARE(labelText(pK500, "ahrs_k500_test_total_num"), QStringLiteral("1"));
        QCOMPARE(labelText(window.get(), "label_side_board_version"), QStringLiteral("AK500(7391)"));

        QCOMPARE(registerRows(workDir.filePath(QStringLiteral("k500.db")), QStringLiteral("k500")),
                 QStringList{QStringLiteral("456=1")});
        QSettings *s = appSettings();
        QCOMPARE(s->value(QStringLiteral("k500_factory/k500_clk")).toInt(), 1);
        QCOMPARE(s->value(QStringLiteral("k500_factory/k500_version")).toString(), QStringLiteral("1001"));
        QCOMPARE(s->value(QStringLiteral("k500_factory/k500_name")).toString(), QStringLiteral("李四"));

        const QStringList lines = logLines(pK500->resultLogPath());
        QCOMPARE(lines.size(), 2);
        const QStringList f = lines.at(1).split(QLatin1Char(','));
        QCOMPARE(f.size(), 42);
        QCOMPARE(f.at(1), QStringLiteral("456"));
        QCOMPARE(f.at(2), QStringLiteral("0"));
        QCOMPARE(f.at(4), QStringLiteral("李四"));
        QCOMPARE(f.at(7), QStringLiteral("7391"));
        QCOMPARE(f.at(11), QStringLiteral("84000000"));
        QCOMPARE(f.at(12), QStringLiteral("3.3"));
        QCOMPARE(f.at(15), QStringLiteral("0"));
        QCOMPARE(f.at(16), QStringLiteral("0"));
        QCOMPARE(f.at(18), QStringLiteral("0"));
        QCOMPARE(f.at(23), QStringLiteral("0.5"));
        QCOMPARE(f.at(24), QStringLiteral("-1.9"));
        QCOMPARE(f.at(25), QStringLiteral("0.1"));
        QCOMPARE(f.at(27), QStringLiteral("1")); // calibrated
        QCOMPARE(f.at(28), QStringLiteral("0.002"));
        QCOMPARE(f.at(34), QStringLiteral("0.05"));
        QCOMPARE(f.at(40) + QLatin1Char('/') + f.at(41), QStringLiteral("1/1"));
        QVERIFY(boxes.isEmpty());
    }

    void k500CalibrationWithoutAnswerFails()
    {
        unplug();
        QTRY_COMPARE_WITH_TIMEOUT(statusK500(), QStringLiteral("等待下一测试"), kWaitMs);
        sim->setGyroCalibResult(0, 0, 0);
        sim->setFactoryK500Record(recordK500(4, 5, 7));
        sim->clearCommands();
        sounds.clear();
        plug();
        QTRY_COMPARE_WITH_TIMEOUT(statusK500(), QStringLiteral("测试中，请注意保持静止！"), kWaitMs);
        // The options are taken once, at the start: unticking now changes nothing.
        child<QCheckBox>(pK500, "checkBox_calib_gyro")->setChecked(false);
        QTRY_COMPARE_WITH_TIMEOUT(statusK500(), QStringLiteral("测试不通过，出现故障"), kWaitMs);
        QCOMPARE(sim->commandCount(10), 1);
        const double length = soundTime(QStringLiteral("alarm.wav")) - lastSoundTime(QStringLiteral("start.wav"));
        QVERIFY2(length > 15.9, qPrintable(QString::number(length)));
        QCOMPARE(child<QLabel>(pK500, "ahrs_k500_test_calib_gyro_bias1")->styleSheet(),
                 QStringLiteral("background-color:red"));
        QCOMPARE(registerRows(workDir.filePath(QStringLiteral("k500.db")), QStringLiteral("k500")),
                 (QStringList{QStringLiteral("456=1"), QStringLiteral("457=0")}));
    }

    // A calibration reply that arrives while the save's notice is up (here a
    // second calibration and read-back of the module, with other values) changes
    // neither the verdict nor the result line: both come from what the
    // judgement saw.
    void k500LateReplyLeavesTheLineAsJudged()
    {
        unplug();
        QTRY_COMPARE_WITH_TIMEOUT(statusK500(), QStringLiteral("等待下一测试"), kWaitMs);
        child<QCheckBox>(pK500, "checkBox_calib_gyro")->setChecked(true);
        sim->setGyroCalibResult(0.5f, -1.9f, 0.1f);
        sim->setFactoryK500Record(recordK500(4, 5, 6)); // passed before: its save shows a notice
        notices.clear();
        bool replied = false;
        duringNotice = [this, &replied] {
            sim->setGyroCalibResult(1.25f, 1.5f, 1.75f);
            emit pK500->Send_CMD_LONG_SIGNAL(10, 0, 0, 0, 0, 0, 0); // the module calibrates anew
            emit pK500->signal_gyro_calib_result_read();
            QElapsedTimer waited;
            waited.start();
            while (deviceParam(10) != 1.75f && waited.elapsed() < 10000)
                QTest::qWait(20);
            replied = deviceParam(10) == 1.75f;
        };
        const int linesBefore = logLines(pK500->resultLogPath()).size();
        plug();
        QTRY_COMPARE_WITH_TIMEOUT(statusK500(), QStringLiteral("测试中，请注意保持静止！"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(statusK500(), QStringLiteral("测试通过"), kWaitMs);
        QCOMPARE(notices, QStringList{QStringLiteral("当前SN号已成功测试过，本次仍然成功，但不重复计数")});
        QVERIFY(replied);
        const QStringList lines = logLines(pK500->resultLogPath());
        QCOMPARE(lines.size(), linesBefore + 1);
        const QStringList f = lines.last().split(QLatin1Char(','));
        QCOMPARE(f.at(1), QStringLiteral("456"));
        QCOMPARE(f.at(2), QStringLiteral("0"));
        QCOMPARE(f.at(23) + QLatin1Char('/') + f.at(24) + QLatin1Char('/') + f.at(25), QStringLiteral("0.5/-1.9/0.1"));
        notices.clear();
    }
};

QTEST_MAIN(TestFactoryWindow)
#include "tst_factory_window.moc"
