// Whole upgrades through the real window and upgrade page: the first-generation
// bootloader in compatible mode, and the second generation behind the
// USB-to-CAN adapter, whose CAN rate is or is not 1 Mbps already.
#include "SimBootloader1.h"
#include "SimBootloader2.h"
#include "SimCanAdapter.h"
#include "SimPtyLine.h"
#include "UploaderSettings.h"
#include "UpgradeWindowRig.h"

using namespace UpgradeRig;

class TestUpgradeWindowCan : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        registerLinkMetaTypes();
        latencySetting = 0;
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QVERIFY(useOwnTempFolder(m_dir));
        const QString key = writeFile(m_dir.filePath(QStringLiteral("image.key")), testKey().toHex());
        QFile::setPermissions(key, QFileDevice::ReadOwner);
        qunsetenv("TARVOLIN_FIRMWARE_KEY");
        qputenv("TARVOLIN_FIRMWARE_KEY_FILE", QFile::encodeName(key));
    }
    void cleanup() { QCOMPARE(scratchLeft(), QStringList()); }

    void firstGeneration()
    {
        SimBootloader1 bl(testKey());
        SimPtyLine line(&bl);
        QVERIFY(line.start());
        const QByteArray enc = encryptedImage(plainImage(3000, 0, 2));
        const QString path = writeFile(m_dir.filePath(QStringLiteral("v1.firmware")), enc);
        Window w;
        QVERIFY(w.open(line.portName()));
        w.box("checkBox_upload_compatible_mode")->click();
        QCOMPARE(int(uploaderSettings.skipFirstGeneration.load()), 0);
        w.setImage(path);
        w.start();
        QVERIFY(w.waitEnded());
        QCOMPARE(bl.image(), enc);
        QTRY_COMPARE_WITH_TIMEOUT(bl.left(), 1, 5000); // the simulator takes the last two bytes in its own time
        const QStringList log = w.log();
        QCOMPARE(log, (QStringList{"发送IMU重启指令", "等待v1 bootloader同步", "v1 bootloader同步成功",
                                   "正在升级，请等待", "升级成功"}));
        QCOMPARE(w.progress(), 100);
        QCOMPARE(appSettings()->value(QStringLiteral("firmware_upload/k500_unsync_wait")).toInt(), 1);
    }

    void throughAdapter_data()
    {
        QTest::addColumn<uint>("adapterRate");
        QTest::addColumn<int>("restoreIndex");
        QTest::addColumn<uint>("restored");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("500K, back to 250K")
            << 500000u << 2 << 250000u
            << QStringList{"AT+CG", "AT+CAN_BAUD=?", "AT+CAN_BAUD=1000000", "AT+ET",
                           "AT+CG", "AT+CAN_BAUD=250000", "AT+ET"};
        QTest::newRow("already 1M")
            << 1000000u << 0 << 1000000u
            << QStringList{"AT+CG", "AT+CAN_BAUD=?", "AT+ET", "AT+CG", "AT+CAN_BAUD=1000000", "AT+ET"};
    }
    void throughAdapter()
    {
        QFETCH(uint, adapterRate);
        QFETCH(int, restoreIndex);
        QFETCH(uint, restored);
        QFETCH(QStringList, commands);
        SimBootloader2 bl("AT32MCU_TARVOLIN", "AT32_UPLOADER", testKey());
        SimCanAdapter adapter(&bl, adapterRate);
        SimPtyLine line(&adapter);
        QVERIFY(line.start());
        const QByteArray enc = encryptedImage(plainImage(2048, 0x82, 0));
        const QString path = writeFile(m_dir.filePath(QStringLiteral("can.firmware")), enc);
        Window w;
        QVERIFY(w.open(line.portName()));
        w.box("checkBox_upload_k500_can")->click();
        w.combo("comboBox_baud_can_2")->setCurrentIndex(restoreIndex);
        w.setImage(path);
        w.start();
        QVERIFY(w.waitEnded());
        QCOMPARE(bl.image(), enc);
        QCOMPARE(adapter.commands(), commands);
        QCOMPARE(adapter.canRate(), uint32_t(restored));
        QVERIFY(!adapter.inConfigMode());
        const QStringList log = w.log();
        QVERIFY(log.contains(QStringLiteral("开始设置CAN波特率为1Mbps")));
        QCOMPARE(log.contains(QStringLiteral("当前波特率为1Mbps，不用重新设置")), adapterRate == 1000000u);
        QVERIFY(log.contains(QStringLiteral("检测到固件对应类型：A")));
        QVERIFY(log.contains(QStringLiteral("恢复CAN波特率:%1成功").arg(restored)));
        QCOMPARE(log.last(), QStringLiteral("升级成功"));
        QCOMPARE(appSettings()->value(QStringLiteral("firmware_upload/can")).toInt(), 1);
    }
};

QTEST_MAIN(TestUpgradeWindowCan)
#include "tst_upgrade_window_can.moc"
