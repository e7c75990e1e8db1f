// The simulated module against plain host sides of its own: a QSerialPort and a
// bare termios descriptor on the pty slave.
#include "Crc.h"
#include "SimBytes.h"
#include "SimModule.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QtTest>

#include <cstring>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The payload is 44 bytes; the other 10 are two sync bytes, a 2-byte id, a 2-byte length and a
// 4-byte CRC.
constexpr int kAhrsFrame = 44 + 10;

// A module frame put together here, independently of the module's own builder.
QByteArray handFrame(uint16_t id, const QByteArray &payload)
{
    // The length is given explicitly here and for the zero bytes, which would otherwise end a C
    // string. The four zeros hold the place of id and length.
    QByteArray f("\xAA\x55", 2);
    f.append(QByteArray(4, 0));
    put16(f, 2, id);
    // The length counts the payload alone, so a 44-byte payload gives 44 here and a frame of 54
    // bytes.
    put16(f, 4, uint16_t(payload.size()));
    f.append(payload);
    f.append(QByteArray(4, 0));
    // The CRC starts from 1 and covers all before itself, sync bytes included: 50 bytes of a
    // 54-byte frame. It must come last, once id, length and payload are in place.
    put32(f, f.size() - 4, crc32Update(1, reinterpret_cast<const uint8_t *>(f.constData()), uint32_t(f.size() - 4)));
    return f;
}

// Length of a good module frame at `at`, or 0.
int goodFrameAt(const QByteArray &b, int at)
{
    // 10 bytes is the smallest frame, one with an empty payload. The size is tested first, so the
    // reads of sync and length stay inside the buffer.
    if (b.size() - at < 10 || uint8_t(b[at]) != 0xAA || uint8_t(b[at + 1]) != 0x55)
        return 0;
    const int n = get16(b, at + 4);
    // In noise the length can be any 16-bit number, so it is held against the bytes left before
    // the CRC is read from behind the payload.
    if (b.size() - at < n + 10)
        return 0;
    const uint32_t crc = crc32Update(1, reinterpret_cast<const uint8_t *>(b.constData() + at), uint32_t(6 + n));
    return crc == get32(b, at + 6 + n) ? n + 10 : 0;
}

int firstGoodFrame(const QByteArray &b)
{
    // Moves on by one byte, not by a frame, because the start of a frame may lie anywhere after
    // noise. A buffer shorter than 10 bytes gives -1.
    for (int i = 0; i + 10 <= b.size(); ++i)
        if (goodFrameAt(b, i))
            return i;
    return -1;
}

// Any rate not listed becomes 9600, so a new test rate needs its own case here.
speed_t speedConstant(int baud)
{
    switch (baud) {
    case 115200: return B115200;
    case 460800: return B460800;
    default: return B9600;
    }
}

// The host end as a bare descriptor with its own termios.
class RawHost
{
public:
    RawHost(const QString &path, int baud)
    {
        // O_NONBLOCK lets a read return at once when nothing is there, which the timed loops below
        // depend on. O_NOCTTY keeps the pty from becoming the test's controlling terminal.
        m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd >= 0)
            setBaud(baud);
    }
    ~RawHost()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    void setBaud(int baud)
    {
        termios t {};
        tcgetattr(m_fd, &t);
        // Raw mode turns off echo, line buffering and the translation of line ends. Otherwise
        // binary frames would be changed, sent back to the module or held until a line feed.
        cfmakeraw(&t);
        cfsetispeed(&t, speedConstant(baud));
        cfsetospeed(&t, speedConstant(baud));
        // TCSANOW applies the rate at once, without waiting for output or discarding input, so a
        // rate change in mid-stream keeps what has already arrived.
        tcsetattr(m_fd, TCSANOW, &t);
    }
    // A partial write counts as a failure; there is no retry for the rest.
    bool write(const QByteArray &b) { return ::write(m_fd, b.constData(), size_t(b.size())) == b.size(); }
    // Everything that arrives within ms.
    QByteArray readFor(int ms)
    {
        QByteArray all;
        QElapsedTimer t;
        t.start();
        // Sleeps only when a read brought nothing, so a fast stream is drained without pauses. It
        // uses up the whole time even if data came early, which makes it fit for proving silence.
        while (t.elapsed() < ms)
            if (!readSome(all))
                QThread::msleep(1);
        return all;
    }
    // Reads until count bytes are there or the time is up.
    QByteArray readCount(int count, int timeoutMs)
    {
        QByteArray all;
        QElapsedTimer t;
        t.start();
        // Can return more than count, since one read takes whatever is there up to the buffer's
        // size, and fewer when the time runs out. Callers therefore check the size or cut the
        // result.
        while (all.size() < count && t.elapsed() < timeoutMs)
            if (!readSome(all))
                QThread::msleep(1);
        return all;
    }

private:
    bool readSome(QByteArray &into)
    {
        char buf[8192];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        // Zero and -1 are treated alike: on the non-blocking descriptor an empty line reports an
        // error, which here just means nothing yet.
        if (n <= 0)
            return false;
        into.append(buf, int(n));
        return true;
    }

    // The object owns the descriptor, and -1 marks a failed open, so the destructor closes only
    // what was opened.
    int m_fd = -1;
};

} // namespace

// The tests that need a running module build their own, so counters, records and streams start
// afresh with each data row.
class TstSimModule : public QObject
{
    Q_OBJECT

private slots:
    void identityOnlyAtMatchingRate_data();
    void identityOnlyAtMatchingRate();
    void ahrsStreamOnCommand_data();
    void ahrsStreamOnCommand();
    void wrongRateTurnsStreamIntoNoise();
    void injectionsGiveExactBytes_data();
    void injectionsGiveExactBytes();
    void boardPayloadLayout_data();
    void boardPayloadLayout();
    void stationCommandAck_data();
    void stationCommandAck();
    void commandHandlerGoesFirst();
};

void TstSimModule::identityOnlyAtMatchingRate_data()
{
    QTest::addColumn<int>("moduleBaud");
    QTest::addColumn<int>("hostBaud");
    QTest::addColumn<bool>("answered");
    QTest::newRow("115200 at 115200") << 115200 << 115200 << true;
    QTest::newRow("460800 at 115200") << 460800 << 115200 << false;
    // No Bxxx constant: only the TCGETS2 query sees this rate.
    QTest::newRow("256000 at 256000") << 256000 << 256000 << true;
}

// A QSerialPort host asks for the identity; at a wrong rate it gets nothing
// until it switches to the module's rate.
void TstSimModule::identityOnlyAtMatchingRate()
{
    // An unanswered row goes through two phases on one open port: silence at the wrong rate, then
    // the same request again at the module's rate. Both kinds of row end in the same check of the
    // answer.
    QFETCH(int, moduleBaud);
    QFETCH(int, hostBaud);
    QFETCH(bool, answered);

    SimModule sim{uint32_t(moduleBaud)};
    QVERIFY(sim.start());
    SimIdentity ident;
    ident.softwareVersion = 20250317;
    ident.hardwareVersion = 5;
    ident.model = 7391;
    ident.sn0 = 0x11223344;
    ident.sn1 = 0x55667788;
    ident.sn2 = 0x99AABBCC;
    // Packs the four characters into one word; the answer must show them in reading order at
    // offset 22.
    ident.boardWord = SimModule::boardWord("V1.2");
    ident.masterSlave = 0;
    ident.configFault = 2;
    ident.calibFault = 9;
    sim.setIdentity(ident);

    QSerialPort port(sim.portName());
    QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
    QVERIFY(port.setBaudRate(hostBaud));
    // The module reads the rate from its end of the pty, so the host's setting must be visible
    // there before anything is sent.
    QCOMPARE(sim.hostBaud(), uint32_t(hostBaud));

    const QByteArray request = SimModule::buildHostCommand(SimModule::kIdentityRequest);
    QCOMPARE(request.size(), 34);
    port.write(request);

    if (!answered) {
        // Waits until the module has taken in and dropped all 34 bytes. Only then does the pause
        // after it prove silence; an empty port could otherwise mean that the request was still
        // unread.
        QTRY_COMPARE_WITH_TIMEOUT(sim.ignoredBytes(), uint64_t(request.size()), 2000);
        QTest::qWait(150);
        QCOMPARE(port.bytesAvailable(), qint64(0));
        QCOMPARE(sim.identityRequests(), 0);
        QCOMPARE(sim.commandCount(SimModule::kIdentityRequest), 0);
        QVERIFY(port.setBaudRate(moduleBaud));
        port.write(request);
    }

    QVERIFY(sim.waitForCommand(SimModule::kIdentityRequest, 2000));
    // 44 bytes are the 34-byte payload and 10 of framing. The short wait that follows lets a
    // second answer or stray bytes arrive too, and these would then spoil the exact comparison.
    QTRY_VERIFY_WITH_TIMEOUT(port.bytesAvailable() >= 44, 2000);
    QTest::qWait(50);
    const QByteArray answer = port.readAll();

    // Laid out by hand from offsets, so it does not lean on the module's own packing. Bytes not
    // set here, such as 26 to 29 and 31, must be zero in the answer.
    QByteArray payload(34, 0);
    put32(payload, 0, 20250317);
    put32(payload, 4, 5);
    put16(payload, 8, 7391);
    put32(payload, 10, 0x11223344);
    put32(payload, 14, 0x55667788);
    put32(payload, 18, 0x99AABBCC);
    std::memcpy(payload.data() + 22, "V1.2", 4);
    payload[30] = 0;
    payload[32] = 2;
    payload[33] = 9;
    // Compared as spaced hex, so that a mismatch prints readable bytes.
    QCOMPARE(answer.toHex(' '), handFrame(SimModule::kIdentityId, payload).toHex(' '));
    QCOMPARE(sim.identityRequests(), 1);
    QCOMPARE(sim.framesSent(SimModule::kIdentityId), uint64_t(1));
    // The second, accepted request adds nothing, so the count stays at the 34 bytes dropped
    // earlier.
    QCOMPARE(sim.ignoredBytes(), answered ? uint64_t(0) : uint64_t(request.size()));
}

void TstSimModule::ahrsStreamOnCommand_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("fixedSample");
    QTest::newRow("100/s default values") << 100.0 << false;
    QTest::newRow("1000/s set sample") << 1000.0 << true;
}

// Command 3 with cm1 = 1 starts message 2 back to back at the set rate, cm1 = 0
// stops it; every byte the module wrote arrives, and the values are predictable.
void TstSimModule::ahrsStreamOnCommand()
{
    QFETCH(double, rate);
    QFETCH(bool, fixedSample);

    SimModule sim(460800);
    QVERIFY(sim.start());
    // Switched on before the stream starts, because the last checks compare everything the module
    // sent with everything the host read.
    sim.setKeepSentBytes(true);
    sim.setStreamRate(rate);
    SimAhrsSample sample;
    sample.timeMs = 123456;
    sample.pitch = 1.5f;
    sample.roll = -2.25f;
    sample.yaw = 179.5f;
    sample.acc[2] = 0.998f;
    sample.gyro[0] = 0.125f;
    sample.temp = 31.75f;
    if (fixedSample)
        sim.setAhrs(sample);

    RawHost host(sim.portName(), 460800);
    QVERIFY(host.isOpen());
    QVERIFY(host.write(SimModule::buildHostCommand(SimModule::kStreamCommand, 1.0f)));
    QVERIFY(sim.waitForCommand(SimModule::kStreamCommand, 1000));
    // Reading for one second makes the number of frames directly comparable with the rate.
    const QByteArray got = host.readFor(1000);

    QVERIFY(host.write(SimModule::buildHostCommand(SimModule::kStreamCommand, 0.0f)));
    // The count includes the start command, so 2 is needed here; waiting for one would succeed at
    // once.
    QVERIFY(sim.waitForCommand(SimModule::kStreamCommand, 1000, 2));
    QCOMPARE(sim.stream(), SimStream::None);
    // Frames written before the stop may still be on their way. They are flushed and gathered in
    // rest, and only after that must the line stay silent.
    QVERIFY(sim.waitForFlush(1000));
    const QByteArray rest = host.readFor(100);
    QVERIFY(host.readFor(200).isEmpty());

    // The values stand at their offsets in the payload: acc begins at 16, so acc[2] is at 16 + 2 *
    // 4 = 24, gyro begins at 28 and the temperature is at 40. Fields left out of the sample stay
    // zero.
    QByteArray expectedFixed(44, 0);
    put32(expectedFixed, 0, 123456);
    putF(expectedFixed, 4, 1.5f);
    putF(expectedFixed, 8, -2.25f);
    putF(expectedFixed, 12, 179.5f);
    putF(expectedFixed, 24, 0.998f);
    putF(expectedFixed, 28, 0.125f);
    putF(expectedFixed, 40, 31.75f);

    // The read has to end on a frame boundary, which also lets frame i be found at i * 54 without
    // a search.
    QVERIFY(got.size() % kAhrsFrame == 0);
    const int frames = got.size() / kAhrsFrame;
    for (int i = 0; i < frames; ++i) {
        const int at = i * kAhrsFrame;
        QCOMPARE(goodFrameAt(got, at), kAhrsFrame);
        QCOMPARE(get16(got, at + 2), uint16_t(2));
        QCOMPARE(get16(got, at + 4), uint16_t(44));
        const QByteArray payload = got.mid(at + 6, 44);
        // The default values follow from the frame's index and its time. The time cannot be known
        // beforehand, so it is taken from the frame itself and the other fields are checked
        // against it.
        const QByteArray expected =
            fixedSample ? expectedFixed
                        : SimModule::ahrsPayload(SimModule::defaultAhrs(uint64_t(i), get32(payload, 0)), false);
        QCOMPARE(payload.toHex(), expected.toHex());
    }
    // Allows for timer jitter: at 100 a second 81 to 119 frames pass, at 1000 a second 801 to
    // 1199.
    QVERIFY2(frames > rate * 0.8 && frames < rate * 1.2, qPrintable(QString::number(frames)));
    // Equality of the whole byte sequence shows that nothing was lost, doubled or reordered, not
    // even around the stop.
    QCOMPARE(got + rest, sim.sentBytes());
    QCOMPARE(sim.framesSent(2), uint64_t((got.size() + rest.size()) / kAhrsFrame));
}

// At a wrong host rate the command is dropped and a stream arrives as noise of
// the frames' length; once the host takes the module's rate, good frames follow.
void TstSimModule::wrongRateTurnsStreamIntoNoise()
{
    SimModule sim(460800);
    QVERIFY(sim.start());
    sim.setStreamRate(500);
    RawHost host(sim.portName(), 115200);
    QVERIFY(host.isOpen());

    QVERIFY(host.write(SimModule::buildHostCommand(SimModule::kStreamCommand, 1.0f)));
    // 34 is the full length of a host command, so the whole request was dropped and not just a
    // part of it.
    QTRY_COMPARE_WITH_TIMEOUT(sim.ignoredBytes(), uint64_t(34), 1000);
    QCOMPARE(sim.commandCount(SimModule::kStreamCommand), 0);
    QCOMPARE(sim.stream(), SimStream::None);

    // Started directly on the module, since a command sent at this rate is not understood.
    sim.startStream(SimStream::Ahrs);
    const QByteArray noise = host.readFor(300);
    // At 500 a second about 150 frames' worth is due in 300 ms; asking for 100, or 5400 bytes,
    // leaves room for a slow machine.
    QVERIFY(noise.size() >= 100 * kAhrsFrame);
    QCOMPARE(noise.size() % kAhrsFrame, 0);
    QCOMPARE(firstGoodFrame(noise), -1);
    // Noise is booked as garbage and not as sent frames. The garbage count may exceed what was
    // read, because the stream goes on after the read ends.
    QCOMPARE(sim.framesSent(2), uint64_t(0));
    QVERIFY(sim.garbageBytes() >= uint64_t(noise.size()));

    host.setBaud(460800);
    QCOMPARE(sim.hostBaud(), uint32_t(460800));
    const QByteArray mixed = host.readFor(300);
    // Noise written before the change of rate may come first, so the check starts at the first
    // good frame. From there each step of 54 bytes must hit another one, and an incomplete frame
    // at the end is left out.
    const int start = firstGoodFrame(mixed);
    QVERIFY(start >= 0);
    int frames = 0;
    for (int at = start; at + kAhrsFrame <= mixed.size(); at += kAhrsFrame, ++frames)
        QCOMPARE(goodFrameAt(mixed, at), kAhrsFrame);
    QVERIFY(frames >= 100);
    sim.stopStream();
}

void TstSimModule::injectionsGiveExactBytes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("cutAt");
    QTest::addColumn<QByteArray>("expected");

    QByteArray payload(44, 0);
    // The multiplier is odd, so the 44 bytes are all different and a shifted or swapped byte shows
    // up.
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7 + 1);
    const QByteArray good = handFrame(2, payload);
    QByteArray corrupt = good;
    // In the 54-byte frame the CRC takes bytes 50 to 53. Flipping a bit of byte 50 leaves header
    // and payload intact and makes only the checksum wrong.
    corrupt[50] = char(corrupt.at(50) ^ 0x01);

    QTest::newRow("frame") << "frame" << 2 << payload << 0 << good;
    QTest::newRow("raw") << "raw" << 0 << QByteArray("\x01\xAA\x55\xFF", 4) << 0 << QByteArray("\x01\xAA\x55\xFF", 4);
    // The first 20 bytes are the 6-byte header and 14 bytes of payload; the CRC never comes.
    QTest::newRow("torn") << "torn" << 2 << payload << 20 << good.left(20);
    QTest::newRow("corrupt") << "corrupt" << 2 << payload << 0 << corrupt;
    // This frame stops after the length field, with no CRC: id 255 is sent as FF 00, low byte
    // first, followed by a length of 0.
    QTest::newRow("zero length") << "zero" << 255 << QByteArray() << 0 << QByteArray("\xAA\x55\xFF\x00\x00\x00", 6);
}

void TstSimModule::injectionsGiveExactBytes()
{
    QFETCH(QString, kind);
    QFETCH(int, id);
    QFETCH(QByteArray, payload);
    QFETCH(int, cutAt);
    QFETCH(QByteArray, expected);

    SimModule sim(115200);
    QVERIFY(sim.start());
    RawHost host(sim.portName(), 115200);
    QVERIFY(host.isOpen());

    if (kind == "frame") {
        // Holds the module's own builder against the frame put together by hand before the same
        // frame goes over the line.
        QCOMPARE(SimModule::buildFrame(uint16_t(id), payload), expected);
        sim.sendFrame(uint16_t(id), payload);
    } else if (kind == "raw") {
        sim.injectRaw(payload);
    } else if (kind == "torn") {
        sim.injectTornFrame(uint16_t(id), payload, cutAt);
    } else if (kind == "corrupt") {
        sim.injectCorruptFrame(uint16_t(id), payload);
    } else {
        sim.injectZeroLength(uint16_t(id));
    }
    // The flush shows that the module has finished writing. After the expected bytes are read, a
    // further quiet 100 ms shows that it added none.
    QVERIFY(sim.waitForFlush(1000));
    const QByteArray got = host.readCount(expected.size(), 1000);
    QCOMPARE(got.toHex(' '), expected.toHex(' '));
    QVERIFY(host.readFor(100).isEmpty());
}

void TstSimModule::boardPayloadLayout_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("recordLength");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("countersAt");
    // The size is 8 bytes in front, 16 records and 16 two-byte counters: 8 + 16 * 1040 = 16648 is
    // where the counters start, and 32 more make 16680.
    QTest::newRow("46772") << 46772 << 1040 << 16680 << 16648;
    QTest::newRow("46773") << 46773 << 368 << 5928 << 5896;
    QTest::newRow("46774") << 46774 << 256 << 4136 << 4104;
    QTest::newRow("46776") << 46776 << 256 << 4136 << 4104;
}

// Each status record is split into a 32-byte head at the record's start and a
// 112-byte tail at its end, with sample-like floats between.
void TstSimModule::boardPayloadLayout()
{
    QFETCH(int, id);
    QFETCH(int, recordLength);
    QFETCH(int, size);
    QFETCH(int, countersAt);

    QVector<QByteArray> records;
    QVector<uint16_t> counters;
    for (int i = 0; i < 16; ++i) {
        QByteArray r(144, 0);
        // The fill differs from byte to byte and moves by 16 from one record to the next, so a
        // wrong offset or a mixed-up record is noticed.
        for (int b = 0; b < 144; ++b)
            r[b] = char(i * 16 + b);
        // Written over the pattern because the samples in between are compared with this value,
        // which must therefore be a sensible float.
        putF(r, 4, 0.5f + float(i)); // first acc x of the record
        records << r;
        counters << uint16_t(0x1000 + i);
    }
    QCOMPARE(SimModule::boardRecordLength(uint16_t(id)), recordLength);
    const QByteArray p = SimModule::boardPayload(uint16_t(id), records, counters);
    QCOMPARE(p.size(), size);
    QCOMPARE(p.left(8), QByteArray(8, 0));
    for (int i = 0; i < 16; ++i) {
        const int at = 8 + i * recordLength;
        QCOMPARE(p.mid(at, 32), records[i].left(32));
        // The tail is placed from the record's end: with a length of 1040 it starts at 928, with
        // 256 at 144.
        QCOMPARE(p.mid(at + recordLength - 112, 112), records[i].mid(32));
        // Whole 28-byte samples fill the gap: (1040 - 144) / 28 = 32, and likewise 8 for length
        // 368 and 4 for 256.
        const int between = (recordLength - 144) / 28;
        for (int k = 0; k < between; ++k) {
            const float accX = getF(p, at + 32 + 28 * k);
            // Neighbouring records are 1.0 apart, so the tolerance allows small variation but not
            // a sample based on another record.
            QVERIFY(std::abs(accX - (0.5f + float(i))) < 0.1f);
        }
        QCOMPARE(get16(p, countersAt + 2 * i), uint16_t(0x1000 + i));
    }
}

void TstSimModule::stationCommandAck_data()
{
    QTest::addColumn<bool>("ackOn");
    QTest::addColumn<int>("command");
    QTest::newRow("51000 acknowledged") << true << 51000;
    QTest::newRow("52000 acknowledged") << true << 52000;
    QTest::newRow("52000 with the option off") << false << 52000;
}

void TstSimModule::stationCommandAck()
{
    QFETCH(bool, ackOn);
    QFETCH(int, command);

    SimModule sim(115200);
    QVERIFY(sim.start());
    sim.setAckStationCommands(ackOn);
    // Only record 5 gets values of its own, which shows that the acknowledgement carries the
    // stored records and counters at the right index.
    SimImuStatus status;
    status.timeMs = 987654;
    status.acc[0] = 0.25f;
    status.calibFlag = 7;
    status.softwareVer = 4321;
    status.sn = "IMU-FIVE";
    sim.setImuRecord(5, SimModule::statusRecord(status));
    sim.setImuCounter(5, 0xBEEF);

    RawHost host(sim.portName(), 115200);
    QVERIFY(host.isOpen());
    QVERIFY(host.write(SimModule::buildHostCommand(uint16_t(command), 1.0f)));
    QVERIFY(sim.waitForCommand(uint16_t(command), 1000));

    // The command has been received at this point, so silence and an unchanged status word come
    // from the option and not from a lost command.
    if (!ackOn) {
        QVERIFY(host.readFor(300).isEmpty());
        QCOMPARE(get32(sim.imuRecord(5), 32), uint32_t(0));
        return;
    }
    // 4146 is the 4136-byte payload of message 46774 plus 10 bytes of framing.
    const QByteArray got = host.readCount(4146, 2000);
    QCOMPARE(got.size(), 4146);
    QCOMPARE(goodFrameAt(got, 0), 4146);
    QCOMPARE(get16(got, 2), uint16_t(46774));
    const QByteArray p = got.mid(6, 4136);
    for (int i = 0; i < 16; ++i) {
        // calib_status is the first word of the tail, at record offset 256 - 112.
        QCOMPARE(get32(p, 8 + i * 256 + 144), uint32_t(command));
        // The same word stands at offset 32 in the module's own 144-byte record, right after the
        // head; in the message the samples in between push it to 144.
        QCOMPARE(get32(sim.imuRecord(i), 32), uint32_t(command));
    }
    // Record 5 starts at 8 + 5 * 256 = 1288; adding 144 leads to its tail, where the offsets below
    // are counted from.
    const int imu5 = 8 + 5 * 256;
    QCOMPARE(get32(p, imu5), uint32_t(987654));
    QCOMPARE(getF(p, imu5 + 4), 0.25f);
    QCOMPARE(get32(p, imu5 + 144 + 4), uint32_t(7));      // calib_flag
    QCOMPARE(get32(p, imu5 + 144 + 64), uint32_t(4321));  // software_ver
    // Nine bytes are compared, so the zero that ends the eight characters is checked as well.
    QCOMPARE(p.mid(imu5 + 144 + 72, 9), QByteArray("IMU-FIVE\0", 9));
    // Counters are two bytes each, so number 5 stands 10 bytes into the block at 4104.
    QCOMPARE(get16(p, 4104 + 10), uint16_t(0xBEEF));
    QCOMPARE(sim.framesSent(46774), uint64_t(1));
}

// The hook sees every host frame before the module does and can take it over.
void TstSimModule::commandHandlerGoesFirst()
{
    SimModule sim(115200);
    QVERIFY(sim.start());
    QVector<uint16_t> seen;
    // Returning false passes the frame on to the module's own handling, while true ends it there.
    // Here the identity request is answered by the hook and the other frames go through.
    sim.setCommandHandler([&seen](const HostCommand &cmd, SimModule &module) {
        seen << cmd.id;
        if (cmd.id != SimModule::kIdentityRequest)
            return false;
        module.sendFrame(0x7777, QByteArray::number(cmd.cm5));
        return true;
    });

    RawHost host(sim.portName(), 115200);
    QVERIFY(host.isOpen());
    QVERIFY(host.write(SimModule::buildHostCommand(SimModule::kIdentityRequest, 0, 0, 0, 0, -42)));
    // Its 4-byte payload makes it a host frame but not a command: the hook sees it, yet it is
    // missing from the command list checked below.
    QVERIFY(host.write(SimModule::buildHostFrame(7, QByteArray("\x01\x00\x00\x00", 4)))); // an ack, not long
    QVERIFY(host.write(SimModule::buildHostCommand(SimModule::kStreamCommand, 1.0f)));
    QVERIFY(sim.waitForCommand(SimModule::kStreamCommand, 1000));
    // Set after the hook has let command 3 through, so the hook is done by then.
    QTRY_COMPARE_WITH_TIMEOUT(sim.stream(), SimStream::Ahrs, 1000);

    // 13 bytes are the three characters "-42" and 10 of framing.
    const QByteArray got = host.readCount(13, 1000);
    QCOMPARE(got.left(13), handFrame(0x7777, "-42"));
    QCOMPARE(sim.identityRequests(), 0);
    QCOMPARE(sim.framesSent(SimModule::kIdentityId), uint64_t(0));
    QCOMPARE(seen, (QVector<uint16_t>{1, 7, 3}));
    QCOMPARE(sim.hostFrameCount(), 3);
    // The list holds the identity request and the stream command. A command that the hook takes
    // over is thus still recorded, although the module sends no identity and counts no request.
    QCOMPARE(sim.commands().size(), 2);
    QCOMPARE(sim.commands().at(0).cm5, -42);
}

// No widgets are used, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TstSimModule)
#include "tst_simmodule.moc"
