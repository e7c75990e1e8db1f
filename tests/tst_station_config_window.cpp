// The station page's manual controls and log upload through the real main
// window: "停车" on the manual turntable page while a calibration script runs
// on a simulated QZ turntable, and the log upload of the working folder's
// log tree to a real FTP server on 127.0.0.1 at the daily tick.
#include "AppSettings.h"
#include "BoxAnswerer.h"
#include "DebugLineCatcher.h"
#include "DebugLineFeed.h"
#include "FastTurnTableTicker.h"
#include "FtpConfig.h"
#include "LinkState.h"
#include "MachineIdentity.h"
#include "MainWindow.h"
#include "MultiCalib.h"
#include "SimFtpServer.h"
#include "SimTurntableQZ.h"
#include "StationState.h"
#include "StationWindowRig.h"
#include "TurnTableTicker.h"
#include "WindowRig.h"
#include "WorkingFolder.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

// Qt Test runs the private slots in declaration order, with initTestCase first, so both tests
// share one working folder, one machine identity and one settings store. Each test builds its own
// window and simulator, and puts back the global state it changed before it ends.
class TestStationConfigWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_identity;
    WorkingFolder m_work; // the registers and the turntable log land here

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(resources);
        registerLinkMetaTypes();
        DebugLineFeed::install();
        latencySetting = 0;
        QVERIFY(m_work.enter());
        QVERIFY(m_identity.isValid());
        QDir().mkpath(m_identity.filePath(QStringLiteral("etc")));
        QFile id(m_identity.filePath(QStringLiteral("etc/machine-id")));
        QVERIFY(id.open(QIODevice::WriteOnly));
        // This id comes back as the per-machine folder name in the upload test, without the
        // trailing newline. Change both together.
        id.write("77aa55cc00ee11dd22bb33ff44990088\n");
        id.close();
        setIdentityRoot(m_identity.path());
    }
    void cleanupTestCase() { setIdentityRoot(QString()); }

    // A script blocks the turntable worker's thread for hours: the manual stop
    // reaches it through its stop request, not behind it in the queue.
    void manualStopEndsARunningScript()
    {
        // Set before the window opens, because the default factory is global. Each call builds a
        // new ticker, and the null at the end of the test keeps the replacement from reaching the
        // next one.
        TurnTableTicker::setDefaultFactory([] { return std::make_unique<FastTurnTableTicker>(true, 500); });
        SimTurntableQZ turntable;
        turntable.setStreamIntervalMs(1);
        turntable.setTimeScale(200);
        QVERIFY(turntable.start());
        std::unique_ptr<MainWindow> window;
        MultiCalib *page = openStationWindow(window, {turntable.portName()}); // QZ: type 0
        QVERIFY(page);
        auto *combo = page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_turn_table"));
        // The port has to be selected before the connect slot is called directly below.
        combo->setCurrentIndex(portItem(combo, turntable.portName()));
        page->on_clicked_pushButton_connect_calib_multi_turn_table();
        QTRY_COMPARE_WITH_TIMEOUT(int(turnTableConnectedFlag.load()), 1, 20000);

        // The spy has to be listening before the script starts, or an early label would be lost.
        QSignalSpy labels(page, &MultiCalib::signal_log_from_multi_calib);
        BoxAnswerer yes(QMessageBox::Yes);
        page->relay_common_cmd(3); // the half calibration: hours of script
        // Waits for at least four commands at the simulator, so that the click arrives when
        // traffic is already flowing.
        QTRY_VERIFY_WITH_TIMEOUT(turntable.commandCount() > 3, 20000);
        page->findChild<QPushButton *>(QStringLiteral("pushButton_neihuan_control_stop_manual"))->click();
        // Captures the spy by reference, so each poll also sees labels that arrived since the last
        // one. Other labels come through the same signal, hence the match on both number and text.
        auto stopped = [&labels] {
            for (const QList<QVariant> &a : labels)
                if (a.at(0).toInt() == 74 && a.at(1).toString() == QStringLiteral("运行已停止：内外框已停车"))
                    return true;
            return false;
        };
        // The short limit is the real check: a stop queued behind the script would not be reported
        // in time.
        QTRY_VERIFY_WITH_TIMEOUT(stopped(), 5000);
        // The window goes first, while the simulated port and the ticker factory it was using
        // still exist.
        window.reset();
        turntable.stop();
        TurnTableTicker::setDefaultFactory(nullptr);
    }

    // The working folder's log tree at the daily tick, with the password from
    // the environment: exactly the finished files reach the server, each day
    // folder is made once, and the sent files get their "_upload" names.
    void dailyUploadOfTheLogTree()
    {
        SimFtpServer server(SimFtpServer::Normal, QStringLiteral("Kelimo"), QStringLiteral("env-password-1234"));
        QVERIFY(server.start());
        // Made directly on the server's disk, so it does not appear among the made folders
        // compared below.
        QVERIFY(QDir().mkpath(server.root() + QStringLiteral("/control/on")));
        std::unique_ptr<MainWindow> window;
        // Has to exist before the window opens, since the awaited line is written during start-up.
        DebugLineCatcher start;
        MultiCalib *page = openStationWindow(window, {});
        QVERIFY(page);
        // The upload at start found no host.
        QTRY_VERIFY(!start.containing(QStringLiteral("FTP upload skipped, nothing sent: no FTP host set")).isEmpty());
        QTemporaryDir work;
        page->setLogFolder(work.path());
        const QDate today = QDate::currentDate();
        const QString yesterday = today.addDays(-1).toString(QStringLiteral("yyyy_MMdd"));
        const QString before = today.addDays(-2).toString(QStringLiteral("yyyy_MMdd"));
        const QString todayText = today.toString(QStringLiteral("yyyy_MMdd"));
        // Two files share a day folder and the third has another log type and day, which shows
        // whether a folder is made again for a second file.
        const QStringList sent = {
            "log_TurnTable/" + yesterday + "/T" + yesterday + "_1530_00.txt",
            "log_TurnTable/" + yesterday + "/T" + yesterday + "_1700_00.txt",
            "log_dc_power/" + before + "/T" + before + "_0900_00.txt",
        };
        // Files that must stay: one from today's folder, a .dat file, and a .txt file lying
        // outside any day folder.
        const QStringList kept = {
            "log_TurnTable/" + todayText + "/T" + todayText + "_0800_00.txt",
            "log_rawimu/" + yesterday + "/board2.dat",
            "log_TurnTable/T0.txt",
        };
        for (const QString &rel : sent + kept) {
            const QString path = work.filePath(QStringLiteral("log/") + rel);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Each file holds its own relative path. It is closed at the end of the loop body, so
            // the data is on disk before the upload.
            f.write(rel.toUtf8());
        }
        // Written only now, because the start-up check above depends on the host being absent.
        appSettings()->setValue(QLatin1String(FtpConfigKeys::Host), QStringLiteral("127.0.0.1"));
        appSettings()->setValue(QLatin1String(FtpConfigKeys::Port), server.port());
        appSettings()->sync();
        qputenv(FtpConfigKeys::PasswordEnv, "env-password-1234");
        DebugLineCatcher lines;
        QSignalSpy done(page, &MultiCalib::ftpUploadFinished);
        // QTimer's timeout is a private signal that cannot be emitted from here, but invoking it
        // by name runs the connected slots without waiting a day.
        QMetaObject::invokeMethod(page->ftpTimer(), "timeout");
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 60000);
        qunsetenv(FtpConfigKeys::PasswordEnv);
        // Three matches the number of entries in sent.
        QCOMPARE(done[0].at(0).toInt(), 3);
        QCOMPARE(done[0].at(1).toInt(), 0);

        const QString remote = QStringLiteral("log/77aa55cc00ee11dd22bb33ff44990088/");
        QStringList expected;
        for (const QString &rel : sent)
            expected << remote + rel;
        QStringList stored = server.storedFiles();
        // Both lists are sorted because the order of transfer is not part of the check.
        stored.sort();
        expected.sort();
        QCOMPARE(stored, expected);
        QStringList made = server.madeFolders();
        made.sort();
        // Six folders: chopped(1) drops the trailing slash to give the machine folder itself.
        // log_rawimu is absent, as nothing in it is sent.
        QStringList expectedMade = {"log", remote.chopped(1), remote + "log_TurnTable",
                                    remote + "log_TurnTable/" + yesterday, remote + "log_dc_power",
                                    remote + "log_dc_power/" + before};
        expectedMade.sort();
        QCOMPARE(made, expectedMade);
        // Only two lines carry this text although six folders are made, as many as there are day
        // folders.
        QCOMPARE(lines.containing(QStringLiteral("mkdir log/")).size(), 2);

        QStringList local;
        QDirIterator it(work.filePath(QStringLiteral("log")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            local << QDir(work.filePath(QStringLiteral("log"))).relativeFilePath(it.next());
        local.sort();
        // A file ending in _1530_00.txt must now end in _1530_00_upload.txt. Comparing the whole
        // list also proves that no sent file is left under its old name.
        QStringList expectedLocal = kept;
        for (const QString &rel : sent)
            expectedLocal << QString(rel).replace(QStringLiteral(".txt"), QStringLiteral("_upload.txt"));
        expectedLocal.sort();
        QCOMPARE(local, expectedLocal);
        // The password must not show up in the debug output of the upload.
        QVERIFY(lines.containing(QStringLiteral("env-password-1234")).isEmpty());
        // Removing a group name from QSettings also removes the keys below it.
        appSettings()->remove(QStringLiteral("ftp"));
        window.reset();
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestStationConfigWindow)
#include "tst_station_config_window.moc"
