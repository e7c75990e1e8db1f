// A screening run through the real main window, its link and the simulated
// module with sixteen modules, one of them bad (an IMU fault code and no
// restart on the second-phase command), in a temporary working folder. The
// page's clock is the test's: each tick of the timeline comes once a fresh
// screening message has arrived, so the run takes a few real seconds.
#include "AppSettings.h"
#include "IMU_Screening_Dlg.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "SimModule.h"
#include "SqliteFile.h"
#include "WindowRig.h"
#include "WorkingFolder.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

namespace {
// The same index serves the page lookup and the page switch, so the page object under test is also
// the window's current page.
constexpr int kScreeningPage = 10;
// Counted from 0: its table column is kBad + 1 = 7 and its serial number ends in 100 + 6 = 106.
constexpr int kBad = 6; // module 7

// Gives a row as "serial=flag", for example "20261231100=1", so the whole register can be compared
// with one list.
QStringList rowsOf(const QString &file)
{
    return SqliteFile::registerRows(file, QStringLiteral("imu_select"));
}
} // namespace

class TestScreeningWindow : public QObject
{
    Q_OBJECT
private slots:
    // The order matters: the working folder comes first, then the module, whose port name goes
    // into the settings, and the window is built only once those settings are written. The link is
    // opened last, when both ends exist.
    void initTestCase()
    {
        registerLinkMetaTypes();
        latencySetting = 0;
        QVERIFY(work.enter());
        sim.reset(new SimModule{115200});
        QVERIFY(sim->start());
        // Starts from the module's own default record and changes one byte, so the fault code is
        // the only thing in it that sets this record apart.
        QByteArray bad = SimModule::defaultScreeningRecord(kBad);
        bad[38] = 3; // imu_fCode
        sim->setScreeningRecord(kBad, bad);
        sim->setScreeningIgnoresRestart(kBad, true);
        sim->setScreeningRate(20);
        appSettings()->clear();
        appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{sim->portName()});
        appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);
        appSettings()->setValue(QStringLiteral("imu_screening/stream_mode"), QStringLiteral("1"));
        appSettings()->setValue(QStringLiteral("imu_screening/sys_clk"), QStringLiteral("168000000"));
        appSettings()->setValue(QStringLiteral("imu_screening/bias2_limit"), QStringLiteral("0.01"));
        window.reset(new MainWindow);
        window->show();
        QVERIFY(connectWindowTo(*window, sim->portName()));
    }
    void cleanupTestCase()
    {
        // The stream ends first, then the link is closed through its button, and only if the port
        // is flagged as connected. The window goes before the module, so the simulated port
        // outlives its user.
        sim->stopStream();
        if (portConnectedFlag[0].load())
            QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("pushButton_connect")), Qt::LeftButton);
        window.reset();
        sim->stop();
    }

    void sixteenModulesOneBad()
    {
        auto *page = qobject_cast<IMU_Screening_Dlg *>(window->page(kScreeningPage));
        QVERIFY(page);
        window->showPage(kScreeningPage);
        QVERIFY(page->isTicking()); // the current page runs its own timeline
        // From here the ticks come from the direct calls below. The tick count compared after each
        // call would show a tick from anywhere else.
        page->setTickPeriodMs(0);
        double now = 50.0;
        // The lambda refers to the local variable, so adding to now moves the page's time without
        // another call.
        page->setClock([&now] { return now; });
        page->findChild<QTextEdit *>(QStringLiteral("textEdit_tetest_sw_version_compare_16"))->setPlainText("20240101");
        page->findChild<QTextEdit *>(QStringLiteral("textEdit_tetest_hw_version_compare_16"))->setPlainText("3");
        page->findChild<QTextEdit *>(QStringLiteral("textEdit_tetest_board_version_compare_16"))->setPlainText("B001");
        auto *status = page->findChild<QLabel *>(QStringLiteral("label_imu_screening_status_auto_16"));
        auto *table = page->findChild<QTableWidget *>(QStringLiteral("tableWidget_835_calib_16"));

        sim->clearCommands();
        // The first tick asks for the stream; nothing has been heard yet.
        page->_ackTimeout_imu_screening_16module();
        QCOMPARE(status->text(), QStringLiteral("等待下一测试"));
        QVERIFY(sim->waitForCommand(3, 5000));
        QCOMPARE(sim->stream(), SimStream::Screening);

        // The clock goes from 50 to 50 + 25 * 1.01 = 75.25, a little over one second a tick.
        for (uint32_t k = 1; k <= 25; ++k) {
            now += 1.01;
            // A message is stamped with the page's clock, so a stamp of at least now proves that
            // it came after the clock was moved on. Without this wait the tick could judge old
            // data.
            QTRY_VERIFY_WITH_TIMEOUT(page->run().heardAny() && page->run().lastMessageTime() >= now, 10000);
            if (k == 14) {
                // The slot has run 14 times by now, once before the loop and in ticks 1 to 13,
                // which matches the count waited for. Waiting for these first makes the zero count
                // of 24903 below meaningful, as no earlier command is still under way.
                QVERIFY(sim->waitForCommand(24902, 5000, 14));
                QCOMPARE(sim->commandCount(24903), 0);
            }
            page->_ackTimeout_imu_screening_16module();
            // The call before the loop is not counted: after the loop's first call the count is 1,
            // not 2.
            QCOMPARE(page->run().tickCount(), k);
            if (k == 2) {
                // Column 0 is not a module's, so module m stands in column m + 1; this is module 0
                // with serial 20261231 followed by 100.
                QCOMPARE(table->item(4, 1)->text(), QStringLiteral("20261231100"));
                QCOMPARE(table->item(10, kBad + 1)->background().color(), QColor(Qt::red));
                // An empty QVariant means that no background was ever set, which is stricter than
                // comparing with white.
                QCOMPARE(table->item(10, 1)->data(Qt::BackgroundRole), QVariant());
                QCOMPARE(status->text(), QStringLiteral("正在测试,有错误"));
            }
            if (k == 14) {
                // The second-phase command goes out three times within this one tick, and the
                // module counts a restart for each, although module 7 ignores them.
                QVERIFY(sim->waitForCommand(24903, 5000, 3));
                QCOMPARE(sim->commandCount(24903), 3);
                QCOMPARE(sim->screeningRestarts(), 3);
            }
        }
        // Ticks 15 to 25 must not have sent the command again.
        QCOMPARE(sim->commandCount(24903), 3);

        // The verdicts of tick 25.
        QVERIFY(page->run().ended());
        QCOMPARE(status->text(), QStringLiteral("测试完成,有错误"));
        for (int m = 0; m < 16; ++m) {
            QCOMPARE(page->run().passedAtEnd(m), m != kBad);
            QCOMPARE(table->item(0, m + 1)->background().color(), m == kBad ? QColor(Qt::red) : QColor(Qt::green));
        }
        // One row per module in module order: the first is "20261231100=1", and the bad one is
        // "20261231106=0".
        QStringList expected;
        for (int m = 0; m < 16; ++m)
            expected << QStringLiteral("20261231%1=%2").arg(100 + m).arg(m == kBad ? 0 : 1);
        QCOMPARE(rowsOf(work.filePath(QStringLiteral("imu_select.db"))), expected);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("imu_screening_test_total_num"))->text(), QStringLiteral("16"));
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("imu_screening_test_failed_num"))->text(), QStringLiteral("1"));

        // The run's CSV log: its header and a line per module.
        const QStringList logs =
            QDir(work.filePath(QStringLiteral("log/IMU_SCREENING_LOG"))).entryList({QStringLiteral("LOG_*.csv")});
        // The working folder is this run's own, so one log means that the run opened exactly one
        // file.
        QCOMPARE(logs.size(), 1);
        QFile csv(QDir(work.filePath(QStringLiteral("log/IMU_SCREENING_LOG"))).filePath(logs.first()));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        QCOMPARE(lines.size(), 18); // header, 16 lines, the empty rest after the last line feed
        QCOMPARE(lines[0], QByteArray("%SN,start_time,software_ver,hardware_ver,board_ver,gyro_num,accel_num,lp_type,"
                                      "stream_mode,time_stable_us,time_consume_us,calib_flag,imu_fCode,config_fCode,"
                                      "calibParam_fCode,slave_status,acc_norm,sys_clk,gyro_bias,gyro_bias,gyro_bias,"
                                      "max_min_diff,max_min_diff,max_min_diff,max_min_diff,max_min_diff,max_min_diff,"
                                      "p_gyro_bias,p_gyro_bias,p_gyro_bias"));
        for (int m = 0; m < 16; ++m) {
            const QList<QByteArray> f = lines[m + 1].split(',');
            // The header also names 30 columns, with repeated names for the axes; the indexes 12
            // and 17 below are places in that header, counted from 0.
            QCOMPARE(f.size(), 30);
            QCOMPARE(f[0], QByteArray("20261231") + QByteArray::number(100 + m));
            QCOMPARE(f[12], m == kBad ? QByteArray("3") : QByteArray("0")); // imu_fCode
            QCOMPARE(f[17], QByteArray("168000000"));
        }
        QVERIFY(lines[17].isEmpty());
    }

private:
    // Members are destroyed from the last to the first, so the folder outlasts the module and the
    // window.
    WorkingFolder work;
    std::unique_ptr<SimModule> sim;
    std::unique_ptr<MainWindow> window;
};

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestScreeningWindow)
#include "tst_screening_window.moc"
