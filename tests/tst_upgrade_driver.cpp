// The link's upgrade driver as a whole (reboot, generations, rates, outcome)
// against the simulated bootloaders: the serial rate for the bootloader and its
// restore, the fall-back from the first to the second generation, a request
// without a key, and a second request queued behind a finished upgrade.
#include "BootFrames.h"
#include "FirmwareImageKey.h"
#include "SimBootloader2.h"
#include "SimPtyLine.h"
#include "UploaderSettings.h"
#include "UpgradeRig.h"

using namespace UpgradeRig;

// Here the link talks to the bootloader simulation directly over the serial line, with no adapter
// between. Every test starts from the settings in init() and changes only what it examines.
class TestUpgradeDriver : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        latencySetting = 0;
        QVERIFY(setUpUpgradeTests(m_dir));
    }
    void init()
    {
        uploaderSettings.skipFirstGeneration = 1;
        // Selects the plain serial path. With bootBaud at 0, no separate rate for the bootloader
        // is configured.
        uploaderSettings.canUpload = 0;
        uploaderSettings.adapterSelfUpgrade = 0;
        uploaderSettings.bootBaud = 0;
    }
    void cleanup() { QCOMPARE(scratchLeft(), QStringList()); }

    void bootloaderRate_data()
    {
        QTest::addColumn<uint>("linkRate");
        QTest::addColumn<QString>("baudText");
        QTest::addColumn<uint>("bootBaud");
        // The rate the simulated bootloader insists on. It is kept apart from rateAfter because
        // the two differ when the link returns to its own rate.
        QTest::addColumn<uint>("upgradeRate");
        QTest::addColumn<uint>("rateAfter");
        // The request names 921600, so the link has a rate to go back to: it changes to 460800 for
        // the bootloader and returns to 921600.
        QTest::newRow("921600, boot 460800") << 921600u << "921600" << 460800u << 460800u << 921600u;
        // A request with "0" names no rate to return to, so the line stays at 230400 although it
        // was opened at 115200.
        QTest::newRow("AUTO stays at the boot rate") << 115200u << "0" << 230400u << 230400u << 230400u;
    }
    void bootloaderRate()
    {
        QFETCH(uint, linkRate);
        QFETCH(QString, baudText);
        QFETCH(uint, bootBaud);
        QFETCH(uint, upgradeRate);
        QFETCH(uint, rateAfter);
        uploaderSettings.bootBaud = bootBaud;
        SimBootloader2 bl("GD32MCU_TARVOLIN", "GD32_UPLOADER", testKey());
        // The bootloader understands bytes only at this rate, so an upgrade sent at any other rate
        // cannot succeed by chance.
        bl.setRequiredBaud(upgradeRate);
        SimPtyLine line(&bl);
        QVERIFY(line.start());
        const QByteArray enc = encryptedImage(plainImage(640, 0, 2));
        const QString path = writeFile(m_dir.filePath(QStringLiteral("app.firmware")), enc);
        Link link(line.portName(), linkRate);
        QVERIFY(link.waitOpen());
        link.upload(baudText, path);
        QVERIFY(link.waitEnded());
        // The bootloader holds the encrypted bytes: the link passes the image on as it is in the
        // file and does not decrypt it for the transfer.
        QCOMPARE(bl.image(), enc);
        const QStringList log = link.rec.with(LogLabel::Upgrade);
        QVERIFY(log.contains(QStringLiteral("升级时使用的波特率：%1").arg(bootBaud)));
        QCOMPARE(log.last(), QStringLiteral("升级成功"));
        QCOMPARE(link.rec.with(LogLabel::UpgradeState), (QStringList{"-2", "1"}));
        QCOMPARE(line.hostBaud(), uint32_t(rateAfter));
        // The flag is shared by the whole process and has to be cleared at the end, or the program
        // would go on counting as busy with an upgrade.
        QCOMPARE(int(upgradeRunning.load()), 0);
    }

    void firstGenerationFallsBack()
    {
        uploaderSettings.skipFirstGeneration = 0;
        SimBootloader2 bl("GD32MCU_TARVOLIN", "GD32_UPLOADER", testKey());
        // The bootloader listens at 115200, so it cannot take in the first generation's attempt at
        // 256000 and does not answer it.
        bl.setRequiredBaud(115200);
        SimPtyLine line(&bl);
        QVERIFY(line.start());
        const QByteArray enc = encryptedImage(plainImage(128, 0, 2));
        const QString path = writeFile(m_dir.filePath(QStringLiteral("app.firmware")), enc);
        Link link(line.portName(), 115200);
        QVERIFY(link.waitOpen());
        link.upload(QStringLiteral("115200"), path);
        QVERIFY(link.waitEnded());
        const QStringList log = link.rec.with(LogLabel::Upgrade);
        QVERIFY(log.contains(QStringLiteral("v1 bootloader同步无响应")));
        // The second generation must begin only after the first has been given up, since both use
        // the same line.
        QVERIFY(log.indexOf(QStringLiteral("V1升级失败")) < log.indexOf(QStringLiteral("v2 bootloader同步成功")));
        QCOMPARE(log.last(), QStringLiteral("升级成功"));
        QCOMPARE(bl.image(), enc);
        // The first generation was tried at 256000: the bootloader lost those bytes.
        QVERIFY(bl.bytesLostToBaud() >= 10 * 16 + 136);
    }

    void noKeyFlashesNothing()
    {
        // The environment belongs to the whole process, and the key is held after loading. Both
        // have to be cleared for the link to find no key.
        qunsetenv("TARVOLIN_FIRMWARE_KEY");
        resetFirmwareImageKey();
        SimBootloader2 bl("GD32MCU_TARVOLIN", "GD32_UPLOADER", testKey());
        SimPtyLine line(&bl);
        QVERIFY(line.start());
        const QString path = writeFile(m_dir.filePath(QStringLiteral("app.firmware")), encryptedImage(plainImage(64, 0, 2)));
        Link link(line.portName(), 115200);
        QVERIFY(link.waitOpen());
        // Opening the link may already have sent something, so the test compares against this
        // count and not against zero.
        const int before = line.hostBytes().size();
        link.upload(QStringLiteral("115200"), path);
        QVERIFY(link.waitEnded(5000));
        const QStringList log = link.rec.with(LogLabel::Upgrade);
        QVERIFY(log.first().startsWith(QStringLiteral("未配置固件密钥")));
        QCOMPARE(log.last(), QStringLiteral("升级失败"));
        QCOMPARE(line.hostBytes().size(), before); // not even the reboot
        // The tests that follow need the key again, so the environment and the held key are put
        // back together.
        qputenv("TARVOLIN_FIRMWARE_KEY", testKey().toHex());
        resetFirmwareImageKey();
    }

    void queuedSecondRequestFlashesNothing()
    {
        SimBootloader2 bl("GD32MCU_TARVOLIN", "GD32_UPLOADER", testKey());
        SimPtyLine line(&bl);
        QVERIFY(line.start());
        const QByteArray enc = encryptedImage(plainImage(64, 0, 2));
        const QString path = writeFile(m_dir.filePath(QStringLiteral("app.firmware")), enc);
        Link link(line.portName(), 115200);
        QVERIFY(link.waitOpen());
        // Both requests are posted before the first has run. The worker takes the second from its
        // queue only when the first is finished, so it cannot be turned away simply because an
        // upgrade is in progress.
        link.upload(QStringLiteral("115200"), path);
        link.upload(QStringLiteral("115200"), path);
        QVERIFY(waitFor([&] { return link.rec.with(LogLabel::UpgradeState).count(QStringLiteral("1")) == 2; }, 60000));
        // The second request adds only its closing "1". The missing second "-2" shows that it
        // never entered the upgrade itself.
        QCOMPARE(link.rec.with(LogLabel::UpgradeState), (QStringList{"-2", "1", "1"}));
        const QStringList log = link.rec.with(LogLabel::Upgrade);
        QCOMPARE(log.count(QStringLiteral("升级成功")), 2); // the step's line and the driver's
        QCOMPARE(log.last(), QStringLiteral("升级取消"));
        // Command 35 reached the bootloader once, so the cancelled request did not begin the
        // dialogue again.
        QCOMPARE(bl.count(35), 1);
        QTRY_COMPARE_WITH_TIMEOUT(bl.booted(), 10, 5000); // the last boot commands may still be on the line
        // This counts over everything the host has sent since the line was started. All four
        // copies come from the first request; a reboot by the second would raise the number.
        QCOMPARE(line.hostBytes().count(BootFrames::packedCommand(120, BootFrames::kRebootGuard)), 4);
    }
};

QTEST_GUILESS_MAIN(TestUpgradeDriver)
#include "tst_upgrade_driver.moc"
