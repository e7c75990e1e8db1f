// Whole upgrades through the real window, upgrade page and link against the
// simulated second-generation bootloader: a few KiB flashed, a wrong family
// refused, a CRC mismatch, a cancel; never a scratch copy left behind.
#include "SimBootloader2.h"
#include "SimPtyLine.h"
#include "UpgradeWindowRig.h"

#include "BootFrames.h"

using namespace UpgradeRig;

class TestUpgradeWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_keyFile;

private slots:
    void initTestCase()
    {
        registerLinkMetaTypes();
        latencySetting = 0;
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QVERIFY(useOwnTempFolder(m_dir));
        // The key as an installation keeps it: a file only its owner may read.
        m_keyFile = writeFile(m_dir.filePath(QStringLiteral("image.key")), testKey().toHex() + "\n");
        QFile::setPermissions(m_keyFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        qunsetenv("TARVOLIN_FIRMWARE_KEY");
        qputenv("TARVOLIN_FIRMWARE_KEY_FILE", QFile::encodeName(m_keyFile));
    }
    void cleanup() { QCOMPARE(scratchLeft(), QStringList()); }

    void secondGeneration()
    {
        SimBootloader2 bl("GD32MCU_TARVOLIN", "GD32_UPLOADER", testKey());
        bl.setRequiredBaud(115200);
        SimPtyLine line(&bl);
        QVERIFY(line.start());
        const QByteArray enc = encryptedImage(plainImage(5000, 0, 2));
        const QString path = writeFile(m_dir.filePath(QStringLiteral("imu.firmware")), enc);
        Window w;
        QVERIFY(w.open(line.portName()));
        w.setImage(path);
        w.start();
        QTRY_VERIFY_WITH_TIMEOUT(w.running(), 3000);
        QVERIFY(w.waitEnded());
        QCOMPARE(bl.image(), enc);
        QTRY_COMPARE_WITH_TIMEOUT(bl.booted(), 10, 5000); // the last boot commands may still be on the line
        const QStringList log = w.log();
        QCOMPARE(log.first(), QStringLiteral("发送IMU重启指令"));
        QVERIFY(log.contains(QStringLiteral("检测到BL类型：G")));
        QVERIFY(log.contains(QStringLiteral("检测到固件对应类型：G")));
        QCOMPARE(log.last(), QStringLiteral("升级成功"));
        QCOMPARE(w.progress(), 100);
        // The reboot set went out before the tag.
        const QByteArray sent = line.hostBytes();
        const auto &g = BootFrames::kRebootGuard;
        QCOMPARE(sent.count(BootFrames::packedCommand(120, g)), 4);
        QCOMPARE(sent.count(BootFrames::blCommand(120, g[0], g[1], g[2], g[3], g[4], g[5])), 4);
        QCOMPARE(sent.count(BootFrames::userConfig(120, 0.0f, 0, 0)), 8);
        QVERIFY(sent.indexOf(BootFrames::packedCommand(120, g)) < sent.indexOf("GD32MCU_TARVOLIN"));
        QCOMPARE(int(portConnectedFlag[0].load()), 0);
    }

    void wrongFamily()
    {
        SimBootloader2 bl("GD32MCU_TARVOLIN", "GD32_UPLOADER", testKey());
        SimPtyLine line(&bl);
        QVERIFY(line.start());
        const QString path = writeFile(m_dir.filePath(QStringLiteral("bad.firmware")),
                                       encryptedImage(plainImage(256, 0x82, 7)));
        Window w;
        QVERIFY(w.open(line.portName()));
        w.setImage(path);
        w.start();
        QVERIFY(w.waitEnded());
        const QStringList log = w.log();
        QVERIFY(log.contains(QStringLiteral("检测到固件对应类型：错误7")));
        QCOMPARE(log.last(), QStringLiteral("升级失败"));
        QVERIFY(!bl.tagged());
        QCOMPARE(bl.image(), QByteArray());
    }

    void crcMismatch()
    {
        SimBootloader2 bl("HC32MCU_TARVOLIN", "HC32_UPLOADER", testKey());
        bl.setCrcMismatch(true);
        SimPtyLine line(&bl);
        QVERIFY(line.start());
        const QString path = writeFile(m_dir.filePath(QStringLiteral("h.firmware")), encryptedImage(plainImage(32, 0, 1)));
        Window w;
        QVERIFY(w.open(line.portName()));
        w.setImage(path);
        w.start();
        QVERIFY(w.waitEnded(90000));
        const QStringList log = w.log();
        QCOMPARE(log.count(QStringLiteral("校验失败，请重新升级")), 3);
        QCOMPARE(log.last(), QStringLiteral("升级失败"));
        QVERIFY(!log.contains(QStringLiteral("升级成功")));
        QCOMPARE(bl.booted(), 0);
    }

    void cancelDuringReboot()
    {
        // No banner: the link reads for the full two seconds after the reboot.
        SimBootloader2 bl("GD32MCU_TARVOLIN", QByteArray(), testKey());
        SimPtyLine line(&bl);
        QVERIFY(line.start());
        const QString path = writeFile(m_dir.filePath(QStringLiteral("imu.firmware")), encryptedImage(plainImage(256, 0, 2)));
        Window w;
        QVERIFY(w.open(line.portName()));
        w.setImage(path);
        w.start();
        // The cancel button is enabled once the link reports the start, right
        // after the reboot set; it is pressed during the reads that follow.
        QTRY_VERIFY_WITH_TIMEOUT(w.running(), 5000);
        w.cancel();
        QVERIFY(w.waitEnded());
        QCOMPARE(w.log().last(), QStringLiteral("升级取消"));
        QCOMPARE(w.progress(), 0);
        QVERIFY(!bl.tagged());
        // A new start is possible again, on a new connection.
        QVERIFY(widget<QPushButton>(w.page, "pushButton_uploader_auto_start")->isEnabled());
    }
};

QTEST_MAIN(TestUpgradeWindow)
#include "tst_upgrade_window.moc"
