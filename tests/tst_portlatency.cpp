// PortLatency against a fake sysfs tree in a temporary folder.
#include "PortLatency.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Checks how PortLatency lowers an adapter's latency timer to 2, and when it leaves the timer
// alone. buildTree() lays out the folders, applyLatency() runs one PortLatency per data row, and
// signal spies connected before the call collect its debug and error texts. The outcome is read
// back from disk: the attribute through readFile(), the saved old value through storedBackup().
// Two further tests cover a repeated call followed by a second opening, and a direct backupValue()
// call on a missing attribute. The message texts are compared whole, so a change of wording in
// PortLatency has to be made here too.
const char kNotFtdi[] = "Port %1 doesn't seem to be an FTDI device. No latency tricks will be attempted.";
const char kNoDriver[] = "FTDI drivers don't seem to be installed. Not attempting any FTDI latency tricks.";
const char kNoAdmin[] = "Port is an FTDI device, but we don't have administrator access to change the latency setting.";

// Gives a marker text instead of an empty array when the file cannot be opened, so a missing
// attribute and an empty one stay distinguishable in the comparisons.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// WriteOnly truncates, so the new content replaces the old one completely. A short write counts as
// failure.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// The defaults describe the plain case: driver loaded, port listed as a real folder, timer at 16.
// A test changes just what it is about.
struct TreeOptions {
    bool driver = true;
    bool devices = true;
    bool entryAsLink = false;  // devices/ttyUSB0 as a symlink, as in a real sysfs
    QString driverLink;        // target folder name of ttyUSB0/driver; empty: no link
    QByteArray timer = "16\n"; // content of ttyUSB0/latency_timer
};

// <root>/bus/usb-serial/{drivers/ftdi_sio, devices/ttyUSB0, devices/ttyUSB1}; ttyUSB1
// carries no latency_timer and stands for a port of another driver.
bool buildTree(const QString &root, const TreeOptions &o)
{
    QDir dir(root);
    const QString bus = QStringLiteral("bus/usb-serial");
    // The folder of the other driver exists in each tree, so a driver link to pl2303 has a real
    // target.
    bool ok = dir.mkpath(bus + QStringLiteral("/drivers/pl2303"));
    if (o.driver)
        ok = ok && dir.mkpath(bus + QStringLiteral("/drivers/ftdi_sio"));
    // Without the devices folder there is no place for a port entry or a latency_timer, so the
    // tree ends here.
    if (!o.devices)
        return ok;
    ok = ok && dir.mkpath(bus + QStringLiteral("/devices/ttyUSB1"));
    QString port = root + QLatin1Char('/') + bus + QStringLiteral("/devices/ttyUSB0");
    if (o.entryAsLink) {
        const QString real = root + QStringLiteral("/devices/usb1/1-1/ttyUSB0");
        ok = ok && dir.mkpath(real) && QFile::link(real, port);
        // From here on port names the real folder, so the driver link and the timer are created
        // behind the symlink and are reached through it.
        port = real;
    } else {
        ok = ok && dir.mkpath(port);
    }
    // The link target is a path under root, so its last component is the driver's name, for
    // example drivers/ftdi_sio.
    if (!o.driverLink.isEmpty())
        ok = ok && QFile::link(root + QLatin1Char('/') + bus + QStringLiteral("/drivers/") + o.driverLink,
                               port + QStringLiteral("/driver"));
    return ok && writeFile(port + QStringLiteral("/latency_timer"), o.timer);
}

// The backup as it reached the disk; another QSettings on the same path would
// share the unsaved state of the store in this process. -1: none.
int storedBackup(const QString &storePath)
{
    QFile f(storePath);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray ini = f.readAll();
    // The key has to follow the group header directly, so this finds ttyUSB0 as the first key of
    // its group and no other layout.
    const QByteArray group("[OldLatencyTimer]\nttyUSB0=");
    const int at = ini.indexOf(group);
    if (at < 0)
        return -1;
    const int end = ini.indexOf('\n', at + group.size());
    // Takes the text between the equals sign and the line end. With the group at 0 the prefix is
    // 26 bytes long; for a value of 16 the newline is at 28, so mid(26, 2) gives "16". Without a
    // newline the length -1 takes the rest of the file.
    return ini.mid(at + group.size(), end < 0 ? -1 : end - at - group.size()).toInt();
}

// Both signals carry their text as the first argument. The order of emission is kept, so the lists
// compared in the tests also fix the sequence.
QStringList messages(const QSignalSpy &spy)
{
    QStringList list;
    for (const QList<QVariant> &args : spy)
        list << args.at(0).toString();
    return list;
}

} // namespace

class TestPortLatency : public QObject
{
    Q_OBJECT
private slots:
    void applyLatency_data();
    void applyLatency();
    void appliesOnlyOnce();
    void unreadableAttributeIsReported();
};

// The values of a row are streamed in the order of the columns and with their types, so a new
// column needs a value at the same place in each row.
void TestPortLatency::applyLatency_data()
{
    QTest::addColumn<QString>("port"); // "@" stands for the temporary folder
    QTest::addColumn<bool>("driver");
    QTest::addColumn<bool>("devices");
    QTest::addColumn<bool>("entryAsLink");
    QTest::addColumn<QString>("driverLink");
    QTest::addColumn<QByteArray>("timer");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("storeBlocked");
    QTest::addColumn<QStringList>("debug");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QByteArray>("timerAfter");
    QTest::addColumn<int>("backup"); // -1: no backup key
    QTest::addColumn<bool>("applied");

    const QByteArray t16("16\n");
    const QString notFtdi = QString::fromLatin1(kNotFtdi);
    // The port and its timer are in place here; the missing drivers/ftdi_sio folder alone stops
    // the change, and that is a debug message, not an error.
    QTest::newRow("ftdi driver missing") << "/dev/ttyUSB0" << false << true << false << QString() << t16 << false
                                         << false << QStringList{kNoDriver} << QStringList() << t16 << -1 << false;
    // An entry without a driver link is accepted as long as it has a latency_timer. The old 16
    // goes to the backup and the file then holds 2.
    QTest::newRow("ftdi port lowered") << "/dev/ttyUSB0" << true << true << false << QString() << t16 << false << false
                                       << QStringList() << QStringList() << QByteArray("2\n") << 16 << true;
    // Starting from 8 shows that the backup holds the value that was read, not a fixed default of
    // 16.
    QTest::newRow("bare tty name") << "ttyUSB0" << true << true << false << QString() << QByteArray("8\n") << false
                                   << false << QStringList() << QStringList() << QByteArray("2\n") << 8 << true;
    QTest::newRow("sysfs-like links") << "/dev/ttyUSB0" << true << true << true << "ftdi_sio" << t16 << false << false
                                      << QStringList() << QStringList() << QByteArray("2\n") << 16 << true;
    // The last part of this path is not a tty name, so the port is found only if the link is
    // followed to ttyUSB0. The backup is still filed under ttyUSB0.
    QTest::newRow("port through symlink") << "@/by-id/usb-adapter-port0" << true << true << false << QString() << t16
                                          << false << false << QStringList() << QStringList() << QByteArray("2\n")
                                          << 16 << true;
    // The timer already equals the target. No backup is written, since storing 2 would replace the
    // genuine old value, and applied() stays false because nothing was changed.
    QTest::newRow("already lowered") << "/dev/ttyUSB0" << true << true << false << QString() << QByteArray("2\n")
                                     << false << false
                                     << QStringList{"LatencyTimer for /dev/ttyUSB0 has already been turned down to 2"}
                                     << QStringList() << QByteArray("2\n") << -1 << false;
    // timerAfter is read from ttyUSB0, so this row also shows that the neighbouring port is left
    // alone.
    QTest::newRow("port of another driver") << "/dev/ttyUSB1" << true << true << false << QString() << t16 << false
                                            << false << QStringList{notFtdi.arg("/dev/ttyUSB1")} << QStringList()
                                            << t16 << -1 << false;
    // This port does have a latency_timer; the driver link to pl2303 overrules it.
    QTest::newRow("driver link elsewhere") << "/dev/ttyUSB0" << true << true << false << "pl2303" << t16 << false
                                           << false << QStringList{notFtdi.arg("/dev/ttyUSB0")} << QStringList()
                                           << t16 << -1 << false;
    QTest::newRow("unknown port") << "/dev/ttyACM7" << true << true << false << QString() << t16 << false << false
                                  << QStringList{notFtdi.arg("/dev/ttyACM7")} << QStringList() << t16 << -1 << false;
    // Port names are matched with case, and the message repeats the name as it was given.
    QTest::newRow("name differs in case") << "ttyusb0" << true << true << false << QString() << t16 << false << false
                                          << QStringList{notFtdi.arg("ttyusb0")} << QStringList() << t16 << -1
                                          << false;
    // The timer file does not exist in this tree, so the expected content is the marker from
    // readFile().
    QTest::newRow("devices folder missing")
        << "/dev/ttyUSB0" << true << false << false << QString() << t16 << false << false << QStringList()
        << QStringList{"Unexpected error while enumerating FTDI devices."} << QByteArray("<unreadable>") << -1
        << false;
    // Two messages are expected here: the missing access as an error, and the general text about a
    // port that is not FTDI as debug output.
    QTest::newRow("latency_timer read-only") << "/dev/ttyUSB0" << true << true << false << QString() << t16 << true
                                             << false << QStringList{notFtdi.arg("/dev/ttyUSB0")}
                                             << QStringList{kNoAdmin} << t16 << -1 << false;
    QTest::newRow("not a number") << "/dev/ttyUSB0" << true << true << false << QString() << QByteArray("sixteen\n")
                                  << false << false << QStringList()
                                  << QStringList{"LatencyTimer of /dev/ttyUSB0 has unexpected type 1"}
                                  << QByteArray("sixteen\n") << -1 << false;
    // A negative number parses as an integer, yet it is refused like text: the file keeps its
    // content and no backup is made.
    QTest::newRow("negative") << "/dev/ttyUSB0" << true << true << false << QString() << QByteArray("-3\n") << false
                              << false << QStringList()
                              << QStringList{"LatencyTimer of /dev/ttyUSB0 has unexpected type 1"}
                              << QByteArray("-3\n") << -1 << false;
    QTest::newRow("empty attribute") << "/dev/ttyUSB0" << true << true << false << QString() << QByteArray("\n")
                                     << false << false << QStringList()
                                     << QStringList{"LatencyTimer of /dev/ttyUSB0 has unexpected type 1"}
                                     << QByteArray("\n") << -1 << false;
    // The old value must be safe before the timer changes.
    QTest::newRow("backup store unwritable")
        << "/dev/ttyUSB0" << true << true << false << QString() << t16 << false << true << QStringList()
        << QStringList{"Failed to write key OldLatencyTimer. Missing privileges?"} << t16 << -1 << false;
}

void TestPortLatency::applyLatency()
{
    QFETCH(QString, port);
    QFETCH(bool, driver);
    QFETCH(bool, devices);
    QFETCH(bool, entryAsLink);
    QFETCH(QString, driverLink);
    QFETCH(QByteArray, timer);
    QFETCH(bool, readOnly);
    QFETCH(bool, storeBlocked);
    QFETCH(QStringList, debug);
    QFETCH(QStringList, errors);
    QFETCH(QByteArray, timerAfter);
    QFETCH(int, backup);
    QFETCH(bool, applied);

    // Each row gets its own folder, so no timer or backup is carried over from the row before.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path() + QStringLiteral("/sys");
    TreeOptions options;
    options.driver = driver;
    options.devices = devices;
    options.entryAsLink = entryAsLink;
    options.driverLink = driverLink;
    options.timer = timer;
    QVERIFY(buildTree(root, options));
    const QString timerPath = root + QStringLiteral("/bus/usb-serial/devices/ttyUSB0/latency_timer");

    // The folder is known only at run time, so the data row writes "@" and the path is completed
    // here: "@/by-id/x" becomes "<tmp>/by-id/x".
    if (port.startsWith(QLatin1Char('@'))) {
        // A by-id style link to a device node named ttyUSB0 elsewhere.
        port.replace(0, 1, tmp.path());
        QVERIFY(QDir().mkpath(tmp.path() + QStringLiteral("/dev")));
        QVERIFY(QDir().mkpath(QFileInfo(port).path()));
        // An empty regular file is enough as the device node, because what counts is the name the
        // link leads to.
        QVERIFY(writeFile(tmp.path() + QStringLiteral("/dev/ttyUSB0"), QByteArray()));
        QVERIFY(QFile::link(tmp.path() + QStringLiteral("/dev/ttyUSB0"), port));
    }
    if (readOnly) {
        QVERIFY(QFile::setPermissions(timerPath, QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                                     | QFileDevice::ReadOther));
        // Root may write despite the file mode, and the row would then see the timer lowered.
        // Append keeps the probe itself from truncating the attribute.
        QFile probe(timerPath);
        if (probe.open(QIODevice::WriteOnly | QIODevice::Append))
            QSKIP("File modes do not stop this user from writing (root)");
    }

    QString storePath = tmp.path() + QStringLiteral("/backup.ini");
    if (storeBlocked) {
        // A regular file where the store's folder should be stops even root.
        QVERIFY(writeFile(tmp.path() + QStringLiteral("/blocker"), "x"));
        storePath = tmp.path() + QStringLiteral("/blocker/backup.ini");
    }
    // Declared before the PortLatency that gets its address, so it is destroyed after it.
    QSettings store(storePath, QSettings::IniFormat);

    PortLatency latency(port, 2, root, &store);
    // The messages are emitted during applyLatency(), so the spies must be connected first.
    QSignalSpy debugSpy(&latency, &PortLatency::debugMessage);
    QSignalSpy errorSpy(&latency, &PortLatency::errorMessage);
    latency.applyLatency();

    QCOMPARE(messages(debugSpy), debug);
    QCOMPARE(messages(errorSpy), errors);
    QCOMPARE(readFile(timerPath), timerAfter);
    QCOMPARE(latency.applied(), applied);

    // The store is still open and no event loop has run, so the value is found on disk only if
    // PortLatency had it written out itself.
    QCOMPARE(storedBackup(storePath), backup);
}

// Covers the two ways a port meets the code again: a second call on the same object, and a new
// object for the next opening.
void TestPortLatency::appliesOnlyOnce()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString root = tmp.path() + QStringLiteral("/sys");
    QVERIFY(buildTree(root, TreeOptions()));
    const QString timerPath = root + QStringLiteral("/bus/usb-serial/devices/ttyUSB0/latency_timer");
    const QString storePath = tmp.path() + QStringLiteral("/backup.ini");
    QSettings store(storePath, QSettings::IniFormat);

    PortLatency first(QStringLiteral("/dev/ttyUSB0"), 2, root, &store);
    first.applyLatency();
    QVERIFY(first.applied());
    QCOMPARE(readFile(timerPath), QByteArray("2\n"));

    // Once done, the object must not look at the port again, even if the value came back.
    QVERIFY(writeFile(timerPath, "16\n"));
    {
        // Fresh spies count just the second call. The timer is back at 16, which a new attempt
        // would lower again.
        QSignalSpy debugSpy(&first, &PortLatency::debugMessage);
        QSignalSpy errorSpy(&first, &PortLatency::errorMessage);
        first.applyLatency();
        QCOMPARE(debugSpy.count(), 0);
        QCOMPARE(errorSpy.count(), 0);
        QCOMPARE(readFile(timerPath), QByteArray("16\n"));
    }

    // The next opening of the port finds the timer lowered and keeps the first backup.
    QVERIFY(writeFile(timerPath, "2\n"));
    PortLatency second(QStringLiteral("/dev/ttyUSB0"), 2, root, &store);
    QSignalSpy debugSpy(&second, &PortLatency::debugMessage);
    QSignalSpy errorSpy(&second, &PortLatency::errorMessage);
    second.applyLatency();
    QCOMPARE(messages(debugSpy),
             QStringList{QStringLiteral("LatencyTimer for /dev/ttyUSB0 has already been turned down to 2")});
    QCOMPARE(errorSpy.count(), 0);
    QVERIFY(!second.applied());
    QCOMPARE(readFile(timerPath), QByteArray("2\n"));
    // The backup is still 16. Had the second object saved what it read, the 2 would have taken its
    // place.
    QCOMPARE(storedBackup(storePath), 16);
}

// No tree is built: backupValue() gets a path that does not exist, and the port name serves only
// for the message.
void TestPortLatency::unreadableAttributeIsReported()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QSettings store(tmp.path() + QStringLiteral("/backup.ini"), QSettings::IniFormat);
    PortLatency latency(QStringLiteral("/dev/ttyUSB3"), 2, tmp.path(), &store);
    QSignalSpy errorSpy(&latency, &PortLatency::errorMessage);
    QVERIFY(!latency.backupValue(tmp.path() + QStringLiteral("/gone"), QStringLiteral("LatencyTimer"),
                                 QStringLiteral("OldLatencyTimer"), false));
    QCOMPARE(messages(errorSpy),
             QStringList{QStringLiteral("Failed to read the LatencyTimer value for FTDI device /dev/ttyUSB3")});
    // allKeys() also sees values not yet written to disk, so this rules out a pending backup as
    // well.
    QVERIFY(store.allKeys().isEmpty());
}

// The code under test needs no windows, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(TestPortLatency)
#include "tst_portlatency.moc"
