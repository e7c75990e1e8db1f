// The second-generation dialogue of the link against the simulated bootloader:
// tag and sync, erase, program frames with their acknowledgements, size and CRC
// verification, boot; and its faults.
#include "SimBootloader2.h"
#include "SimPtyLine.h"
#include "UploaderSettings.h"
#include "UpgradeRig.h"

using namespace UpgradeRig;

// Checks the whole upload_k500 dialogue, then its separate decisions: which tag is sent, which
// images are refused and which reported sizes are rejected. Most tests start a V2Line, write an
// encrypted image whose bytes 5 and 6 decide its family, open a Link and run one driver step. They
// then compare the simulator's command counts and frames with the recorded log and progress.
// tagChoice needs no line, as it calls the driver's static choice directly. The global
// adapterSelfUpgrade setting is shared by the tests and is reset before each of them.
class TestBootloaderV2 : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(setUpUpgradeTests(m_dir)); }
    // A row of program sets this global to 1, and a failed check would leave the test early, so it
    // is reset here and not at the end of program.
    void init() { uploaderSettings.adapterSelfUpgrade = 0; }
    void cleanup() { QCOMPARE(scratchLeft(), QStringList()); }

    void program_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("byte5");
        QTest::addColumn<int>("byte6");
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<bool>("selfUpgrade");
        QTest::addColumn<QString>("familyLine");
        QTest::newRow("G 144") << 144 << 0 << 2 << QByteArray("GD32MCU_TARVOLIN") << false << "G";
        QTest::newRow("H 128") << 128 << 0 << 1 << QByteArray("HC32MCU_TARVOLIN") << false << "H";
        QTest::newRow("S 4 KiB") << 4096 << 0 << 4 << QByteArray("IMU_ARRAY_UPDATE") << false << "S";
        // With byte 6 at 0 the family comes from byte 5, and 0x82 gives A. The tag still is not
        // the one of family A, because self-upgrade overrides the family.
        QTest::newRow("adapter") << 64 << 0x82 << 0 << QByteArray("HC32MCU_USBTOCAN") << true << "A";
    }
    void program()
    {
        QFETCH(int, size);
        QFETCH(int, byte5);
        QFETCH(int, byte6);
        QFETCH(QByteArray, tag);
        QFETCH(bool, selfUpgrade);
        QFETCH(QString, familyLine);
        uploaderSettings.adapterSelfUpgrade = selfUpgrade ? 1 : 0;
        V2Line sim(tag, QByteArray()); // no banner: the family alone picks the tag
        // The simulator reports 0x3C000, or 245760, bytes, more than any image here; verification
        // must accept that, while reportedSizeBeyondFlash shows a size that is refused.
        sim.bl.setReportedSize(0x3C000);
        QVERIFY(sim.line.start());
        const QByteArray enc = encryptedImage(plainImage(size, uint8_t(byte5), uint8_t(byte6)));
        const QString path = writeFile(m_dir.filePath(QStringLiteral("app.firmware")), enc);
        Link link(sim.line.portName(), 115200);
        QVERIFY(link.waitOpen());

        QCOMPARE(link.step([&](UpgradeDriver &d) { return d.upload_k500(QStringLiteral("115200"), path); }), 0);
        QCOMPARE(sim.bl.image(), enc);
        QTRY_COMPARE_WITH_TIMEOUT(sim.bl.booted(), 10, 5000); // the last boot commands may still be on the line
        // Command 35 goes out once in a clean run. The crcMismatch test of the faults file counts
        // three, one for each failed pass.
        QCOMPARE(sim.bl.count(35), 1);
        const QStringList log = link.rec.with(LogLabel::Upgrade);
        QCOMPARE(log.first(), QStringLiteral("检测到固件对应类型：") + familyLine);
        QVERIFY(log.contains(QStringLiteral("v2 bootloader同步成功")));
        QCOMPARE(log.last(), QStringLiteral("升级成功"));
        QCOMPARE(link.rec.progress.first(), 1);
        QCOMPARE(link.rec.progress.last(), 100);
        if (size == 144) {
            // 144 bytes split into 64 + 64 + 16, so the last frame starts at offset 128.
            QCOMPARE(sim.bl.programOffsets(), (QVector<uint32_t>{0, 64, 128}));
            const QByteArray last = sim.bl.programFrames().last();
            // The two bytes at 68 hold the count of valid data bytes, low byte first: 10 00 is 16,
            // or 144 - 128. The data stands at the front of the frame.
            QCOMPARE(last.mid(68, 2), QByteArray::fromHex("1000"));
            QCOMPARE(last.left(16), enc.mid(128, 16));
        }
        if (size == 128)
            QCOMPARE(link.rec.progress, (QList<int>{1, 41, 81, 100}));
    }

    // An image in the working folder named like one of the upgrade's scratch
    // copies is checked, flashed, verified and left exactly as it was.
    void imageNamedLikeAScratchCopy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("family check copy") << "test2.firmware";
        QTest::newRow("verification copy") << "test1.firmware";
    }
    void imageNamedLikeAScratchCopy()
    {
        QFETCH(QString, name);
        V2Line sim("GD32MCU_TARVOLIN", QByteArray());
        sim.bl.setReportedSize(0x3C000);
        QVERIFY(sim.line.start());
        const QByteArray enc = encryptedImage(plainImage(200, 0, 2));
        const QString path = writeFile(name, enc);
        {
            // The inner block ends the Link before the image is read back and removed, so the
            // driver can no longer touch the file when it is compared.
            Link link(sim.line.portName(), 115200);
            QVERIFY(link.waitOpen());
            QCOMPARE(link.step([&](UpgradeDriver &d) { return d.upload_k500(QStringLiteral("115200"), path); }), 0);
            QCOMPARE(link.rec.with(LogLabel::Upgrade).last(), QStringLiteral("升级成功"));
        }
        QCOMPARE(sim.bl.image(), enc);
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), enc);
        kept.close();
        QVERIFY(QFile::remove(path));
    }

    // An empty image is refused before the tag is sent.
    void emptyImageRefused()
    {
        V2Line sim;
        QVERIFY(sim.line.start());
        const QString path = writeFile(m_dir.filePath(QStringLiteral("empty.firmware")), QByteArray());
        Link link(sim.line.portName(), 115200);
        QVERIFY(link.waitOpen());
        QCOMPARE(link.step([&](UpgradeDriver &d) { return d.upload_k500(QStringLiteral("115200"), path); }),
                 UpgradeDriver::kBadImage);
        // The whole log is compared, so the refusal must be the single line written; not even the
        // family line may come before it.
        QCOMPARE(link.rec.with(LogLabel::Upgrade), QStringList{QStringLiteral("固件文件为空")});
        QCOMPARE(sim.bl.count(33), 0);
    }

    // Image family and seen banners are weighed together. The rows fit one order, G before H
    // before A before ATU before S, in which a family and a flag count alike: an A image with G
    // seen takes the G tag, and a G image with H seen keeps it. Self-upgrade comes before all of
    // these, even with every flag set.
    void tagChoice_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("seen"); // bit per flag G, A, H, ATU
        QTest::addColumn<bool>("self");
        QTest::addColumn<QByteArray>("tag");
        QTest::newRow("G") << "G" << 0 << false << QByteArray("GD32MCU_TARVOLIN");
        QTest::newRow("H") << "H" << 0 << false << QByteArray("HC32MCU_TARVOLIN");
        QTest::newRow("A") << "A" << 0 << false << QByteArray("AT32MCU_TARVOLIN");
        QTest::newRow("ATU") << "ATU" << 0 << false << QByteArray("AT32UU7_TARVOLIN");
        QTest::newRow("S") << "S" << 0 << false << QByteArray("IMU_ARRAY_UPDATE");
        QTest::newRow("A image, G seen") << "A" << 1 << false << QByteArray("GD32MCU_TARVOLIN");
        QTest::newRow("G image, H seen") << "G" << 4 << false << QByteArray("GD32MCU_TARVOLIN");
        QTest::newRow("S image, ATU seen") << "S" << 8 << false << QByteArray("AT32UU7_TARVOLIN");
        QTest::newRow("H seen before A") << "ATU" << 6 << false << QByteArray("HC32MCU_TARVOLIN");
        QTest::newRow("self upgrade") << "G" << 15 << true << QByteArray("HC32MCU_USBTOCAN");
    }
    void tagChoice()
    {
        QFETCH(QString, family);
        QFETCH(int, seen);
        QFETCH(bool, self);
        QFETCH(QByteArray, tag);
        // Unpacks the bit mask into the flag order G, A, H, ATU. The value 6 is binary 0110 and
        // gives {0, 1, 1, 0}, so A and H are seen.
        const uint8_t flags[4] = {uint8_t(seen & 1), uint8_t((seen >> 1) & 1), uint8_t((seen >> 2) & 1),
                                  uint8_t((seen >> 3) & 1)};
        QCOMPARE(UpgradeDriver::chooseTag(family, flags, self), tag);
        QCOMPARE(tag.size(), 16);
    }

    void reportedSizeBeyondFlash()
    {
        V2Line sim("", "");
        // 0xFFFFFFF0 would be -16 as a signed 32-bit number and would pass a plain upper limit, so
        // the size has to be judged as unsigned.
        sim.bl.setReportedSize(0xFFFFFFF0u);
        QVERIFY(sim.line.start());
        const QString path = writeFile(m_dir.filePath(QStringLiteral("app.firmware")),
                                       encryptedImage(plainImage(16, 0, 2)));
        Link link(sim.line.portName(), 115200);
        QVERIFY(link.waitOpen());
        // Verification is called on its own, without sync, erase or programming before it, so the
        // result can come from the size reply alone.
        QCOMPARE(link.step([&](UpgradeDriver &d) { return d.verifyV2(16); }), UpgradeDriver::kWrongReply);
        QVERIFY(link.rec.with(LogLabel::Upgrade).last().startsWith(QStringLiteral("模块报告的固件大小超出范围")));
        // The refusal must come before command 41 is sent, so no further request is made on the
        // strength of a bad size.
        QCOMPARE(sim.bl.count(41), 0);
    }

    void refusedImages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("byte5");
        QTest::addColumn<int>("byte6");
        QTest::addColumn<bool>("bannerFirst");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("name") << "app.bin" << 0 << 2 << false << -1 << QStringList{"文件命名错误"};
        // The file is never written in this row. The result is the same -2 as for an unknown
        // family, and the empty log tells the two apart.
        QTest::newRow("missing") << "missing.firmware" << 0 << 2 << false << -2 << QStringList{};
        QTest::newRow("no family") << "app.firmware" << 0 << 3 << false << -2
                                   << QStringList{"检测到固件对应类型：错误3"};
        QTest::newRow("type 0 other") << "app.firmware" << 0x83 << 0 << false << -2
                                      << QStringList{"检测到固件对应类型：错误0"};
        // Byte 6 at 10 is a valid S image. It is refused because a G banner was read first, which
        // needs the default V2Line to announce G.
        QTest::newRow("S after banner") << "app.firmware" << 0 << 10 << true << -2
                                        << QStringList{"检测到BL类型：G", "检测到固件对应类型：S", "bl与固件版本不匹配"};
    }
    void refusedImages()
    {
        QFETCH(QString, name);
        QFETCH(int, byte5);
        QFETCH(int, byte6);
        QFETCH(bool, bannerFirst);
        QFETCH(int, result);
        QFETCH(QStringList, lines);
        V2Line sim;
        QVERIFY(sim.line.start());
        // Both files are written for every row. The one named app.bin holds a valid G image, so
        // nothing but its name can get it refused.
        writeFile(m_dir.filePath(QStringLiteral("app.bin")), encryptedImage(plainImage(64, 0, 2)));
        writeFile(m_dir.filePath(QStringLiteral("app.firmware")),
                  encryptedImage(plainImage(64, uint8_t(byte5), uint8_t(byte6))));
        const QString path = m_dir.filePath(name);
        Link link(sim.line.portName(), 115200);
        QVERIFY(link.waitOpen());
        QCOMPARE(link.step([&](UpgradeDriver &d) {
                     if (bannerFirst)
                         d.readReplyAndDetectBootloader(2000);
                     return d.upload_k500(QString(), path);
                 }),
                 result);
        QCOMPARE(link.rec.with(LogLabel::Upgrade), lines);
        // No refusal may come after the tag has gone out: the simulator must not have been tagged
        // in any row.
        QVERIFY(!sim.bl.tagged());
    }

    void bannersSetFlagsOnce()
    {
        // One banner names two families, and it is read twice to show that flags add up while the
        // log line does not repeat.
        SimBootloader2 first("X", "GD32_UPLOADER then HC32_UPLOADER", testKey());
        SimPtyLine line(&first);
        QVERIFY(line.start());
        Link link(line.portName(), 115200);
        QVERIFY(link.waitOpen());
        int flags = link.step([](UpgradeDriver &d) {
            d.readReplyAndDetectBootloader(2000);
            d.readReplyAndDetectBootloader(2000);
            // A step returns a single int, so both flags are packed into decimal digits: 11 means
            // G and H are set, 10 would mean G alone.
            return d.typeFlag(UpgradeDriver::TypeG) * 10 + d.typeFlag(UpgradeDriver::TypeH);
        });
        QCOMPARE(flags, 11);
        QCOMPARE(link.rec.with(LogLabel::Upgrade), QStringList{QStringLiteral("检测到BL类型：G")});
    }
};

QTEST_GUILESS_MAIN(TestBootloaderV2)
#include "tst_bootloader_v2.moc"
