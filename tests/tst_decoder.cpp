// Every decoded message through real frames fed to the link's receiver: the
// payload offsets are spelled out here, independent of the decoder's code.
#include "Crc.h"
#include "FrameCodec.h"
#include "LinkState.h"
#include "LogLabel.h"
#include "WorkerThread.h"

#include <QtTest>
#include <cstring>

namespace {

// A buffer of fixed size that is filled at explicit byte offsets. put does no range check, so the
// caller keeps at plus the size of v within n. Name the type in the call: a plain 3 would be
// written as a 4-byte int and overwrite its neighbours.
struct Payload {
    QByteArray b;
    explicit Payload(int n, char fill = 0) : b(n, fill) {}
    template <typename T>
    Payload &put(int at, T v)
    {
        // memcpy allows offsets that are not aligned for the type, such as the int32 at 50 or the
        // float at 97 in insRecord. The bytes are stored in the machine's own order.
        std::memcpy(b.data() + at, &v, sizeof v);
        return *this;
    }
};

// Wraps a payload in a complete frame, 10 bytes longer than the payload. The length field has
// sixteen bits, so a payload can't exceed 65535 bytes.
QByteArray frame(uint16_t id, const QByteArray &payload)
{
    QByteArray out(payload.size() + 10, 0);
    FrameCodec::writeFrame(reinterpret_cast<uint8_t *>(out.data()), false, id,
                           reinterpret_cast<const uint8_t *>(payload.constData()), uint16_t(payload.size()));
    return out;
}

// Hands the bytes straight to the receiver without a port or a running thread. Decoding is
// finished when this returns, so the tests can read the spies at once without waiting.
void feed(WorkerThread &w, const QByteArray &bytes)
{
    w.feedReceiver(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
}

// Log signals carry a label number first and the text second. This keeps the texts of one label in
// the order they were emitted.
QStringList logsWith(const QSignalSpy &spy, int label)
{
    QStringList out;
    for (const auto &args : spy)
        if (args.at(0).toInt() == label)
            out << args.at(1).toString();
    return out;
}

// Builds message 255, the identity record, in its minimum length of 34 bytes. A masterSlave of 0
// means slave and 1 means master. The bytes at 26 to 29 and at 31 stay zero.
QByteArray identity(uint32_t sw, uint32_t sn0, uint32_t sn1, uint32_t sn2, uint8_t masterSlave)
{
    Payload p(34);
    p.put<uint32_t>(0, sw).put<uint32_t>(4, 3).put<uint16_t>(8, 7391);
    p.put<uint32_t>(10, sn0).put<uint32_t>(14, sn1).put<uint32_t>(18, sn2);
    // Stored with the lowest byte first, the constant becomes 42 4F 4F 54, which are the letters
    // in reading order.
    p.put<uint32_t>(22, 0x544F4F42u); // "BOOT"
    p.put<uint8_t>(30, masterSlave).put<uint8_t>(32, 4).put<uint8_t>(33, 5);
    return frame(255, p.b);
}

} // namespace

// Each test builds its own WorkerThread, but the shared records, the status table and flags such
// as autoBaudActive are global and outlive a test. A test therefore sets the globals it depends
// on.
class TestDecoder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerLinkMetaTypes(); }

    void identityAndSlaveSerial()
    {
        WorkerThread w(QString(), 0);
        QSignalSpy version(&w, &WorkerThread::signal_sendVersionValue);
        QSignalSpy logs(&w, &WorkerThread::signal_log);
        // Raised by hand to show that a single identity frame is enough to end the baud rate
        // detection.
        autoBaudActive = 1;
        feed(w, identity(20240101, 11, 22, 33, 0));
        QCOMPARE(version.size(), 1);
        const auto v = version.takeFirst();
        QCOMPARE(v.at(0).toUInt(), 20240101u);
        QCOMPARE(v.at(1).toUInt(), 3u);
        QCOMPARE(v.at(2).toUInt(), 11u);
        QCOMPARE(v.at(3).toUInt(), 22u);
        QCOMPARE(v.at(4).toUInt(), 33u);
        QCOMPARE(v.at(5).toUInt(), 0x544F4F42u);
        QCOMPARE(v.at(6).toUInt(), 7391u);
        QCOMPARE(v.at(7).toUInt(), 4u); // configuration fault
        QCOMPARE(v.at(8).toUInt(), 5u); // calibration fault
        QCOMPARE(v.at(9).toUInt(), 0u); // slave
        QCOMPARE(int(autoBaudActive), 0);
        // The three serial number words are joined in decimal without separators, so 11, 22 and 33
        // read 112233.
        QCOMPARE(logsWith(logs, LogLabel::IdentityLine), QStringList{"1_20240101_112233"});
        QCOMPARE(logsWith(logs, LogLabel::SlaveInfo), QStringList{"获取到从机SN：112233"});

        // The same slave again, one sharing a word, and a master: nothing stored.
        logs.clear();
        feed(w, identity(1, 11, 22, 33, 0));
        // Only the first word equals the stored serial number, yet that is enough for the slave to
        // count as known.
        feed(w, identity(1, 11, 99, 98, 0));
        feed(w, identity(1, 7, 8, 9, 1));
        QVERIFY(logsWith(logs, LogLabel::SlaveInfo).isEmpty());
        // The second word is still 22 and not 99, so the frame that shared one word did not
        // replace the stored number either.
        QCOMPARE(w.lastSlaveSn()[1], 22u);
        // The same words that were ignored from a master are accepted from a slave, because none
        // of them matches the stored number.
        feed(w, identity(1, 7, 8, 9, 0));
        QCOMPARE(logsWith(logs, LogLabel::SlaveInfo), QStringList{"获取到从机SN：789"});
    }

    void ahrsSamples()
    {
        WorkerThread w(QString(), 0);
        QSignalSpy ahrs(&w, &WorkerThread::signal_sendAHRSValue);
        QSignalSpy mag(&w, &WorkerThread::signal_sendMavAHRSValue_MAG);
        Payload p(56);
        p.put<uint32_t>(0, 1234);
        const float values[13] = {1.5f, 2.5f, 3.5f, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        // Thirteen floats follow the 4-byte time, which gives 4 + 13 * 4 = 56 bytes. The decoder
        // reorders them: the second float, 2.5 at offset 8, is roll and appears at index 6 of the
        // expected list.
        for (int i = 0; i < 13; ++i)
            p.put<float>(4 + 4 * i, values[i]);
        autoBaudActive = 1;
        feed(w, frame(3, p.b)); // message 3 never ends detection
        QCOMPARE(int(autoBaudActive), 1);
        QCOMPARE(mag.size(), 1);
        // ax ay az gx gy gz roll pitch yaw temp mx my mz
        const float expectMag[13] = {4, 5, 6, 7, 8, 9, 2.5f, 1.5f, 3.5f, 10, 11, 12, 13};
        for (int i = 0; i < 13; ++i)
            QCOMPARE(sampleValue(mag.at(0).at(0).value<AhrsMagSample>(), i), expectMag[i]);
        // Detection needs more than ten frames of message 2, so after these ten the flag still has
        // to be up. The first 44 bytes of the payload are the same layout without the three
        // magnetometer values.
        for (int i = 0; i < 10; ++i)
            feed(w, frame(2, p.b.left(44)));
        QCOMPARE(int(autoBaudActive), 1);
        feed(w, frame(2, p.b.left(44))); // the eleventh
        QCOMPARE(int(autoBaudActive), 0);
        QCOMPARE(ahrs.size(), 11);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(sampleValue(ahrs.at(0).at(0).value<AhrsSample>(), i), expectMag[i]);
        // The counter covers message 2 only. The frame of message 3 sent at the start is not
        // included.
        QCOMPARE(w.ahrsFrameCount(), 11u);
    }

    void nineAxisBlock()
    {
        WorkerThread w(QString(), 0);
        QSignalSpy nine(&w, &WorkerThread::signal_send9IMU);
        // The layout is a 4-byte time and 33 records of seven floats: 4 + 33 * 28 = 928. The value
        // k * 10 + j tells record and field apart, so 53 is field 3 of record 5.
        Payload p(928);
        p.put<uint32_t>(0, 777);
        for (int k = 0; k < 33; ++k)
            for (int j = 0; j < 7; ++j)
                p.put<float>(4 + 28 * k + 4 * j, float(k * 10 + j));
        // Selects the record that is sent on as a sample. It is global, so it has to be set before
        // the frame is fed, and it is put back to 0 before the first check that could leave the
        // function.
        nineImuSelect = 5;
        feed(w, frame(1, p.b));
        nineImuSelect = 0;
        QCOMPARE(nine.size(), 1);
        // Record 5 supplies the six inertial values and the temperature, 56, which moves to the
        // last place. The angles are zero because this message has none.
        const float expect[10] = {50, 51, 52, 53, 54, 55, 0, 0, 0, 56};
        for (int i = 0; i < 10; ++i)
            QCOMPARE(sampleValue(nine.at(0).at(0).value<AhrsSample>(), i), expect[i]);
        const ModuleRawFrame f = moduleRawFrame.read();
        QCOMPARE(f.time, 777u);
        // The shared copy holds all 33 records whatever the selection is. The last field of the
        // last one is 32 * 10 + 6 = 326.
        QCOMPARE(f.record[32][6], 326.0f);
    }

    void boardMessages()
    {
        WorkerThread w(QString(), 0);
        QSignalSpy calib(&w, &WorkerThread::signal_send_835e_calib);
        // Builds a board message for 16 IMUs. Each IMU has a block of L bytes after an 8-byte
        // head, and the 16-bit counters follow the blocks: 8 + 16 * 256 = 4104 and 8 + 16 * 1040 =
        // 16648. The seed marks which message a value came from.
        auto board = [](uint16_t id, int L, int countersAt, int seed) {
            Payload p(countersAt + 32);
            for (int k = 0; k < 16; ++k) {
                // The samples start at s, and the status part fills the last 112 bytes of the
                // block. With L = 256 and k = 1, s is 264 and t is 408.
                const int s = 8 + L * k, t = s + L - 112;
                p.put<int32_t>(s, 1000 * seed + k);          // time_ms
                p.put<float>(s + 28, float(seed));           // temp
                p.put<float>(s + 32, -1.0f);                 // a later sample: not kept
                p.put<int32_t>(t + 0, 56000 + seed);         // calib_status
                p.put<int32_t>(t + 8, 129 * seed);           // calib_flag_h
                p.put<uint8_t>(t + 22, uint8_t(seed));       // zupt
                p.put<int16_t>(t + 32, int16_t(-100 * seed)); // roll
                p.put<uint8_t>(t + 43, uint8_t(seed + 1));   // user_flag
                p.put<int32_t>(t + 64, 20230000 + seed);     // software_ver
                p.put<uint8_t>(t + 72, uint8_t(0xA0 + k));   // sn[0]
                p.put<uint16_t>(countersAt + 2 * k, uint16_t(seed * 100 + k));
            }
            return frame(id, p.b);
        };
        // The order is essential: the shorter message fills the whole record first, and the second
        // then overwrites only the fields it carries. Swapped, the checks on kept values would no
        // longer tell the two apart.
        feed(w, board(46774, 256, 4104, 2));
        feed(w, board(46772, 1040, 16648, 3));
        QCOMPARE(calib.size(), 2);
        const ImuStatusRecord r = imuStatusTable.record(0, 15);
        // Seed 3 and IMU 15 give 3 * 1000 + 15, so the time comes from the second message.
        QCOMPARE(r.time_ms, 3015);
        QCOMPARE(r.temp, 3.0f);
        QCOMPARE(r.calib_status, 56003);
        QCOMPARE(r.software_ver, 20230003);
        QCOMPARE(int(r.sn[0]), 0xAF);
        // Fields 46772 does not carry keep the 46774 values.
        QCOMPARE(r.calib_flag_h, 258);
        QCOMPARE(int(r.zupt), 2);
        QCOMPARE(int(r.roll), -200);
        QCOMPARE(int(r.user_flag), 3);
        // The counters follow the second message as well: 3 * 100 + 15 = 315.
        QCOMPARE(boardImuCounters(0)[15], 315);

        // Message 1911 is the 144-byte status record itself and replaces the entry of IMU 0 byte
        // for byte.
        Payload one(144, '\x5C');
        feed(w, frame(1911, one.b));
        const ImuStatusRecord first = imuStatusTable.record(0, 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(&first), 144), one.b);
        // This is still the second board message's value for IMU 0, 3 * 100 + 0.
        QCOMPARE(boardImuCounters(0)[0], 300); // counters untouched
        QCOMPARE(calib.size(), 3);
    }

    // Each fixed record raises its own signal once and no other, and lands in
    // its own shared record.
    void fixedRecords_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("signalIndex"); // 0 screening, 1 K500 test, 2 835 test, 3 firmware information
        QTest::newRow("47802 screening block") << 47802 << 1992 << 0;
        QTest::newRow("65267 K500 test record") << 65267 << 143 << 1;
        QTest::newRow("61155 835 test record") << 61155 << 150 << 2;
        QTest::newRow("31001 firmware information") << 31001 << 214 << 3;
    }
    void fixedRecords()
    {
        QFETCH(int, id);
        QFETCH(int, length);
        QFETCH(int, signalIndex);
        WorkerThread w(QString(), 0);
        QSignalSpy screening(&w, &WorkerThread::signal_send_835e_imu_screening);
        QSignalSpy k500(&w, &WorkerThread::signal_send_k500_test);
        QSignalSpy t835(&w, &WorkerThread::signal_send_835e_test);
        QSignalSpy fw(&w, &WorkerThread::signal_send_firmware_info);
        QByteArray s(length, 0);
        // Neighbouring bytes differ, and the pattern repeats only after 256 bytes, so a copy
        // shifted by a few bytes would not compare equal.
        for (int i = 0; i < s.size(); ++i)
            s[i] = char(i * 7 + id);
        feed(w, frame(uint16_t(id), s));
        QCOMPARE(screening.size(), signalIndex == 0 ? 1 : 0);
        QCOMPARE(k500.size(), signalIndex == 1 ? 1 : 0);
        QCOMPARE(t835.size(), signalIndex == 2 ? 1 : 0);
        QCOMPARE(fw.size(), signalIndex == 3 ? 1 : 0);
        switch (signalIndex) {
        case 0: {
            const ScreeningBlock sb = screeningBlock.read();
            // The first 8 bytes of the message are not part of the stored block, which leaves 1992
            // - 8 = 1984 bytes.
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(sb.bytes), 1984), s.mid(8, 1984));
            break;
        }
        case 1: {
            const auto k = factoryK500TestRecord.read();
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(k.bytes), 143), s);
            break;
        }
        case 2: {
            const auto e = factory835TestRecord.read();
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(e.bytes), 150), s);
            break;
        }
        case 3: {
            const auto f = firmwareInfoRecord.read();
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(f.bytes), 214), s);
            break;
        }
        }
    }

    void insRecord()
    {
        WorkerThread w(QString(), 0);
        QSignalSpy gps(&w, &WorkerThread::signal_gps_from_worker);
        // The filler is 1 and not 0, so a field read from a wrong offset tends to show up, and the
        // final comparison also covers the bytes that have no signal argument.
        Payload p(312, '\x01');
        // The fields from 36 to 112 are packed without padding, which puts the 32-bit values from
        // 50 on and the floats from 97 on at unaligned offsets.
        p.put<uint32_t>(36, 100).put<uint32_t>(40, 200).put<uint32_t>(44, 300);
        p.put<uint8_t>(48, 3).put<uint8_t>(49, 17);
        p.put<int32_t>(50, 312345678).put<int32_t>(54, -1213456789).put<int32_t>(58, 45678);
        const float f[7] = {0.5f, -0.25f, 0.125f, 1.75f, 359.5f, 0.02f, 0.03f};
        for (int i = 0; i < 7; ++i)
            p.put<float>(62 + 4 * i, f[i]);
        p.put<uint16_t>(90, 12).put<uint32_t>(92, 400).put<uint8_t>(96, 4);
        p.put<float>(97, 90.5f).put<float>(101, 0.1f).put<float>(105, -1.5f).put<float>(109, 0.2f);
        feed(w, frame(136, p.b));
        QCOMPARE(gps.size(), 1);
        const auto a = gps.at(0);
        // The arguments follow the payload order: three words, two bytes, three signed integers,
        // seven floats, then a 16-bit value, a word, a byte and four floats, 22 in all.
        QCOMPARE(a.size(), 22);
        QCOMPARE(a.at(0).toUInt(), 100u);
        QCOMPARE(a.at(2).toUInt(), 300u);
        QCOMPARE(a.at(3).toUInt(), 3u);
        QCOMPARE(a.at(4).toUInt(), 17u);
        QCOMPARE(a.at(5).toInt(), 312345678);
        QCOMPARE(a.at(6).toInt(), -1213456789);
        QCOMPARE(a.at(7).toInt(), 45678);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(a.at(8 + i).toFloat(), f[i]);
        QCOMPARE(a.at(15).toUInt(), 12u);
        QCOMPARE(a.at(16).toUInt(), 400u);
        QCOMPARE(a.at(17).toUInt(), 4u);
        QCOMPARE(a.at(18).toFloat(), 90.5f);
        QCOMPARE(a.at(21).toFloat(), 0.2f);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(gnssInsRecord.read().bytes), 312), p.b);
    }

    // A frame shorter than its layout is never decoded, so nothing stale of an
    // earlier, longer frame shows up as fresh data.
    void shortFramesIgnored_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("need");
        // The second number is the shortest payload that the decoder accepts for the id. It has to
        // be changed here whenever a layout changes, because the test feeds one byte less and then
        // exactly this length.
        for (auto [id, need] : std::initializer_list<std::pair<int, int>>{
                 {255, 34}, {1, 928}, {2, 44}, {3, 56}, {46772, 16680}, {46773, 5928}, {46774, 4136},
                 {46776, 4136}, {1911, 144}, {47802, 1992}, {65267, 143}, {61155, 150}, {31001, 214},
                 {134, 312}, {136, 312}, {25016, 2145}, {25017, 2145}})
            QTest::newRow(QByteArray::number(id)) << id << need;
    }
    void shortFramesIgnored()
    {
        QFETCH(int, id);
        QFETCH(int, need);
        WorkerThread w(QString(), 0);
        QSignalSpy out(&w, &WorkerThread::signal_log);
        int emitted = 0;
        // Count every signal of the link except the log (spied separately).
        const QMetaObject &mo = WorkerThread::staticMetaObject;
        const int countSlot = metaObject()->indexOfSlot("count()");
        // Connects by method index, so signals with quite different arguments can share one slot
        // that takes none. Starting at methodOffset leaves out the signals inherited from the base
        // classes.
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i)
            if (mo.method(i).methodType() == QMetaMethod::Signal && mo.method(i).name() != "signal_log")
                QMetaObject::connect(&w, i, this, countSlot);
        // The counter belongs to the test object, which is the same for all data rows, so it
        // starts again from zero for each.
        m_count = 0;
        // The generation of board 0 would reveal a write to the status table even if no signal
        // followed.
        const uint64_t gen = imuStatusTable.generation(0);
        feed(w, frame(uint16_t(id), QByteArray(need - 1, '\x7E')));
        emitted = m_count;
        QCOMPARE(emitted, 0);
        QCOMPARE(out.size(), 0);
        QCOMPARE(imuStatusTable.generation(0), gen);
        // The full length is decoded (export frames with n = 0x7E detected
        // IMUs never acknowledge, so they only log).
        feed(w, frame(uint16_t(id), QByteArray(need, '\x00')));
        // Either a signal or a log line proves that the full length was decoded, which shows that
        // the silence above was due to the one missing byte.
        QVERIFY(m_count + out.size() > 0);
    }

    void exportSequence()
    {
        // Three IMUs detected: slots 0 and 2 carry good files, slot 1 a bad CRC.
        const auto &L = kCalibExportLayout;
        QByteArray files[16];
        // Each file is filled in a fixed order: pattern, length field, then the CRC. The CRC
        // covers the length field, so writing that field later would make every file fail its
        // check.
        for (int i = 0; i < 16; ++i) {
            files[i] = QByteArray(int(L.slotStride), 0);
            for (uint32_t b = 0; b < L.dataBytes; ++b)
                files[i][int(b)] = char((b * 31 + uint32_t(i)) & 0xFF);
            // The two bytes are 0x2710 with the low byte first, which is 10000.
            std::memcpy(files[i].data(), "\x10\x27", 2); // length field 10000
            uint32_t crc = crc32Update(1, reinterpret_cast<const uint8_t *>(files[i].constData()), L.dataBytes);
            // Flipping a single bit is enough to make the file of slot 1 fail.
            if (i == 1)
                crc ^= 1;
            // The CRC sits directly behind the data, lowest byte first.
            for (int k = 0; k < 4; ++k)
                files[i][int(L.dataBytes) + k] = char((crc >> (8 * k)) & 0xFF);
        }
        WorkerThread w(QString(), 0);
        QSignalSpy sent(&w, &WorkerThread::signal_sendWriteToSerialPortData);
        QSignalSpy logs(&w, &WorkerThread::signal_log);
        w.resetExport();
        for (uint32_t c = 0; c <= L.lastChunk; ++c) {
            // Each of the 16 slots takes 134 bytes: 128 of data, a 4-byte chunk number and a
            // 2-byte word count. That gives 16 * 134 = 2144, and the last byte holds the number of
            // detected IMUs.
            Payload p(2145);
            for (int i = 0; i < 16; ++i) {
                const int at = int(128 * c);
                // A chunk carries 32 words of 4 bytes. The last one may be shorter, since only
                // what remains of the slot is sent. Slots from 3 on report zero words.
                const int words = i < 3 ? qMin(32, (int(L.slotStride) - at) / 4) : 0;
                std::memcpy(p.b.data() + 134 * i, files[i].constData() + at, size_t(4 * words));
                p.put<uint32_t>(134 * i + 128, i < 3 ? c : 0);
                p.put<uint16_t>(134 * i + 132, uint16_t(words));
            }
            p.put<uint8_t>(2144, 3);
            if (c == 5) {
                // A wild slot beyond the detected ones must not be stored anywhere.
                p.put<uint32_t>(134 * 7 + 128, 0x02000001u);
                // With a full word count, only the detected count of 3 and the chunk number mark
                // slot 7 as invalid. Multiplied by 128, that number gives 0x100000080, which wraps
                // to the ordinary-looking offset 128 in 32 bits.
                p.put<uint16_t>(134 * 7 + 132, 32);
            }
            // The spy keeps the commands of all chunks, so the ten are found as a difference.
            const int before = sent.size();
            feed(w, frame(25016, p.b));
            // Ten acknowledgements of the chunk, back to back.
            QCOMPARE(sent.size() - before, 10);
            const QByteArray ack = sent.last().at(0).toByteArray();
            float cm1, cm2;
            // The payload of the acknowledgement starts at byte 6, after sync, id and length. Its
            // first float is 1 and its second is the number of the chunk being acknowledged, while
            // the frame id repeats that of the export message.
            std::memcpy(&cm1, ack.constData() + 6, 4);
            std::memcpy(&cm2, ack.constData() + 10, 4);
            QCOMPARE(int(uint8_t(ack[2]) | uint8_t(ack[3]) << 8), 25016);
            QCOMPARE(cm1, 1.0f);
            QCOMPARE(cm2, float(c));
        }
        // After the last chunk the sequence is back at its start, ready for another export.
        QCOMPARE(w.exportExpectedChunk(), 0u);
        const QStringList results = logsWith(logs, LogLabel::ExportFile);
        QVERIFY(results.contains("参数文件1导出成功"));
        QVERIFY(results.contains("参数文件2导出失败。。。"));
        QVERIFY(results.contains("参数文件3导出成功"));
        QVERIFY(logsWith(logs, LogLabel::SlaveInfo).contains("已获取IMU参数:10000,IMU参数CRC校验通过"));
        // The log texts number the files from 1, but this label carries the slot index from 0. The
        // damaged file 2 is slot 1 and is therefore absent.
        QCOMPARE(logsWith(logs, LogLabel::CalibFileDone), (QStringList{"0", "2"}));
        QVERIFY(logsWith(logs, LogLabel::ParamTable).contains("已收到以32位计数的IMU参数个数:20096"));
        const CalibParamExport e = calibParamExport.read();
        for (int i : {0, 2})
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(e.bytes) + L.slotStride * uint32_t(i), int(L.slotStride)),
                     files[i]);
        // Slot 7 never held data: the wild chunk was not stored.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(e.bytes) + L.slotStride * 7, int(L.slotStride)),
                 QByteArray(int(L.slotStride), 0));
    }

    // A chunk is acknowledged only when as many slots hold data as IMUs were detected. The same
    // payload is sent three times with only the detected count changed, so that count alone
    // decides the outcome.
    void exportWaitsForEveryImu()
    {
        WorkerThread w(QString(), 0);
        QSignalSpy sent(&w, &WorkerThread::signal_sendWriteToSerialPortData);
        w.resetExport();
        Payload p(2145);
        for (int i = 0; i < 16; ++i)
            p.put<uint16_t>(134 * i + 132, i == 0 ? 32 : 0); // only one IMU delivered chunk 0
        p.put<uint8_t>(2144, 2);
        feed(w, frame(25017, p.b));
        QCOMPARE(sent.size(), 0);
        // The expected chunk has not moved, so the module can send chunk 0 again and still
        // complete it.
        QCOMPARE(w.exportExpectedChunk(), 0u);
        p.put<uint8_t>(2144, 17); // more than 16 can never be satisfied
        feed(w, frame(25017, p.b));
        QCOMPARE(sent.size(), 0);
        // With one detected IMU, slot 0 alone is sufficient: the ten acknowledgements go out and
        // chunk 1 is expected next.
        p.put<uint8_t>(2144, 1);
        feed(w, frame(25017, p.b));
        QCOMPARE(sent.size(), 10);
        QCOMPARE(w.exportExpectedChunk(), 1u);
    }

public slots:
    // Has to stay out of the private slots, because Qt Test would run it as a test there. It takes
    // no arguments, so any signal can be connected to it.
    void count() { ++m_count; }

private:
    int m_count = 0;
};

// Only a QCoreApplication is created, so these tests run without a display and can't use widgets.
QTEST_GUILESS_MAIN(TestDecoder)
#include "tst_decoder.moc"
