// Machine identity: the answer cleaning, the file readers against a fake
// /proc + /sys tree, and the time-limited external query.
#include "MachineIdentity.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stand-ins for file contents in the tree table.
const QByteArray kFifo = "<fifo>";
const QByteArray kUnreadable = "<unreadable>";

// Writes content at root/relative; a null content leaves the file out.
bool placeFile(const QString &root, const QString &relative, const QByteArray &content)
{
    if (content.isNull())
        return true;
    const QString path = root + QLatin1Char('/') + relative;
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    if (content == kFifo)
        return mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        return false;
    f.close();
    if (content == kUnreadable)
        return f.setPermissions(QFileDevice::Permissions());
    return true;
}

const char kCpuInfoTwoProcessors[] = "processor\t: 0\n"
                                     "vendor_id\t: GenuineIntel\n"
                                     "cpu family\t: 6\n"
                                     "model\t\t: 158\n"
                                     "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
                                     "flags\t\t: fpu vme de pse\n"
                                     "\n"
                                     "processor\t: 1\n"
                                     "model name\t: Second Processor\n"
                                     "\n";

} // namespace

class TestMachineIdentity : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase() { setIdentityRoot(QString()); }
    void cleanQueryOutput_data();
    void cleanQueryOutput();
    void fakeTree_data();
    void fakeTree();
    void processorIdLayout();
    void runIdentityQuery_data();
    void runIdentityQuery();
};

void TestMachineIdentity::cleanQueryOutput_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("expected");

    // The shape of a one-value answer: heading, padding, CR CR LF line ends and
    // blank lines after the value.
    QTest::newRow("heading and trailing lines")
        << QStringLiteral("SerialNumber  \r\r\nPF1ABCDE  \r\r\n\r\r\n") << QStringLiteral("serialnumber")
        << QStringLiteral("PF1ABCDE");
    QTest::newRow("heading in other case")
        << QStringLiteral("UUID\r\n03000200-0400-0500-0006-000700080009\r\n\r\n") << QStringLiteral("uuid")
        << QStringLiteral("03000200-0400-0500-0006-000700080009");
    QTest::newRow("lines without edge blanks are joined") << QStringLiteral("abc\r\ndef\r\n") << QString()
                                                        << QStringLiteral("abcdef");
    QTest::newRow("edge blanks collapse to one") << QStringLiteral("abc  \r\n   def\n") << QString()
                                                 << QStringLiteral("abc def");
    QTest::newRow("lone CR and LF dropped") << QStringLiteral("a\rb\nc") << QString() << QStringLiteral("abc");
    QTest::newRow("property word inside the value")
        << QStringLiteral("Intel Name CPU") << QStringLiteral("name") << QStringLiteral("Intel CPU");
    QTest::newRow("property word in any case, several times")
        << QStringLiteral("Name\r\nNAMEless naMe x\r\n") << QStringLiteral("name") << QStringLiteral("less x");
    QTest::newRow("tabs and inner runs") << QStringLiteral("\t Intel(R)   Xeon(R)\tProcessor \t")
                                        << QStringLiteral("name") << QStringLiteral("Intel(R) Xeon(R) Processor");
    QTest::newRow("heading only") << QStringLiteral("ProcessorId  \r\r\n\r\r\n") << QStringLiteral("processorid")
                                  << QString();
    QTest::newRow("empty") << QString() << QStringLiteral("name") << QString();
}

void TestMachineIdentity::cleanQueryOutput()
{
    QFETCH(QString, output);
    QFETCH(QString, property);
    QFETCH(QString, expected);
    QCOMPARE(::cleanQueryOutput(output, property), expected);
}

void TestMachineIdentity::fakeTree_data()
{
    QTest::addColumn<QByteArray>("cpuinfo");
    QTest::addColumn<QByteArray>("productSerial");
    QTest::addColumn<QByteArray>("chassisSerial");
    QTest::addColumn<QByteArray>("productUuid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("uuid");

    const QByteArray absent;
    const QString uuid = QStringLiteral("4C4C4544-0042-3510-8052-B4C04F4E3732");
    QTest::newRow("all present") << QByteArray(kCpuInfoTwoProcessors) << QByteArray("PF1ABCDE\n")
                                 << QByteArray("CHASSIS1\n") << QByteArray(uuid.toLatin1() + "\n")
                                 << QStringLiteral("Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz")
                                 << QStringLiteral("PF1ABCDE") << uuid;
    QTest::newRow("nothing there") << absent << absent << absent << absent << QString() << QString() << QString();
    QTest::newRow("chassis serial when product serial is missing")
        << absent << absent << QByteArray("CHASSIS1\n") << absent << QString() << QStringLiteral("CHASSIS1")
        << QString();
    QTest::newRow("chassis serial when product serial is blank")
        << absent << QByteArray(" \n") << QByteArray("CHASSIS1\n") << absent << QString()
        << QStringLiteral("CHASSIS1") << QString();
    QTest::newRow("root-only files") << absent << kUnreadable << kUnreadable << kUnreadable << QString() << QString()
                                     << QString();
    QTest::newRow("FIFOs in place of the files")
        << kFifo << kFifo << kFifo << kFifo << QString() << QString() << QString();
    QTest::newRow("cpuinfo without model name")
        << QByteArray("processor\t: 0\nHardware\t: BCM2835\n") << absent << absent << absent << QString()
        << QString() << QString();
    QTest::newRow("value cleaned like a query answer")
        << QByteArray("processor\t: 0\nmodel name\t:   Named  Core   \n") << QByteArray("To be filled\r\n")
        << absent << QByteArray("\n") << QStringLiteral("d Core") << QStringLiteral("To be filled") << QString();
}

void TestMachineIdentity::fakeTree()
{
    QFETCH(QByteArray, cpuinfo);
    QFETCH(QByteArray, productSerial);
    QFETCH(QByteArray, chassisSerial);
    QFETCH(QByteArray, productUuid);
    QFETCH(QString, name);
    QFETCH(QString, serial);
    QFETCH(QString, uuid);

    if (geteuid() == 0 && (productSerial == kUnreadable || productUuid == kUnreadable))
        QSKIP("root reads files without permissions");

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString dmi = QStringLiteral("sys/class/dmi/id/");
    QVERIFY(placeFile(root.path(), QStringLiteral("proc/cpuinfo"), cpuinfo));
    QVERIFY(placeFile(root.path(), dmi + QStringLiteral("product_serial"), productSerial));
    QVERIFY(placeFile(root.path(), dmi + QStringLiteral("chassis_serial"), chassisSerial));
    QVERIFY(placeFile(root.path(), dmi + QStringLiteral("product_uuid"), productUuid));

    setIdentityRoot(root.path());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(getCpuName(), name);
    QCOMPARE(getBiosSerialNumber(), serial);
    QCOMPARE(getBaseboardUuid(), uuid);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    setIdentityRoot(QString());
    QCOMPARE(identityRoot(), QStringLiteral("/"));
}

void TestMachineIdentity::processorIdLayout()
{
#if defined(__x86_64__)
    const QString id = getCpuProcessorId();
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9A-F]{16}$")).match(id).hasMatch(), qPrintable(id));
    // EDX comes first: FPU, TSC, CX8, SSE and SSE2 are present on every x86-64
    // processor, and the family field of EAX is never zero.
    const uint edx = id.leftRef(8).toUInt(nullptr, 16);
    const uint eax = id.midRef(8).toUInt(nullptr, 16);
    QCOMPARE(edx & 0x06000111u, 0x06000111u);
    QVERIFY((eax >> 8 & 0xfu) != 0);
#elif defined(__i386__)
    QVERIFY(QRegularExpression(QStringLiteral("^([0-9A-F]{16})?$")).match(getCpuProcessorId()).hasMatch());
#else
    QCOMPARE(getCpuProcessorId(), QString());
#endif
}

void TestMachineIdentity::runIdentityQuery_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("maxMs");

    QTest::newRow("answer cleaned")
        << QStringLiteral("/bin/echo") << QStringList{QStringLiteral("SerialNumber  "), QStringLiteral("PF1  ABCDE ")}
        << 1500 << QStringLiteral("PF1 ABCDE") << 1500;
    QTest::newRow("arguments are not shell words")
        << QStringLiteral("/bin/echo") << QStringList{QStringLiteral("$HOME;"), QStringLiteral("*")} << 1500
        << QStringLiteral("$HOME; *") << 1500;
    QTest::newRow("killed on time-out") << QStringLiteral("/bin/sleep") << QStringList{QStringLiteral("10")} << 200
                                        << QString() << 1000;
    QTest::newRow("missing program") << QStringLiteral("/nonexistent/identity-query") << QStringList() << 1500
                                     << QString() << 1500;
}

void TestMachineIdentity::runIdentityQuery()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(int, timeoutMs);
    QFETCH(QString, expected);
    QFETCH(int, maxMs);

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(::runIdentityQuery(program, args, QStringLiteral("serialnumber"), timeoutMs), expected);
    QVERIFY2(clock.elapsed() < maxMs, qPrintable(QString::number(clock.elapsed())));
}

QTEST_GUILESS_MAIN(TestMachineIdentity)
#include "tst_machineidentity.moc"
