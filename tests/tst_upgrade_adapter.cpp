// The USB-to-CAN adapter's AT dialogue of the link: the stand-alone bit-rate
// setting, a refused switch to 1 Mbps during an upgrade, and replies that
// arrive in pieces.
#include "SimBootloader2.h"
#include "SimCanAdapter.h"
#include "SimPtyLine.h"
#include "UploaderSettings.h"
#include "UpgradeRig.h"

using namespace UpgradeRig;

// The adapter simulation sits between the pseudo-terminal and the bootloader simulation, so the
// link meets both on one serial line. The tests compare the exact list of AT commands, because an
// adapter left in configuration mode would no longer pass CAN traffic.
class TestUpgradeAdapter : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        latencySetting = 0;
        QVERIFY(setUpUpgradeTests(m_dir));
    }
    // Runs before each test and each data row. The settings are global, so every one that the
    // tests depend on is set again here.
    void init()
    {
        uploaderSettings.skipFirstGeneration = 1;
        uploaderSettings.canUpload = 1;
        uploaderSettings.adapterSelfUpgrade = 0;
        uploaderSettings.bootBaud = 0;
        // The rate the adapter is given after an upgrade. It is a setting of its own and not the
        // rate found at the start.
        uploaderSettings.canRestoreBaud = 500000;
    }
    // Runs after each test and data row, failed uploads included: no temporary copy of an image
    // may remain.
    void cleanup() { QCOMPARE(scratchLeft(), QStringList()); }

    void bitRateSetting_data()
    {
        QTest::addColumn<uint>("current");
        QTest::addColumn<uint>("wanted");
        // A rate the adapter answers with a refusal; 0 refuses none of the rates used here.
        QTest::addColumn<uint>("refused");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("line");
        QTest::newRow("1M to 500K") << 1000000u << 500000u << 0u
                                    << QStringList{"AT+CG", "AT+CAN_BAUD=?", "AT+CAN_BAUD=500000", "AT+ET"}
                                    << "退出CAN设置模式成功";
        // When the queried rate already matches, the set command is left out, but AT+ET must still
        // follow because AT+CG has been sent.
        QTest::newRow("already") << 250000u << 250000u << 0u << QStringList{"AT+CG", "AT+CAN_BAUD=?", "AT+ET"}
                                 << "当前波特率不用重新设置";
        // The refused rate is the wanted one, so the adapter stays at 1000000. Leaving
        // configuration mode does not depend on the result of the setting.
        QTest::newRow("refused, still leaves") << 1000000u << 250000u << 250000u
                                               << QStringList{"AT+CG", "AT+CAN_BAUD=?", "AT+CAN_BAUD=250000", "AT+ET"}
                                               << "设置CAN波特率失败********************失败";
    }
    void bitRateSetting()
    {
        QFETCH(uint, current);
        QFETCH(uint, wanted);
        QFETCH(uint, refused);
        QFETCH(QStringList, commands);
        QFETCH(QString, line);
        SimBootloader2 bl("GD32MCU_TARVOLIN", QByteArray(), testKey());
        SimCanAdapter adapter(&bl, current);
        adapter.setRefuseRate(refused);
        SimPtyLine pty(&adapter);
        QVERIFY(pty.start());
        Link link(pty.portName(), 115200);
        QVERIFY(link.waitOpen());
        // Called by name and queued, so it runs in the worker's thread. The argument type is
        // matched by its text, so uint32_t here has to agree with the slot's declaration.
        QMetaObject::invokeMethod(link.worker, "set_usb_to_can_baudrate", Qt::QueuedConnection,
                                  Q_ARG(uint32_t, wanted));
        // The adapter notes AT+ET on receipt, before the link has read the answer and logged it.
        // The short wait that follows gives those last lines time to arrive.
        QVERIFY(waitFor([&] { return adapter.commands().contains(QStringLiteral("AT+ET")); }, 15000));
        QTest::qWait(200);
        QCOMPARE(adapter.commands(), commands);
        QCOMPARE(adapter.canRate(), uint32_t(refused ? current : wanted));
        QVERIFY(!adapter.inConfigMode());
        const QStringList lines = link.rec.with(LogLabel::UsbCan);
        QVERIFY(lines.contains(QStringLiteral("开始设置CAN波特率")));
        QVERIFY(lines.contains(QStringLiteral("AT+CG\r\n")));
        // The reply is logged as received, line ends included, and reports the rate from before
        // the change.
        QVERIFY(lines.contains(QStringLiteral("+CAN_BAUD:%1\r\nOK\r\n").arg(current)));
        QVERIFY(lines.contains(line));
    }

    void refusedSwitchLeavesConfiguration()
    {
        SimBootloader2 bl("GD32MCU_TARVOLIN", "GD32_UPLOADER", testKey());
        SimCanAdapter adapter(&bl, 500000);
        // The upload needs the CAN side at 1 Mbps. The adapter starts at 500000 and refuses the
        // switch, so the upgrade has to end before the bootloader is addressed.
        adapter.setRefuseRate(1000000);
        SimPtyLine pty(&adapter);
        QVERIFY(pty.start());
        const QString path = writeFile(m_dir.filePath(QStringLiteral("app.firmware")), encryptedImage(plainImage(64, 0, 2)));
        Link link(pty.portName(), 115200);
        QVERIFY(link.waitOpen());
        link.upload(QStringLiteral("115200"), path);
        QVERIFY(link.waitEnded());
        QCOMPARE(adapter.commands(), (QStringList{"AT+CG", "AT+CAN_BAUD=?", "AT+CAN_BAUD=1000000", "AT+ET"}));
        QVERIFY(!adapter.inConfigMode());
        const QStringList log = link.rec.with(LogLabel::Upgrade);
        QVERIFY(log.contains(QStringLiteral("设置CAN波特率1M失败!!!!!!!")));
        QCOMPARE(log.last(), QStringLiteral("退出CAN设置模式成功"));
        // The states are the same two as for a successful upgrade: "1" says that the request has
        // ended, not that it worked. The outcome has to be read from the log.
        QCOMPARE(link.rec.with(LogLabel::UpgradeState), (QStringList{"-2", "1"}));
        // Nothing was started on the device, and the serial rate is the one the link was opened
        // with.
        QVERIFY(!bl.tagged());
        QCOMPARE(pty.hostBaud(), 115200u);
    }

    void repliesInPieces()
    {
        SimBootloader2 bl("GD32MCU_TARVOLIN", "GD32_UPLOADER", testKey());
        // Both simulations split their replies, so neither the AT dialogue nor the bootloader
        // dialogue may take one read for one complete reply.
        bl.setSplitReplies(true);
        SimCanAdapter adapter(&bl, 250000);
        adapter.setSplitReplies(true);
        SimPtyLine pty(&adapter);
        QVERIFY(pty.start());
        const QByteArray enc = encryptedImage(plainImage(256, 0, 2));
        const QString path = writeFile(m_dir.filePath(QStringLiteral("app.firmware")), enc);
        Link link(pty.portName(), 115200);
        QVERIFY(link.waitOpen());
        link.upload(QStringLiteral("115200"), path);
        QVERIFY(link.waitEnded());
        QCOMPARE(bl.image(), enc);
        const QStringList log = link.rec.with(LogLabel::Upgrade);
        QVERIFY(!log.contains(QStringLiteral("进入CAN配置模式失败")));
        QVERIFY(log.contains(QStringLiteral("恢复CAN波特率:500000成功")));
        QCOMPARE(log.last(), QStringLiteral("升级成功"));
        // The adapter started at 250000 but ends at 500000, the value of canRestoreBaud.
        QCOMPARE(adapter.canRate(), 500000u);
        // 256 bytes go out in four packets of 64. A reply misread because it came in pieces could
        // show up here as a repeated or missing offset.
        QCOMPARE(bl.programOffsets(), (QVector<uint32_t>{0, 64, 128, 192}));
    }
};

QTEST_GUILESS_MAIN(TestUpgradeAdapter)
#include "tst_upgrade_adapter.moc"
