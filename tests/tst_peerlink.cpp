// The peer station link: its frame, its receiver (the peer's length rule, any
// id), the heartbeat and the chamber temperature in slave mode, and two links
// back to back on pseudo-terminals as two stations run them.
#include "Crc.h"
#include "LinkState.h"
#include "PeerFrame.h"
#include "BackToBackPty.h"
#include "StationSettings.h"
#include "StationWorkerLifecycle.h"
#include "ThreadSpy.h"
#include "WorkerThread_net.h"

#include <QPointer>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Tests the peer protocol on three levels: the bytes of a built frame, a receiver fed by hand
// without a port, and workers running in their own threads on a pseudo-terminal pair. Input frames
// are put together here and not by PeerFrame::build, so builder and receiver are checked
// independently. For the threaded tests NetRig creates the worker, records its signals and takes
// it down again. The slave mode flag is global: a test sets it before any bytes flow, and cleanup
// returns it to 0.
QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

// A frame as a peer sends it: AA 55, id, length, payload, CRC-32 from seed 1.
QByteArray peerFrame(uint16_t id, const QByteArray &payload, uint16_t length)
{
    // Id and length go out low byte first: 24968 is 0x6188 and becomes 88 61, and 44 becomes 2C
    // 00. The length is a separate argument and is not derived from the payload.
    QByteArray f = bytes({0xAA, 0x55, id & 0xFF, id >> 8, length & 0xFF, length >> 8}) + payload;
    // The CRC covers the header as well as the payload, so it is computed before its own four
    // bytes are appended, low byte first.
    const uint32_t crc = crc32Update(1, reinterpret_cast<const uint8_t *>(f.constData()), uint32_t(f.size()));
    for (int i = 0; i < 4; ++i)
        f.append(char(crc >> (8 * i)));
    return f;
}

// The temperature fills the first 4 of the 44 bytes, in the machine's own byte order, and the rest
// stays zero.
QByteArray temperaturePayload(float t)
{
    QByteArray p(44, 0);
    std::memcpy(p.data(), &t, 4);
    return p;
}

// Provides the signal that tearDown needs as its trigger, since no page exists here to emit it.
class NetTeardown : public QObject
{
    Q_OBJECT
signals:
    void deleteObjAndNewNext_Worker_net();
};

// One peer link in its own thread, spied on from before its start.
struct NetRig {
    WorkerThread_net *worker = nullptr;
    // Becomes null once the thread object is deleted, which is how the destructor sees that the
    // teardown is complete.
    QPointer<QThread> thread;
    std::unique_ptr<ThreadSpy> opened, logs, temps;
    NetTeardown relay;

    explicit NetRig(const QString &port, std::function<float()> temp = nullptr)
    {
        // The spies are attached in this callback because the open result may be signalled as soon
        // as the thread runs. The callback uses its own argument, as the member worker is not
        // assigned until createNetWorker returns.
        worker = createNetWorker(port, std::move(temp), [this](WorkerThread_net *w) {
            opened.reset(new ThreadSpy(w, &WorkerThread_net::signal_connectIsSuccess));
            logs.reset(new ThreadSpy(w, &WorkerThread_net::signal_log));
            temps.reset(new ThreadSpy(w, &WorkerThread_net::signal_show_current_temp));
        });
        thread = worker->thread();
    }
    ~NetRig()
    {
        // The spies and the relay are members, so they outlive this body and stay valid while the
        // worker is still finishing.
        StationWorkerLifecycle::tearDown(&relay, &NetTeardown::deleteObjAndNewNext_Worker_net, worker);
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 15000);
    }
    // Returns false on a timeout as well, so waiting for a failed opening needs a reported failure
    // and is not satisfied by silence.
    bool waitOpened(bool expected)
    {
        if (!QTest::qWaitFor([&] { return !opened->isEmpty(); }, 10000))
            return false;
        return opened->first().at(0).toBool() == expected;
    }
    template <typename R, typename F>
    R ask(F &&f)
    {
        R r{};
        // Runs f in the worker's thread and blocks until it is done, which makes the reference to
        // the local r valid. It queues behind earlier calls and so sees their effect. Calling it
        // from the worker's own thread would deadlock.
        QMetaObject::invokeMethod(worker, [&] { r = f(); }, Qt::BlockingQueuedConnection);
        return r;
    }
    void closePort() { QMetaObject::invokeMethod(worker, "closePort", Qt::BlockingQueuedConnection); }
    int count(int label, const QString &text) const
    {
        int n = 0;
        for (const auto &a : *logs)
            n += a.at(0).toInt() == label && a.at(1).toString() == text;
        return n;
    }
};

} // namespace

class TestPeerLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerLinkMetaTypes(); }
    void cleanup() { dualComputerMode = 0; }

    void frameOf23_5()
    {
        const auto f = PeerFrame::build(23.5f);
        const QByteArray got(reinterpret_cast<const char *>(f.data()), int(f.size()));
        // 54 bytes are 6 of header, 44 of payload and 4 of CRC.
        QCOMPARE(got.size(), 54);
        QCOMPARE(got.left(6), bytes({0xAA, 0x55, 0x88, 0x61, 0x2C, 0x00}));
        // 23.5 is 0x41BC0000 as a float, sent low byte first.
        QCOMPARE(got.mid(6, 4), bytes({0x00, 0x00, 0xBC, 0x41}));
        QCOMPARE(got.mid(10, 40), QByteArray(40, 0));
        const uint32_t crc = crc32Update(1, f.data(), 50);
        QCOMPARE(got.mid(50, 4), bytes({int(crc & 0xFF), int((crc >> 8) & 0xFF), int((crc >> 16) & 0xFF),
                                        int(crc >> 24)}));
    }

    // What a receiving link makes of a byte stream, in normal or slave mode.
    void receiver_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("heard");         // "net_0_0" labels
        QTest::addColumn<QList<float>>("temps"); // temperatures handed on (and "hothouse_0_0")
        const QByteArray t = peerFrame(24968, temperaturePayload(23.5f), 44);
        QTest::newRow("temperature, normal mode: heartbeat only") << t << 0 << 1 << QList<float>{};
        QTest::newRow("temperature, slave mode") << t << 1 << 1 << QList<float>{23.5f};
        QTest::newRow("AA AA 55 starts at the second AA") << (bytes({0xAA}) + t) << 1 << 1 << QList<float>{23.5f};
        QTest::newRow("another id: heard, no temperature") << peerFrame(7, QByteArray(3, 1), 3) << 1 << 1
                                                           << QList<float>{};
        QTest::newRow("length 1 taken") << peerFrame(24968, QByteArray(1, 0), 1) << 0 << 1 << QList<float>{};
        // Together with the length 1 row this marks the accepted range, 1 to 9999 bytes, with both
        // ends included.
        QTest::newRow("length 9999 taken") << peerFrame(123, QByteArray(9999, 0x11), 9999) << 0 << 1
                                           << QList<float>{};
        QTest::newRow("length 0 dropped, the next frame taken") << (peerFrame(24968, QByteArray(), 0) + t) << 1 << 1
                                                                << QList<float>{23.5f};
        // 10 27 is 10000, low byte first. No payload follows the header, so a receiver that waited
        // for one would swallow the good frame behind it.
        QTest::newRow("length 10000 dropped at once, the next frame taken")
            << (bytes({0xAA, 0x55, 0x88, 0x61, 0x10, 0x27}) + t) << 1 << 1 << QList<float>{23.5f};
        QByteArray bad = t;
        // Byte 50 is the first CRC byte, after 6 of header and 44 of payload. One flipped bit
        // there must reject a frame whose content is intact, and the good frame behind it shows
        // that the receiver recovers.
        bad[50] = char(bad[50] ^ 1);
        QTest::newRow("bad CRC dropped") << (bad + t) << 1 << 1 << QList<float>{23.5f};
        // Both limits belong to the accepted range. The rows with 200.5 and -100.5 lie just
        // outside it, and their frames still count as a heartbeat because the frame itself is
        // valid.
        QTest::newRow("-100 and 200 taken") << (peerFrame(24968, temperaturePayload(-100.0f), 44) +
                                                peerFrame(24968, temperaturePayload(200.0f), 44))
                                            << 1 << 2 << QList<float>{-100.0f, 200.0f};
        QTest::newRow("200.5 refused") << peerFrame(24968, temperaturePayload(200.5f), 44) << 1 << 1
                                       << QList<float>{};
        QTest::newRow("-100.5 refused") << peerFrame(24968, temperaturePayload(-100.5f), 44) << 1 << 1
                                        << QList<float>{};
        // Every ordered comparison with NaN is false, so a check that merely rejects values below
        // -100 or above 200 would let it through.
        QTest::newRow("NaN refused")
            << peerFrame(24968, temperaturePayload(std::numeric_limits<float>::quiet_NaN()), 44) << 1 << 1
            << QList<float>{};
        QTest::newRow("infinity refused")
            << peerFrame(24968, temperaturePayload(std::numeric_limits<float>::infinity()), 44) << 1 << 1
            << QList<float>{};
        // Two payload bytes cannot hold the 4-byte float, so the frame counts as heard but yields
        // no temperature.
        QTest::newRow("temperature id shorter than its float: no temperature")
            << peerFrame(24968, QByteArray(2, 0x41), 2) << 1 << 1 << QList<float>{};
    }
    void receiver()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, slave);
        QFETCH(int, heard);
        QFETCH(QList<float>, temps);
        dualComputerMode = uint8_t(slave);
        // Each stream is fed once as a block and once byte by byte, and both ways must give the
        // same result. A new worker per pass starts with an empty receiver and empty spies.
        for (bool perByte : {false, true}) {
            // This worker stays in the test's thread, so its signals are recorded before the
            // feeding call returns and no waiting is needed.
            WorkerThread_net link(QString(), nullptr); // never opened
            QSignalSpy logs(&link, &WorkerThread_net::signal_log);
            QSignalSpy shown(&link, &WorkerThread_net::signal_show_current_temp);
            if (perByte)
                for (char c : stream)
                    link.net_rx(uint8_t(c));
            else
                link.feedReceiver(reinterpret_cast<const uint8_t *>(stream.constData()), size_t(stream.size()));
            int heartbeats = 0, chamber = 0;
            for (const auto &a : logs) {
                QCOMPARE(a.at(0).toInt(), 37);
                heartbeats += a.at(1).toString() == QLatin1String("net_0_0");
                chamber += a.at(1).toString() == QLatin1String("hothouse_0_0");
            }
            QCOMPARE(heartbeats, heard);
            QCOMPARE(chamber, temps.size());
            QCOMPARE(shown.size(), temps.size());
            for (int i = 0; i < temps.size(); ++i)
                QCOMPARE(shown.at(i).at(0).toFloat(), temps.at(i));
            // State 0 means that the stream left no half-read frame behind.
            QCOMPARE(link.receiveState(), 0);
        }
    }

    // Each link has a receiver of its own: a frame half received by one
    // does not complete on the other.
    void receiverStatePerWorker()
    {
        const QByteArray t = peerFrame(24968, temperaturePayload(23.5f), 44);
        WorkerThread_net a{QString()}, b{QString()};
        QSignalSpy heardA(&a, &WorkerThread_net::signal_log), heardB(&b, &WorkerThread_net::signal_log);
        // The first 20 bytes are the header and 14 bytes of payload. The other 34 reach the second
        // link without a frame start, so they must produce nothing there, and the first link
        // completes when it gets them itself.
        a.feedReceiver(reinterpret_cast<const uint8_t *>(t.constData()), 20);
        b.feedReceiver(reinterpret_cast<const uint8_t *>(t.constData()) + 20, size_t(t.size() - 20));
        QCOMPARE(heardA.size() + heardB.size(), 0);
        a.feedReceiver(reinterpret_cast<const uint8_t *>(t.constData()) + 20, size_t(t.size() - 20));
        QCOMPARE(heardA.size(), 1);
        QCOMPARE(heardB.size(), 0);
    }

    // Two stations back to back: the chamber owner sends 23.5 twice a
    // second; the slave-mode peer shows it; each hears the other. A close
    // ends the sending.
    void backToBack()
    {
        // Declared before both rigs, so the line is destroyed after them and their ports stay
        // usable during teardown.
        BackToBackPty line;
        QVERIFY(line.start());
        dualComputerMode = 1;
        NetRig owner(line.portA, [] { return 23.5f; });
        NetRig peer(line.portB);
        QVERIFY(owner.waitOpened(true));
        QVERIFY(peer.waitOpened(true));
        QVERIFY(owner.ask<bool>([&] { return owner.worker->isSending(); }));

        QTRY_VERIFY_WITH_TIMEOUT(peer.temps->size() >= 2, 20000);
        QCOMPARE(peer.temps->first().at(0).toFloat(), 23.5f);
        QVERIFY(peer.count(37, QStringLiteral("net_0_0")) >= 2);
        QVERIFY(peer.count(37, QStringLiteral("hothouse_0_0")) >= 2);
        // The peer sends too (0.0: it has no chamber), and the owner hears it.
        QTRY_VERIFY_WITH_TIMEOUT(owner.count(37, QStringLiteral("net_0_0")) >= 1, 20000);
        // The mode flag is shared by both links in this process, so the owner also acts as a slave
        // and shows the 0.0 it receives.
        QTRY_VERIFY_WITH_TIMEOUT(!owner.temps->isEmpty(), 20000);
        QCOMPARE(owner.temps->first().at(0).toFloat(), 0.0f);

        // On the wire: whole 54-byte frames of 23.5.
        const QByteArray wire = line.sentByA();
        const auto expected = PeerFrame::build(23.5f);
        const QByteArray one(reinterpret_cast<const char *>(expected.data()), int(expected.size()));
        // 108 bytes are two frames. The comparisons below require them to start at the first byte
        // sent, with nothing in between.
        QVERIFY(wire.size() >= 108);
        QCOMPARE(wire.left(54), one);
        QCOMPARE(wire.mid(54, 54), one);

        owner.closePort();
        QVERIFY(!owner.ask<bool>([&] { return owner.worker->isSending(); }));
        QVERIFY(!owner.ask<bool>([&] { return owner.worker->portIsOpen(); }));
        // The count is taken after this pause; otherwise the tail of the last frame would look
        // like new sending.
        QTest::qWait(300); // the last frame's bytes still on the line
        const int sent = line.sentByA().size();
        QTest::qWait(1500); // three send intervals
        QCOMPARE(line.sentByA().size(), sent);
    }

    // A port that does not open: reported with the label 59 text; the timer
    // runs on (writing nothing) until the close stops it.
    void portThatDoesNotOpen()
    {
        NetRig rig(QStringLiteral("/dev/nonexistent-peer-port"));
        QVERIFY(rig.waitOpened(false));
        // The spy was attached before the start, so the count of 1 also shows that the failure is
        // reported once by then and not repeated.
        QTRY_COMPARE_WITH_TIMEOUT(rig.count(59, QStringLiteral("网络通信串口连接失败，请重新打开串口或重启软件!")), 1,
                                  10000);
        QVERIFY(rig.ask<bool>([&] { return rig.worker->isSending(); }));
        rig.closePort();
        QVERIFY(!rig.ask<bool>([&] { return rig.worker->isSending(); }));
    }
};

// No widgets are used, so a core application is enough; it still provides the event loop that
// queued signals need.
QTEST_GUILESS_MAIN(TestPeerLink)
#include "tst_peerlink.moc"
