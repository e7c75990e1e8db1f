// The second-generation dialogue against a faulty bootloader: lost and wrong
// acknowledgements, replies in pieces, a CRC mismatch and silence.
#include "SimBootloader2.h"
#include "SimPtyLine.h"
#include "UploaderSettings.h"
#include "UpgradeRig.h"

using namespace UpgradeRig;

// Makes the simulated bootloader misbehave in one chosen way per test and checks how upload_k500
// recovers or gives up. Lost or wrong acknowledgements must lead to a resend and still end with a
// complete image, while replies in pieces must cost no resend at all. A lasting CRC mismatch ends
// after three passes, and silence ends when the global upgradeRunning is cleared. As in the other
// tests, the fault is set before the line starts and the Link opens afterwards.
class TestBootloaderV2Faults : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY(setUpUpgradeTests(m_dir)); }
    void init() { uploaderSettings.adapterSelfUpgrade = 0; }
    void cleanup() { QCOMPARE(scratchLeft(), QStringList()); }

    void ackFaults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("dropped acknowledgement") << 0;
        QTest::newRow("wrong offset") << 1;
        QTest::newRow("replies in pieces") << 2;
    }
    void ackFaults()
    {
        QFETCH(int, fault);
        V2Line sim;
        if (fault == 0)
            sim.bl.setDropAckAt(64, 1);
        else if (fault == 1)
            sim.bl.setWrongOffsetAt(64, 2);
        else
            sim.bl.setSplitReplies(true);
        QVERIFY(sim.line.start());
        const QByteArray enc = encryptedImage(plainImage(192, 0, 2));
        const QString path = writeFile(m_dir.filePath(QStringLiteral("app.firmware")), enc);
        Link link(sim.line.portName(), 115200);
        QVERIFY(link.waitOpen());
        QCOMPARE(link.step([&](UpgradeDriver &d) { return d.upload_k500(QString(), path); }), 0);
        QCOMPARE(sim.bl.image(), enc);
        const QVector<uint32_t> offsets = sim.bl.programOffsets();
        const QVector<QByteArray> frames = sim.bl.programFrames();
        if (fault == 2) {
            QCOMPARE(offsets, (QVector<uint32_t>{0, 64, 128}));
            return;
        }
        const int resends = fault == 0 ? 1 : 2;
        // With one lost acknowledgement offset 64 is programmed 2 times out of 4 frames, with two
        // wrong ones 3 times out of 5. Frames 0 and 128 go out once each.
        QCOMPARE(offsets.count(64), 1 + resends);
        QCOMPARE(offsets.size(), 3 + resends);
        // Resent after a re-sync, byte for byte the same frame.
        QCOMPARE(frames[2], frames[1]);
        // This is a lower limit of 6 or 9 syncs, since how many a re-sync takes may vary with
        // timing.
        QVERIFY(sim.bl.count(33) >= 3 + 3 * resends);
    }

    void crcMismatch()
    {
        V2Line sim;
        sim.bl.setCrcMismatch(true);
        QVERIFY(sim.line.start());
        const QString path = writeFile(m_dir.filePath(QStringLiteral("app.firmware")),
                                       encryptedImage(plainImage(16, 0, 2)));
        Link link(sim.line.portName(), 115200);
        QVERIFY(link.waitOpen());
        QCOMPARE(link.step([&](UpgradeDriver &d) { return d.upload_k500(QString(), path); }), UpgradeDriver::kCrcMismatch);
        QCOMPARE(link.rec.with(LogLabel::Upgrade).count(QStringLiteral("校验失败，请重新升级")), 3);
        QCOMPARE(sim.bl.count(35), 3);
        // An image that failed its check must not be started.
        QCOMPARE(sim.bl.booted(), 0);
    }

    void silenceWaitsForCancel()
    {
        V2Line sim;
        sim.bl.setSilent(true);
        QVERIFY(sim.line.start());
        const QString path = writeFile(m_dir.filePath(QStringLiteral("app.firmware")),
                                       encryptedImage(plainImage(64, 0, 2)));
        Link link(sim.line.portName(), 115200);
        QVERIFY(link.waitOpen());
        // Nothing in the dialogue ends the wait by itself here, so without this timer the step
        // would go on retrying the sync.
        QTimer::singleShot(2500, [] { upgradeRunning = 0; });
        QElapsedTimer t;
        t.start();
        QCOMPARE(link.step([&](UpgradeDriver &d) { return d.upload_k500(QString(), path); }), UpgradeDriver::kCancelled);
        QVERIFY(t.elapsed() >= 2500);
        QVERIFY(sim.bl.count(33) >= 6); // the sync was retried
        QCOMPARE(sim.bl.count(35), 0);
    }

};

QTEST_GUILESS_MAIN(TestBootloaderV2Faults)
#include "tst_bootloader_v2_faults.moc"
