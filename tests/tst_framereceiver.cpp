// The receive state machine and the frame builders, byte for byte.
#include "Crc.h"
#include "FrameCodec.h"
#include "FrameReceiver.h"

#include <QtTest>

namespace {

QByteArray frame(uint16_t id, const QByteArray &payload, bool hostToModule = false)
{
    QByteArray out(payload.size() + int(FrameCodec::kOverhead), 0);
    FrameCodec::writeFrame(reinterpret_cast<uint8_t *>(out.data()), hostToModule, id,
                           reinterpret_cast<const uint8_t *>(payload.constData()), uint16_t(payload.size()));
    return out;
}

struct Seen {
    uint16_t id;
    QByteArray payload;
    bool operator==(const Seen &o) const { return id == o.id && payload == o.payload; }
};

// What a receiver saw, one push per byte or in bulk reads.
struct Received {
    QVector<Seen> frames;
    uint32_t bad = 0;
};

// One push per byte.
Received bytewise(const QByteArray &bytes, FrameReceiver::LengthRule rule)
{
    std::atomic<uint32_t> bad{0};
    FrameReceiver rx(rule, &bad);
    Received r;
    for (char c : bytes)
        if (rx.push(uint8_t(c)))
            r.frames.append({rx.id(), QByteArray(reinterpret_cast<const char *>(rx.payload()), rx.length())});
    r.bad = bad;
    return r;
}

// The bulk feed in reads of `chunk` bytes.
Received bulk(const QByteArray &bytes, FrameReceiver::LengthRule rule, int chunk)
{
    std::atomic<uint32_t> bad{0};
    FrameReceiver rx(rule, &bad);
    Received r;
    for (int at = 0; at < bytes.size(); at += chunk) {
        const int n = qMin(chunk, bytes.size() - at);
        rx.feed(reinterpret_cast<const uint8_t *>(bytes.constData()) + at, size_t(n), [&] {
            r.frames.append({rx.id(), QByteArray(reinterpret_cast<const char *>(rx.payload()), rx.length())});
        });
    }
    r.bad = bad;
    return r;
}

// Compares what a receiver saw with what is expected, frame by frame.
void expectFrames(const Received &got, const QVector<Seen> &frames, uint32_t bad, const char *how)
{
    QVERIFY2(got.frames.size() == frames.size(),
             qPrintable(QStringLiteral("%1: %2 frames, expected %3").arg(how).arg(got.frames.size()).arg(frames.size())));
    for (int i = 0; i < frames.size(); ++i) {
        QVERIFY2(got.frames[i].id == frames[i].id, how);
        QVERIFY2(got.frames[i].payload == frames[i].payload, how);
    }
    QVERIFY2(got.bad == bad,
             qPrintable(QStringLiteral("%1: %2 bad frames counted, expected %3").arg(how).arg(got.bad).arg(bad)));
}

// Both ways, and the bulk feed in reads of several sizes, must see exactly
// the expected frames and count the same bad ones.
void expectBothWays(const QByteArray &bytes, const QVector<Seen> &frames, uint32_t bad,
                    FrameReceiver::LengthRule rule = FrameReceiver::LengthRule::NonZero)
{
    expectFrames(bytewise(bytes, rule), frames, bad, "byte-wise");
    if (QTest::currentTestFailed())
        return;
    for (int chunk : {1, 3, 7, 64, 1 << 30}) {
        expectFrames(bulk(bytes, rule, chunk), frames, bad, qPrintable(QStringLiteral("bulk, reads of %1").arg(chunk)));
        if (QTest::currentTestFailed())
            return;
    }
}

} // namespace

Q_DECLARE_METATYPE(QVector<Seen>)

class TestFrameReceiver : public QObject
{
    Q_OBJECT
private slots:
    void builders()
    {
        const auto id = FrameCodec::longCommand(1, 0, 0, 0, 0, 0, 0);
        QByteArray expected = QByteArray::fromHex("55AA01001800") + QByteArray(24, 0) + QByteArray::fromHex("BDDB3134");
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(id.data()), int(id.size())), expected);

        const auto ack = FrameCodec::ackFrame(30013, 30004, 5);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(ack.data()), int(ack.size())),
                 QByteArray::fromHex("55AA3D7504003475050" "07EE478AA"));

        // Argument order and types of the long command payload.
        const auto cmd = FrameCodec::longCommand(0x1234, 1.5f, -2.0f, 0xA1B2C3D4u, 7u, -1, 0x7FFFFFFF);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(cmd.data()) + 2, 28).toHex(),
                 QByteArray("34121800" "0000c03f" "000000c0" "d4c3b2a1" "07000000" "ffffffff" "ffffff7f"));
    }

    void maxPayloadLength_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("bound");
        QTest::newRow("46772") << 46772 << 16690;
        QTest::newRow("46773") << 46773 << 5938;
        QTest::newRow("46774") << 46774 << 4146;
        QTest::newRow("46775 between") << 46775 << 1000;
        QTest::newRow("46776") << 46776 << 4146;
        QTest::newRow("47802") << 47802 << 2034;
        QTest::newRow("other") << 2 << 1000;
    }
    void maxPayloadLength()
    {
        QFETCH(int, id);
        QFETCH(int, bound);
        QCOMPARE(int(::maxPayloadLength(uint16_t(id))), bound);
    }

    void stream_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QVector<Seen>>("frames");
        QTest::addColumn<uint>("bad");

        const QByteArray p44(44, '\x11');
        const QByteArray f2 = frame(2, p44);
        const QByteArray f3 = frame(3, QByteArray(56, '\x22'));
        QTest::newRow("one frame") << f2 << QVector<Seen>{{2, p44}} << 0u;
        QTest::newRow("garbage around") << (QByteArray::fromHex("00FF55") + f2 + QByteArray::fromHex("1234"))
                                        << QVector<Seen>{{2, p44}} << 0u;
        // AA AA 55 …: the second AA starts the frame, and the CRC starts from it.
        QTest::newRow("AA AA 55") << (QByteArray::fromHex("AA") + f2) << QVector<Seen>{{2, p44}} << 0u;
        // AA 12 AA 55 …: after 12 the receiver waits again.
        QTest::newRow("AA 12 AA 55") << (QByteArray::fromHex("AA12") + f2) << QVector<Seen>{{2, p44}} << 0u;
        // A zero length counts once; the bytes after it are searched like any others.
        QTest::newRow("zero length") << (QByteArray::fromHex("AA5502000000") + f2) << QVector<Seen>{{2, p44}} << 1u;
        QByteArray flipped = f2;
        flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 0x01);
        QTest::newRow("one CRC bit") << (flipped + f3) << QVector<Seen>{{3, QByteArray(56, '\x22')}} << 1u;
        // A torn frame swallows what follows until its length is used up.
        QTest::newRow("torn then good") << (f2.left(20) + f3 + f2) << QVector<Seen>{{2, p44}} << 1u;
        const QByteArray big(2145, '\x5A');
        QTest::newRow("2145-byte export") << frame(25016, big) << QVector<Seen>{{25016, big}} << 0u;
        QTest::newRow("host sync ignored") << frame(2, p44, true) << QVector<Seen>{} << 0u;
        QTest::newRow("empty") << QByteArray() << QVector<Seen>{} << 0u;
    }
    void stream()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QVector<Seen>, frames);
        QFETCH(uint, bad);
        expectBothWays(bytes, frames, bad);
    }

    void decodedOnceAfterLastByte()
    {
        const QByteArray f = frame(255, QByteArray(34, '\x01'));
        FrameReceiver rx;
        for (int i = 0; i < f.size(); ++i) {
            const bool done = rx.push(uint8_t(f[i]));
            QCOMPARE(done, i == f.size() - 1);
        }
        QCOMPARE(rx.state(), 0);
    }

    void boundRule_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("46772 full") << 46772 << 16680 << true;
        QTest::newRow("46772 at bound") << 46772 << 16690 << false;
        QTest::newRow("other 999") << 2 << 999 << true;
        QTest::newRow("other 1000") << 2 << 1000 << false;
        QTest::newRow("export on a board link") << 25016 << 2145 << false;
    }
    void boundRule()
    {
        QFETCH(int, id);
        QFETCH(int, length);
        QFETCH(bool, accepted);
        const QByteArray f = frame(uint16_t(id), QByteArray(length, '\x33'));
        const QByteArray next = frame(2, QByteArray(44, '\x44'));
        const Seen nextSeen{2, QByteArray(44, '\x44')};
        // Over the bound: back to waiting for AA at once, nothing counted, so
        // a frame right behind the header is found.
        if (accepted)
            expectBothWays(f + next, {{uint16_t(id), QByteArray(length, '\x33')}, nextSeen}, 0,
                           FrameReceiver::LengthRule::BelowBound);
        else
            expectBothWays(f.left(6) + next, {nextSeen}, 0, FrameReceiver::LengthRule::BelowBound);
        if (QTest::currentTestFailed())
            return;
        // A zero length is no frame and, under this rule, not counted either.
        expectBothWays(QByteArray::fromHex("AA5502000000") + next, {nextSeen}, 0,
                       FrameReceiver::LengthRule::BelowBound);
    }
};

QTEST_GUILESS_MAIN(TestFrameReceiver)
#include "tst_framereceiver.moc"
