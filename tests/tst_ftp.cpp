// The log upload against a real FTP server on 127.0.0.1 (pyftpdlib): the walk
// rules on a fixture tree, the files the server receives, the folders it
// makes, the local "_upload" renames, and the failures: a refused login, an
// empty gate folder, a server that refuses writes, one that stalls.
#include "DebugLineCatcher.h"
#include "DebugLineFeed.h"
#include "FtpClient.h"
#include "FtpConfig.h"
#include "FtpWalk.h"
#include "MachineIdentity.h"
#include "SimFtpServer.h"
#include "WorkerThread_ftp.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {
const QString kUser = QStringLiteral("Kelimo");
const QString kPassword = QStringLiteral("pw-17-characters!");
// The blank in the middle and the newline added when the file is written must both be gone from
// the station id: the 32 hex digits that remain are kStationId.
const QString kMachineId = QStringLiteral("5f3e0c2a9b8d4e7f a1b2c3d4e5f60718");
const QString kStationId = QStringLiteral("5f3e0c2a9b8d4e7fa1b2c3d4e5f60718");
// A fixed "today" keeps the tests independent of the day they run on. In folder form it is
// 2026_0103, so fixture files under 2026_0101 and 2026_0102 count as finished and those under
// 2026_0103 do not.
const QDate kToday(2026, 1, 3);

// Creates the missing parent folders, then replaces an existing file of that name. False means
// that the file could not be opened or was written short; empty content gives true, since 0 bytes
// written equal a size of 0. The file is closed on return, so another reader sees the full
// content.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// Files below root, relative, sorted.
QStringList filesBelow(const QString &root)
{
    QStringList out;
    // Links are left out of the listing and linked folders are not entered, so the links in the
    // fixture tree need no entry in the expected lists. Hidden files are listed, so that a stray
    // one on either side breaks the comparison.
    QDirIterator it(root, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order, so the result is sorted; an expected list must be in the
    // same order before it is compared.
    out.sort();
    return out;
}

// The result of one upload. The counts start at -1 so that a worker that never reported its end
// cannot be taken for one that finished with 0 files.
struct UploadRun {
    bool finished = false;
    bool loggedIn = false;
    int sent = -1;
    int failed = -1;
};
} // namespace

// The tests build their own servers and log trees, but share the identity folder, which decides
// the station id and with it the remote path. That setting is global to the process: a test that
// changes it must put it back for those that follow.
class TestFtp : public QObject
{
    Q_OBJECT
    QTemporaryDir m_identity;

    // One upload by a worker in its own thread, waited for and torn down.
    UploadRun upload(const FtpConfig &config, std::function<int64_t()> clock = nullptr, int64_t stallMs = 60000,
                     int waitMs = 60000)
    {
        // The slots hold the result by shared pointer, because a signal may still arrive after the
        // wait has timed out and this function has returned.
        auto run = std::make_shared<UploadRun>();
        // Creating the worker also sets the upload going, as no separate start follows. Clock,
        // date and connections are therefore set in the callback; done on the returned pointer,
        // they could come too late for the first signals.
        WorkerThread_ftp *w = createFtpWorker(config, [&](WorkerThread_ftp *worker) {
            worker->setTodaySource([] { return kToday; });
            if (clock)
                worker->setClock(clock);
            worker->setStallLimitMs(stallMs);
            // The context object lives in the test's thread, so signals emitted in the worker's
            // thread are queued and the slots run here, while qWaitFor processes events. That is
            // why the result needs no lock.
            connect(worker, &WorkerThread_ftp::signal_connectIsSuccess, this,
                    [run](bool ok) { run->loggedIn = ok; });
            connect(worker, &WorkerThread_ftp::signal_uploadFinished, this, [run](int sent, int failed) {
                run->sent = sent;
                run->failed = failed;
                run->finished = true;
            });
        });
        // The thread object may be deleted once it has finished. The QPointer then turns null,
        // which the check before the wait below relies on.
        QPointer<QThread> thread = w->thread();
        (void)QTest::qWaitFor([&] { return run->finished; }, waitMs);
        // This only sets a flag that the worker's thread can poll. It comes before the teardown
        // signal, so that a transfer still running after a timeout can notice it and let the
        // thread end.
        thread->requestInterruption();
        emit w->deleteObjAndNewNext();
        if (thread)
            thread->wait(10000);
        // No event loop need run between two tests, so objects of this thread that wait in
        // deleteLater are destroyed here, before the caller's server and temporary folders go
        // away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return *run;
    }

    // The settings for one simulated server, with its port taken at run time, so the server must
    // be started first. The station id comes from the current identity folder, as it would outside
    // the tests.
    FtpConfig configFor(const SimFtpServer &server, const QString &logRoot, const QString &password = kPassword)
    {
        FtpConfig c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = server.port();
        c.user = kUser;
        c.password = password;
        c.logRoot = logRoot;
        c.stationId = FtpConfig::localStationId();
        return c;
    }

    // The server started, its gate file there: uploads allowed.
    static bool startOpen(SimFtpServer &server)
    {
        // The gate file is written only after a successful start. emptyGateFolderWalksNothing does
        // without this helper, because without a file in /control nothing is uploaded.
        return server.start() && writeFile(server.root() + QStringLiteral("/control/go"), "1");
    }

private slots:
    void initTestCase()
    {
        DebugLineFeed::install();
        QVERIFY(m_identity.isValid());
        // No readable board UUID (not root): the machine id names the folder.
        QVERIFY(writeFile(m_identity.filePath(QStringLiteral("etc/machine-id")), (kMachineId + "\n").toUtf8()));
        setIdentityRoot(m_identity.path());
    }
    void cleanupTestCase() { setIdentityRoot(QString()); }

    // The rows are plain path texts without files behind them. A path passes with exactly two
    // folders above a .txt or .dat name: "a/b/T1.txt" has two, "T1.txt" none and "a/b/x/T1.txt"
    // three.
    void walkRules_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("turntable log") << "log_TurnTable/2023_0620/T2023_0620_1530_00.txt" << true;
        QTest::newRow("recording .dat") << "log_dc_power/2023_0620/T1.dat" << true;
        QTest::newRow("already sent") << "log_TurnTable/2023_0620/T1_upload.txt" << false;
        QTest::newRow("raw imu folder") << "log_rawimu/2023_0620/T1.dat" << false;
        QTest::newRow("other extension") << "log_TurnTable/2023_0620/T1.csv" << false;
        QTest::newRow("directly in log") << "T1.txt" << false;
        QTest::newRow("one folder deep") << "log_TurnTable/T1.txt" << false;
        QTest::newRow("three folders deep") << "log_TurnTable/2023_0620/x/T1.txt" << false;
        QTest::newRow("chinese folder") << QStringLiteral("日志/2023_0620/T1.txt") << false;
        QTest::newRow("chinese name") << QStringLiteral("log_TurnTable/2023_0620/转台.txt") << false;
        // The "_upload" mark counts in the file name, not in a folder's name. The next row does
        // the same for the extension: the ".txt" of the folder does not matter, the file's ".dat"
        // does.
        QTest::newRow("folder named upload") << "upload/2023_0620/T1.txt" << true;
        QTest::newRow("folder named x.txt") << "x.txt/2023_0620/T1.dat" << true;
    }
    void walkRules()
    {
        QFETCH(QString, relative);
        QFETCH(bool, accepted);
        QCOMPARE(FtpWalk::accepted(relative), accepted);
    }

    void renamedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("renamed");
        QTest::newRow("txt") << "T2023_0620_1530_00.txt" << "T2023_0620_1530_00_upload.txt";
        QTest::newRow("dat") << "board2.dat" << "board2_upload.dat";
        // A name with both extensions is cut at ".txt": "a" stays, "_upload.txt" follows and
        // ".dat" is dropped. A change that only looked at the last extension would give a
        // different name.
        QTest::newRow("both, txt first") << "a.txt.dat" << "a_upload.txt";
    }
    void renamedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, renamed);
        QCOMPARE(FtpWalk::renamedName(name), renamed);
    }

    void todayIsTheFolders()
    {
        // The date is read from the folder above the file, written as year, underscore, month and
        // day: 3 January 2026 is 2026_0103.
        QVERIFY(FtpWalk::isToday(QStringLiteral("log_TurnTable/2026_0103/T1.txt"), kToday));
        QVERIFY(!FtpWalk::isToday(QStringLiteral("log_TurnTable/2026_0102/T1.txt"), kToday));
        // The name is not a folder: a file of yesterday named after today goes.
        QVERIFY(!FtpWalk::isToday(QStringLiteral("log_TurnTable/2026_0102/T2026_0103.txt"), kToday));
    }

    void urlsCarryNoCredentials()
    {
        // In an FTP URL the slash after the port only separates host and path, and the path starts
        // at the login folder. The leading slash of an absolute path must therefore be written as
        // %2F, or /control/ would be looked up below the login folder.
        QCOMPARE(FtpClient::urlFor(QStringLiteral("127.0.0.1"), 2122, QStringLiteral("/control/")),
                 QStringLiteral("ftp://127.0.0.1:2122/%2Fcontrol/"));
        // An IPv6 address needs brackets, as its colons would otherwise run into the port. In the
        // path, blank and "#" are escaped, since "#" would start a fragment and cut the name
        // short, while the slashes between folders stay.
        QCOMPARE(FtpClient::urlFor(QStringLiteral("::1"), 21, QStringLiteral("log/a b/T#1.txt")),
                 QStringLiteral("ftp://[::1]:21/log/a%20b/T%231.txt"));
        // An "@" would turn the text before it into user and password, and a slash would end the
        // host and begin a path. Either one would change what the URL means, so such hosts are
        // refused.
        QVERIFY(!FtpClient::isValidHost(QStringLiteral("user:pw@host")));
        QVERIFY(!FtpClient::isValidHost(QStringLiteral("host/../x")));
        QVERIFY(FtpClient::isValidHost(QStringLiteral("log.example-factory.lan")));
    }

    void stationIdPrefersTheBoardUuid()
    {
        QCOMPARE(FtpConfig::localStationId(), kStationId);
        QTemporaryDir root;
        QVERIFY(writeFile(root.filePath(QStringLiteral("etc/machine-id")), "abc\n"));
        // Both sources exist now. Were the machine id still preferred, the result would be "abc".
        QVERIFY(writeFile(root.filePath(QStringLiteral("sys/class/dmi/id/product_uuid")),
                          "4C4C4544-0042-3510-8051-B4C04F4A3732\n"));
        setIdentityRoot(root.path());
        QCOMPARE(FtpConfig::localStationId(), QStringLiteral("4C4C4544-0042-3510-8051-B4C04F4A3732"));
        // Later uploads take their remote folder from the station id and compare it with
        // kStationId, and the folder used here is deleted at the end of this test.
        setIdentityRoot(m_identity.path());
    }

    void configFromSettings()
    {
        QTemporaryDir dir;
        QSettings s(dir.filePath(QStringLiteral("c.ini")), QSettings::IniFormat);
        // A password left in the environment of whoever runs the tests would satisfy the settings
        // too early and spoil the check for a missing one below.
        qunsetenv(FtpConfigKeys::PasswordEnv);
        QString why;
        // With no settings at all, port and user have defaults but the host has none, so the
        // settings are incomplete and the reason names the missing key.
        FtpConfig c = FtpConfig::fromSettings(QStringLiteral("/x/log"), &s, &why);
        QVERIFY(!c.complete());
        QVERIFY(why.contains(QStringLiteral("ftp/host")));
        QCOMPARE(c.port, 2122);
        QCOMPARE(c.user, QStringLiteral("Kelimo"));

        s.setValue(QLatin1String(FtpConfigKeys::Host), QStringLiteral("10.1.2.3"));
        c = FtpConfig::fromSettings(QStringLiteral("/x/log"), &s, &why);
        QVERIFY(!c.complete());
        QVERIFY(why.contains(QStringLiteral("password")));

        // A password file others may read is refused.
        const QString file = dir.filePath(QStringLiteral("ftp.pw"));
        QVERIFY(writeFile(file, (kPassword + "\n").toUtf8()));
        // This is mode 0644. The password must stay empty and the reason must name the mode that
        // is wanted, without quoting what the file holds.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        s.setValue(QLatin1String(FtpConfigKeys::PasswordFile), file);
        c = FtpConfig::fromSettings(QStringLiteral("/x/log"), &s, &why);
        QVERIFY(c.password.isEmpty());
        QVERIFY(why.contains(QStringLiteral("0600")));
        QVERIFY(!why.contains(kPassword));

        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        c = FtpConfig::fromSettings(QStringLiteral("/x/log"), &s, &why);
        // The file ends in a newline that is not part of the password, so it has to be stripped on
        // reading.
        QCOMPARE(c.password, kPassword);
        QVERIFY(c.complete());
        // The same string still held the reason of the call before, so success must clear it.
        QVERIFY(why.isEmpty());

        // Without a file, the environment.
        s.remove(QLatin1String(FtpConfigKeys::PasswordFile));
        qputenv(FtpConfigKeys::PasswordEnv, "from-env");
        c = FtpConfig::fromSettings(QStringLiteral("/x/log"), &s, &why);
        QCOMPARE(c.password, QStringLiteral("from-env"));
        qunsetenv(FtpConfigKeys::PasswordEnv);
        // Changes are held in memory at first. They are written out before the file is read, or
        // the check that no password reached it would look at old content.
        s.sync();
        QFile ini(dir.filePath(QStringLiteral("c.ini")));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains(kPassword.toUtf8()));
    }

    // A log tree of every kind of file: exactly the finished ones two folders
    // deep reach the server, one folder creation per remote folder, and each
    // of them (the empty one too) gets its "_upload" name in its own folder.
    void uploadsAFixtureTree()
    {
        SimFtpServer server(SimFtpServer::Normal, kUser, kPassword);
        QVERIFY(startOpen(server));
        QTemporaryDir local;
        const QString log = local.filePath(QStringLiteral("log"));
        const QByteArray text = "2023-06-20 15:30:00,1,2,3\n";
        QVERIFY(writeFile(log + "/log_TurnTable/2026_0101/T2026_0101_1530_00.txt", text));
        QVERIFY(writeFile(log + "/log_TurnTable/2026_0101/T2026_0101_1600_00.txt", text + text));
        QVERIFY(writeFile(log + "/log_dc_power/2026_0102/T2026_0102_0800_00.dat", QByteArray(5000, 'd')));
        // The empty file takes a path of its own: it counts among the 6 sent and is renamed, and
        // its remote folder is made, but no file of that name is expected on the server.
        QVERIFY(writeFile(log + "/log_heatbox/2026_0102/T2026_0102_0900_00.txt", QByteArray()));
        QVERIFY(writeFile(log + "/upload/2026_0101/T1.txt", text));
        QVERIFY(writeFile(log + "/x.txt/2026_0101/T2.dat", text));
        // Left alone:
        const QStringList kept = {
            "log_TurnTable/2026_0103/T2026_0103_0800_00.txt", // today
            "log_TurnTable/2026_0101/T2026_0101_1400_00_upload.txt",
            "log_rawimu/2026_0101/board1.dat",
            "T0.txt",
            "log_TurnTable/T3.txt",
            "log_TurnTable/2026_0101/deeper/T4.txt",
            "log_TurnTable/2026_0101/notes.csv",
            QStringLiteral("温箱/2026_0101/T5.txt"),
        };
        for (const QString &k : kept)
            QVERIFY(writeFile(log + "/" + k, text));
        // Links are neither followed nor sent.
        QVERIFY(writeFile(local.filePath(QStringLiteral("outside/secret.txt")), "secret"));
        // By its path alone this name would pass the walk rules, and so would
        // log_linked/2026_0101/T6.txt through the linked folder below. What keeps both out is that
        // they are reached through links.
        QVERIFY(QFile::link(local.filePath(QStringLiteral("outside/secret.txt")),
                            log + "/log_TurnTable/2026_0101/link.txt"));
        QVERIFY(QFile::link(local.filePath(QStringLiteral("outside")), log + "/log_linked"));
        QDir().mkpath(local.filePath(QStringLiteral("outside/2026_0101")));
        QVERIFY(writeFile(local.filePath(QStringLiteral("outside/2026_0101/T6.txt")), text));

        DebugLineCatcher catcher;
        const UploadRun run = upload(configFor(server, log));
        QVERIFY(run.finished);
        QVERIFY(run.loggedIn);
        QCOMPARE(run.sent, 6);
        QCOMPARE(run.failed, 0);

        const QString remote = QStringLiteral("log/") + kStationId + QLatin1Char('/');
        QStringList expectedRemote = {
            remote + "log_TurnTable/2026_0101/T2026_0101_1530_00.txt",
            remote + "log_TurnTable/2026_0101/T2026_0101_1600_00.txt",
            remote + "log_dc_power/2026_0102/T2026_0102_0800_00.dat",
            remote + "upload/2026_0101/T1.txt",
            remote + "x.txt/2026_0101/T2.dat",
            "control/go",
        };
        expectedRemote.sort();
        // The comparison is exact, so a file sent by mistake fails it as well. The gate file is
        // still there: an upload does not use it up.
        QCOMPARE(filesBelow(server.root()), expectedRemote);
        // This file holds the text twice and its neighbour in the same folder once, so contents
        // that were mixed up or cut short would show.
        QFile sent(server.root() + "/" + remote + "log_TurnTable/2026_0101/T2026_0101_1600_00.txt");
        QVERIFY(sent.open(QIODevice::ReadOnly));
        QCOMPARE(sent.readAll(), text + text);

        // Every level made once; the empty file's folder too.
        QStringList made = server.madeFolders();
        made.sort();
        QStringList expectedMade = {"log", "log/" + kStationId};
        for (const char *kind : {"log_TurnTable/2026_0101", "log_dc_power/2026_0102", "log_heatbox/2026_0102",
                                    "upload/2026_0101", "x.txt/2026_0101"}) {
            // Each entry adds its first level and the full path; with "log" and the station folder
            // that makes 2 + 5 * 2 = 12 folders. This works because the five first levels differ:
            // a second date below one of them would list that level twice.
            expectedMade << remote + QString(kind).section('/', 0, 0) << remote + kind;
        }
        expectedMade.sort();
        QCOMPARE(made, expectedMade);
        // One login serves all six files.
        QCOMPARE(server.logins(), 1);

        QStringList expectedLocal = kept;
        expectedLocal << "log_TurnTable/2026_0101/T2026_0101_1530_00_upload.txt"
                      << "log_TurnTable/2026_0101/T2026_0101_1600_00_upload.txt"
                      << "log_dc_power/2026_0102/T2026_0102_0800_00_upload.dat"
                      << "log_heatbox/2026_0102/T2026_0102_0900_00_upload.txt"
                      << "upload/2026_0101/T1_upload.txt"
                      << "x.txt/2026_0101/T2_upload.dat";
        expectedLocal.sort();
        // The 8 files left alone and the 6 renamed ones make 14; an old name left beside its new
        // one would be a surplus entry.
        QCOMPARE(filesBelow(log), expectedLocal);

        const QStringList lines = catcher.lines();
        int mkdirs = 0;
        for (const QString &l : lines) {
            QVERIFY2(!l.contains(kPassword), qPrintable(l));
            if (l.contains(QStringLiteral(" mkdir log/")))
                ++mkdirs;
        }
        // The log has one line for each date folder, not for each level made: 5 lines against the
        // 12 folders above.
        QCOMPARE(mkdirs, 5); // one per remote folder
        QVERIFY(lines.filter(QStringLiteral("today's log don't upload 2026_0103")).size() == 1);
        QVERIFY(!lines.filter(QStringLiteral("All files uploaded succsessfully")).isEmpty());
        QVERIFY(!lines.filter(QStringLiteral("LoggedIn")).isEmpty());

        // A second upload finds nothing left to send.
        const UploadRun again = upload(configFor(server, log));
        // A count of 0 differs from the initial -1, so the second upload did run to its end. The
        // sent files are skipped by their new names, and the file of 2026_0103 is still today's.
        QCOMPARE(again.sent, 0);
        QCOMPARE(again.failed, 0);
    }

    void emptyGateFolderWalksNothing()
    {
        SimFtpServer server(SimFtpServer::Normal, kUser, kPassword);
        // The server is started directly rather than through startOpen, so that the gate folder
        // exists but stays empty.
        QVERIFY(server.start());
        QVERIFY(QDir().mkpath(server.root() + QStringLiteral("/control")));
        QTemporaryDir local;
        const QString log = local.filePath(QStringLiteral("log"));
        QVERIFY(writeFile(log + "/log_TurnTable/2026_0101/T1.txt", "x"));
        const UploadRun run = upload(configFor(server, log));
        // A successful login shows that the closed gate, not a refused connection, is why nothing
        // was sent.
        QVERIFY(run.loggedIn);
        QCOMPARE(run.sent, 0);
        QCOMPARE(filesBelow(log), QStringList{"log_TurnTable/2026_0101/T1.txt"});
        QVERIFY(server.madeFolders().isEmpty());
    }

    void refusedLoginIsReported()
    {
        SimFtpServer server(SimFtpServer::Normal, kUser, kPassword);
        QVERIFY(startOpen(server));
        QTemporaryDir local;
        const QString log = local.filePath(QStringLiteral("log"));
        QVERIFY(writeFile(log + "/log_TurnTable/2026_0101/T1.txt", "x"));
        DebugLineCatcher catcher;
        const UploadRun run = upload(configFor(server, log, QStringLiteral("wrong-password")));
        QVERIFY(run.finished);
        QVERIFY(!run.loggedIn);
        const QStringList lines = catcher.lines();
        // The login flag is false from the start and so proves little alone; this line shows that
        // the login was tried and refused.
        QVERIFY(!lines.filter(QStringLiteral("FTP login failed")).isEmpty());
        for (const QString &l : lines)
            QVERIFY(!l.contains(QStringLiteral("wrong-password")));
        QCOMPARE(filesBelow(log), QStringList{"log_TurnTable/2026_0101/T1.txt"});
    }

    // Writes refused: nothing is renamed, and the next upload (to a server
    // that takes them) sends the same files.
    void failedTransferIsRetried()
    {
        QTemporaryDir local;
        const QString log = local.filePath(QStringLiteral("log"));
        QVERIFY(writeFile(log + "/log_TurnTable/2026_0101/T1.txt", "one"));
        QVERIFY(writeFile(log + "/log_TurnTable/2026_0102/T2.txt", "two"));
        {
            SimFtpServer readOnly(SimFtpServer::ReadOnly, kUser, kPassword);
            QVERIFY(startOpen(readOnly));
            const UploadRun run = upload(configFor(readOnly, log));
            QVERIFY(run.loggedIn);
            QCOMPARE(run.sent, 0);
            // The two files lie in different date folders, and both are counted: the first failure
            // does not end the walk.
            QCOMPARE(run.failed, 2);
            QCOMPARE(filesBelow(log),
                     (QStringList{"log_TurnTable/2026_0101/T1.txt", "log_TurnTable/2026_0102/T2.txt"}));
            QCOMPARE(filesBelow(readOnly.root()), QStringList{"control/go"});
        }
        // The read-only server is gone by now, but the local tree is the same. The two files still
        // have their old names, which is what makes this upload pick them up.
        SimFtpServer server(SimFtpServer::Normal, kUser, kPassword);
        QVERIFY(startOpen(server));
        const UploadRun run = upload(configFor(server, log));
        QCOMPARE(run.sent, 2);
        QCOMPARE(filesBelow(log), (QStringList{"log_TurnTable/2026_0101/T1_upload.txt",
                                               "log_TurnTable/2026_0102/T2_upload.txt"}));
    }

    // The server stops reading after its first bytes: with no progress for
    // the stall limit (on a clock that runs 20 s per look) the put ends as a
    // failure and the file keeps its name.
    void stalledTransferEnds()
    {
        SimFtpServer server(SimFtpServer::Stall, kUser, kPassword);
        QVERIFY(startOpen(server));
        QTemporaryDir local;
        const QString log = local.filePath(QStringLiteral("log"));
        // The file must be larger than the socket buffers on the way can take in. A small one
        // could be handed over completely, and the client would have nothing left to stall on.
        QVERIFY(writeFile(log + "/log_TurnTable/2026_0101/T1.dat", QByteArray(32 * 1024 * 1024, 's')));
        // The stall limit on a clock that runs ten times as fast as the real
        // one: 60 s without progress end the put after 6 s.
        QElapsedTimer real;
        real.start();
        DebugLineCatcher catcher;
        // The clock is called by the worker, so it holds its own copy of the timer, which keeps
        // the start time. The wait of 90 s is in real time and leaves ample room beyond the 6 s.
        const UploadRun run = upload(
            configFor(server, log), [real] { return int64_t(real.elapsed()) * 10; }, 60000, 90000);
        // A put that never got going would also end with 0 sent and 1 failed. A progress line with
        // a count other than 0 tells the two apart.
        bool someBytes = false;
        for (const QString &l : catcher.lines())
            if (l.contains(QStringLiteral("uploading bytes:")) && !l.contains(QStringLiteral("bytes: 0 ")))
                someBytes = true;
        QVERIFY(someBytes); // it stopped after its first bytes
        QVERIFY(!catcher.containing(QStringLiteral("no progress for 60 s")).isEmpty());
        QVERIFY(run.finished);
        QCOMPARE(run.sent, 0);
        QCOMPARE(run.failed, 1);
        QCOMPARE(filesBelow(log), QStringList{"log_TurnTable/2026_0101/T1.dat"});
    }

    // A teardown during a stalled put ends the worker's thread promptly; the
    // file keeps its name.
    void teardownEndsAnUpload()
    {
        SimFtpServer server(SimFtpServer::Stall, kUser, kPassword);
        QVERIFY(startOpen(server));
        QTemporaryDir local;
        const QString log = local.filePath(QStringLiteral("log"));
        QVERIFY(writeFile(log + "/log_TurnTable/2026_0101/T1.dat", QByteArray(32 * 1024 * 1024, 's')));
        DebugLineCatcher catcher;
        // No clock or stall limit is set here, so the worker keeps its own. What must end the put
        // is the interruption, not a shortened limit.
        WorkerThread_ftp *w = createFtpWorker(configFor(server, log), [](WorkerThread_ftp *worker) {
            worker->setTodaySource([] { return kToday; });
        });
        QPointer<QThread> thread = w->thread();
        // The teardown has to hit a running put, so the test waits for the line that announces it;
        // the pause that follows gives the transfer time to reach the point where the server stops
        // reading.
        QTRY_VERIFY_WITH_TIMEOUT(!catcher.containing(QStringLiteral("upload log_TurnTable/2026_0101/T1.dat")).isEmpty(),
                                 30000);
        QTest::qWait(300);
        QElapsedTimer clock;
        clock.start();
        thread->requestInterruption();
        emit w->deleteObjAndNewNext();
        QVERIFY(thread->wait(10000));
        // The wait allows 10 s but the limit is 5 s, so a thread that ends late is reported with
        // its time, apart from one that does not end at all.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(filesBelow(log), QStringList{"log_TurnTable/2026_0101/T1.dat"});
    }
};

// No window is needed, but the application object is: the queued signals and the waits depend on
// its event loop.
QTEST_GUILESS_MAIN(TestFtp)
#include "tst_ftp.moc"
