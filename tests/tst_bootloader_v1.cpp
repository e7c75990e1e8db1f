// The first-generation dialogue of the link against the simulated bootloader at
// 256000 baud: version, sync, erase, CRC-8 packets, size and CRC verification,
// leave; and its faults.
#include "SimBootloader1.h"
#include "SimPtyLine.h"
#include "UpgradeRig.h"

using namespace UpgradeRig;

namespace {
// Runs the upload against a simulated bootloader on a pseudo-terminal and then compares what the
// simulator received, the upgrade log lines and the progress values. A test sets up the simulator
// in a V1Line, starts the line, writes an encrypted image and calls runV1, which opens a fresh
// Link and leaves its log and progress in the test object. Faults are set before the line starts,
// so the dialogue meets them from its first byte. In V1Line the bootloader is declared before the
// line that takes its address, so it is built first and destroyed last.
struct V1Line {
    SimBootloader1 bl{testKey()};
    SimPtyLine line{&bl};
};
} // namespace

class TestBootloaderV1 : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // Returns the driver's result, or INT_MIN when the port does not open, a value none of the
    // tests expects. Log and progress are copied into members because the Link ends with this
    // call. After a failed open they still hold the previous run's values.
    int runV1(V1Line &sim, const QString &path)
    {
        Link link(sim.line.portName(), 256000);
        if (!link.waitOpen())
            return INT_MIN;
        const int r = link.step([&](UpgradeDriver &d) { return d.upload_imu83x(QStringLiteral("256000"), path); });
        m_log = link.rec.with(LogLabel::Upgrade);
        m_progress = link.rec.progress;
        return r;
    }
    QStringList m_log;
    QList<int> m_progress;

private slots:
    void initTestCase() { QVERIFY(setUpUpgradeTests(m_dir)); }
    void cleanup() { QCOMPARE(scratchLeft(), QStringList()); }

    void program_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("dropIndex");
        QTest::addColumn<int>("dropTimes");
        QTest::addColumn<bool>("versionSilent");
        QTest::newRow("16") << 16 << -1 << 0 << false;
        QTest::newRow("384") << 384 << -1 << 0 << false;
        QTest::newRow("4 KiB") << 4096 << -1 << 0 << false;
        // Packet 1 is lost three times and gets through on the fourth sending. 300 bytes need 3
        // packets, so 3 + 3 = 6 arrive in all.
        QTest::newRow("chunk on third resend") << 300 << 1 << 3 << false;
        QTest::newRow("no version answer") << 16 << -1 << 0 << true;
    }
    void program()
    {
        QFETCH(int, size);
        QFETCH(int, dropIndex);
        QFETCH(int, dropTimes);
        QFETCH(bool, versionSilent);
        V1Line sim;
        sim.bl.setDropPacket(dropIndex, dropTimes);
        sim.bl.setVersionSilent(versionSilent);
        QVERIFY(sim.line.start());
        const QByteArray enc = encryptedImage(plainImage(size, 0, 2));
        const QString path = writeFile(m_dir.filePath(QStringLiteral("app.firmware")), enc);
        QCOMPARE(runV1(sim, path), 0);
        QCOMPARE(sim.bl.image(), enc);
        QTRY_COMPARE_WITH_TIMEOUT(sim.bl.left(), 1, 5000); // the simulator takes the last two bytes in its own time
        QCOMPARE(sim.bl.erases(), 1);
        QCOMPARE(m_log, (QStringList{"等待v1 bootloader同步", "v1 bootloader同步成功", "正在升级，请等待", "升级成功"}));
        QCOMPARE(m_progress.first(), 1);
        QCOMPARE(m_progress.last(), 100);
        const QVector<QByteArray> packets = sim.bl.packets();
        if (size == 16) {
            QCOMPARE(packets.size(), 1);
            QCOMPARE(packets[0].left(3), QByteArray::fromHex("271010"));
            QCOMPARE(packets[0].mid(3, 16), enc);
            QCOMPARE(packets[0].right(1), QByteArray("\x20"));
        }
        if (size == 384) {
            QCOMPARE(packets.size(), 3);
            // The second header byte matches the running total of image bytes cut to 8 bits: 128,
            // 256 and 384 give 0x80, 0x00 and 0x80.
            QCOMPARE(uint8_t(packets[0][1]), uint8_t(0x80));
            QCOMPARE(uint8_t(packets[1][1]), uint8_t(0x00));
            QCOMPARE(uint8_t(packets[2][1]), uint8_t(0x80));
            // The values fit 1 + 80 * k / 3 in whole numbers after packet k, which gives 27, 54
            // and 81; 100 comes after verification.
            QCOMPARE(m_progress, (QList<int>{1, 27, 54, 81, 100}));
        }
        if (dropTimes > 0) {
            QCOMPARE(packets.size(), 3 + dropTimes);
            // Packet 1 and its first resend must be identical, so a resend neither advances the
            // header nor changes the data.
            QCOMPARE(packets[1], packets[2]);
        }
    }

    // An image in the working folder named like the verification's scratch
    // copy is flashed, verified and left exactly as it was.
    void imageNamedLikeTheScratchCopy()
    {
        V1Line sim;
        QVERIFY(sim.line.start());
        const QByteArray enc = encryptedImage(plainImage(300, 0, 2));
        // A bare file name puts the image in the working folder, not in m_dir, so the test has to
        // remove it itself.
        const QString path = writeFile(QStringLiteral("test.firmware"), enc);
        QCOMPARE(runV1(sim, path), 0);
        QCOMPARE(sim.bl.image(), enc);
        QCOMPARE(m_log.last(), QStringLiteral("升级成功"));
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), enc);
        kept.close();
        QVERIFY(QFile::remove(path));
    }

    // An empty image is refused before anything is erased.
    void emptyImageRefused()
    {
        V1Line sim;
        QVERIFY(sim.line.start());
        const QString path = writeFile(m_dir.filePath(QStringLiteral("empty.firmware")), QByteArray());
        QCOMPARE(runV1(sim, path), UpgradeDriver::kBadImage);
        QCOMPARE(sim.bl.erases(), 0);
        QVERIFY(m_log.contains(QStringLiteral("固件文件为空")));
    }

    // lineCount is how often the failure line must appear: 3 where the failure is met three times
    // before the result is returned, 1 where the run ends at the first one.
    void faults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("lineCount");
        QTest::newRow("erase 12 11") << 0 << -5 << "擦除失败，重新开始" << 3;
        QTest::newRow("crc mismatch") << 1 << -22 << "校验失败，请重新升级" << 3;
        QTest::newRow("size beyond flash") << 2 << -5 << "校验失败，请重新升级" << 3;
        QTest::newRow("silence") << 3 << -138 << "v1 bootloader同步无响应" << 1;
        QTest::newRow("name") << 4 << -1 << "文件命名错误" << 1;
    }
    void faults()
    {
        QFETCH(int, fault);
        QFETCH(int, result);
        QFETCH(QString, line);
        QFETCH(int, lineCount);
        V1Line sim;
        if (fault == 0)
            sim.bl.setEraseStatus(0x12, 0x11);
        if (fault == 1)
            sim.bl.setCrcMismatch(true);
        if (fault == 2)
            sim.bl.setReportedSize(0x7FFFFFFF);
        if (fault == 3)
            sim.bl.setSilent(true);
        QVERIFY(sim.line.start());
        // Fault 4 leaves the simulator healthy and changes just the file's extension, so the name
        // alone causes the refusal.
        const QString path = writeFile(m_dir.filePath(fault == 4 ? QStringLiteral("app.bin") : QStringLiteral("app.firmware")),
                                       encryptedImage(plainImage(32, 0, 2)));
        QCOMPARE(runV1(sim, path), result);
        QCOMPARE(m_log.count(line), lineCount);
        QCOMPARE(sim.bl.left(), 0);
        if (fault == 2)
            QVERIFY(m_log.contains(QStringLiteral("模块报告的固件大小超出范围：2147483647")));
    }

    // The flag is cleared after 1.2 seconds of silence. The run must then end with -1 and not with
    // the -138 of the silence row, and without logging the no-answer line.
    void cancelBeforeSecondSync()
    {
        V1Line sim;
        sim.bl.setSilent(true);
        QVERIFY(sim.line.start());
        const QString path = writeFile(m_dir.filePath(QStringLiteral("app.firmware")), encryptedImage(plainImage(32, 0, 2)));
        QTimer::singleShot(1200, [] { upgradeRunning = 0; });
        QCOMPARE(runV1(sim, path), -1);
        QVERIFY(!m_log.contains(QStringLiteral("v1 bootloader同步无响应")));
    }
};

QTEST_GUILESS_MAIN(TestBootloaderV1)
#include "tst_bootloader_v1.moc"
