// The recording decoder on real files: fixture streams built with the
// project's frame builder, decoded to the exact text of every decode type,
// with corrupt, zero-length and torn frames among them; progress, status
// texts, and the source and target checks.
#include "DecodeFrameParser.h"
#include "DecodeOutputFormat.h"
#include "RecordingDecoder.h"
#include "SimModule.h"
#include "ThreadSpy.h"
#include "WorkerThread_decode.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <QDir>

#include <clocale>
#include <csignal>
#include <sys/resource.h>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Copies the bytes of v to any offset, aligned or not, in host byte order. T sets the width, so a
// caller spells it out where the literal's own type would differ, as in put<uint32_t>(p, 0, 77).
// Nothing checks off + sizeof v against the array, so the payload must be sized first.
template <typename T>
void put(QByteArray &p, int off, T v)
{
    std::memcpy(p.data() + off, &v, sizeof v);
}

QByteArray frame(uint16_t id, const QByteArray &payload) { return SimModule::buildFrame(id, payload); }
QByteArray corrupt(uint16_t id, const QByteArray &payload)
{
    // The flipped bit lies behind the sync, id and length bytes, so the decoder still takes in a
    // frame of the announced length and rejects it only at its check.
    QByteArray f = frame(id, payload);
    f[f.size() - 4] = char(f[f.size() - 4] ^ 1);
    return f;
}
QByteArray zeroLength(uint16_t id)
{
    // The explicit size 2 takes just the two sync bytes. The id follows low byte first, then a
    // length of 0, and the frame ends there with no payload or check bytes.
    QByteArray f("\xAA\x55", 2);
    f.append(char(id & 0xFF)).append(char(id >> 8)).append('\0').append('\0');
    return f;
}

// Builds the payload of id 2 (44 bytes, ten floats) or id 3 (56 bytes, thirteen floats). Float k
// holds base + k, so a value names its place in the payload. The text puts acc, gyro and
// temperature before roll, pitch and yaw, so base 0 comes out as 3,4,5,6,7,8,9,1,0,2.
QByteArray ahrs(uint32_t t, float base, bool mag)
{
    QByteArray p(mag ? 56 : 44, 0);
    put(p, 0, t);
    // 4 pitch, 8 roll, 12 yaw, 16.. acc, 28.. gyro, 40 temp, 44.. mag
    for (int k = 0; k < (mag ? 13 : 10); ++k)
        put(p, 4 + 4 * k, base + float(k));
    return p;
}

QByteArray payload(int size, uint8_t fill = 0) { return QByteArray(size, char(fill)); }

// What one decode left behind: the target's text, each handler call in order, and the result. An
// empty text alone can't tell a missing target from an empty one, hence outputExists.
struct Run {
    QString text;
    QStringList status;
    QList<int> progress;
    RecordingDecoder::Outcome outcome;
    bool outputExists = false;
};

// Writes the stream to name.dat, decodes it to name.txt and collects what the handlers and the
// target say. The handlers fill r by reference while run() works. Calls with the same name in one
// directory reuse both files.
Run decode(const QTemporaryDir &dir, const QByteArray &stream, uint16_t type, const QString &name = "rec")
{
    const QString src = dir.filePath(name + ".dat");
    const QString dst = dir.filePath(name + ".txt");
    QFile f(src);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write fixture");
    f.write(stream);
    // Closing flushes the buffered bytes to disk before the decoder opens the same path.
    f.close();
    // A target left by an earlier call with this name would otherwise make outputExists true for a
    // run that wrote nothing.
    QFile::remove(dst);
    Run r;
    RecordingDecoder d;
    d.setProgressHandler([&](int p) { r.progress << p; });
    d.setStatusHandler([&](const QString &s) { r.status << s; });
    r.outcome = d.run(src, dst, type);
    QFile out(dst);
    r.outputExists = out.exists();
    if (out.open(QIODevice::ReadOnly))
        r.text = QString::fromUtf8(out.readAll());
    return r;
}

// Drops one empty last field at most, so "1,2," and "1,2" both give two fields, while empty fields
// inside the row stay and keep the columns aligned.
QStringList fields(const QString &line)
{
    QStringList f = line.split(',');
    if (!f.isEmpty() && f.last().isEmpty())
        f.removeLast(); // the trailing "," of the comma-terminated formats
    return f;
}

// Value under a header name in a decoded row.
QString column(const QStringList &header, const QStringList &row, const QString &name)
{
    // Gives the first column of that name, so names that repeat need a slice of the header. A
    // missing name or a short row yields a marker text, which makes the failing comparison show
    // the column instead of reading out of range.
    const int i = header.indexOf(name);
    return i >= 0 && i < row.size() ? row.at(i) : QStringLiteral("<missing %1>").arg(name);
}

// Takes the CRC error count first and the good frame count second. Good frames of ids the chosen
// type ignores are in the second number too.
const char *kDone = "状态：解码完成，解码误码数：%1,解码成功数：%2";
const char *kNoneOfType = "状态：没有解出所选类型的帧，未生成目标文件，请确认解码数据流选择是否正确（解码成功数：%1）";

// xorshift32: the same noise on every run.
struct Xorshift {
    // The state must start from a nonzero seed: zero would map to zero for ever.
    uint32_t x;
    uint32_t operator()()
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
};

// The frame ids the decoder types read, and each one's full length.
const uint16_t kFrameIds[] = {1, 2, 3, 81, 82, 83, 265, 46772, 46773, 46774, 46776};
// Runs parallel to kFrameIds: index 6 is id 265 with 1162 bytes. The random tests draw an index
// with % 11 and the type table in parallelAndOneThreadAgree stores indexes, so a new or moved
// entry means changing those as well.
const int kFullLengths[] = {932, 44, 56, 86, 59, 24, 1162, 16680, 5928, 4136, 4136};

} // namespace

// Qt Test calls the private slots in the order of their declaration and runs a slot once per row
// of the _data slot that bears its name. The slots that need files make their own temporary
// directory, so none relies on the output of another.
class TestRecordingDecoder : public QObject
{
    Q_OBJECT
private slots:
    void exactText_data();
    void exactText();
    void longRecord();
    void insRows();
    void boardRows_data();
    void boardRows();
    void nineAxisRows();
    void unknownTypeWritesNothing();
    void progress();
    void progressOfHugeSources();
    void sourceAndTargetChecks();
    void unopenableTargetIsAFailure();
    void overwritesLongerTarget();
    void fullDiskLeavesNoPartialOutput_data();
    void fullDiskLeavesNoPartialOutput();
    void workerThreadRun();
    void floatsAsPrintf_data();
    void floatsAsPrintf();
    void randomFloatsAsPrintf();
    void parallelAndOneThreadAgree_data();
    void parallelAndOneThreadAgree();
    void wholeFramesAndSingleBytesAgree();
    void noiseWithShortFramesOfEveryId();
};

void TestRecordingDecoder::exactText_data()
{
    // Names and types here must match the QFETCH lines in exactText(), which look the columns up
    // at run time. An empty expected text stands for "no target file".
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("status");

    // Fourteen columns, although an id 2 row has eleven values: the magnetometer columns are
    // filled by id 3 rows only.
    const QString shortHeader =
        "%time_us,accx,accy,accz,gyrox,gyroy,gyroz,temperature,roll,pitch,yaw,mx,my,mz\n";

    {
        // Noise, a header frame, rows of 2 and 3, a corrupt frame (counted: a
        // good one came first), a zero-length frame, an id type 0 ignores.
        QByteArray s = QByteArray::fromHex("0102aa03");
        // The first good frame of the type brings out the header and no row, so its time 1 is
        // missing from the expected text.
        s += frame(2, ahrs(1, 0, false));
        s += frame(2, ahrs(123456, 0.5f, false));
        s += corrupt(2, ahrs(7, 0, false));
        s += zeroLength(2);
        // The largest uint32_t shows that the time is printed unsigned; as a signed number it
        // would read -1.
        s += frame(3, ahrs(4294967295u, -1.25f, true));
        // Id 99 gives no row but counts as good, which makes four with the two frames of id 2 and
        // the one of id 3. The zero-length frame adds to neither count.
        s += frame(99, payload(8, 1));
        QTest::newRow("type 0 short") << s << 0
                                      << shortHeader + "123456,3.5,4.5,5.5,6.5,7.5,8.5,9.5,1.5,0.5,2.5\n"
                                                       "4294967295,1.75,2.75,3.75,4.75,5.75,6.75,7.75,-0.25,-1.25,0.75,"
                                                       "8.75,9.75,10.75\n"
                                      << QString(kDone).arg(1).arg(4);
    }
    {
        // A CRC error before the first good frame is not counted; AA AA 55 loses
        // that frame; a torn frame is lost with the bytes it swallows.
        QByteArray s = corrupt(2, ahrs(9, 0, false));
        // The extra AA takes the place of the first sync byte, the real AA is then read where 55
        // is due, and the frame with time 10 passes unseen without an error being counted.
        s += QByteArray("\xAA", 1) + frame(2, ahrs(10, 0, false));
        // This is the first frame to get through, so it makes the header and only time 12 gives a
        // row. The counts are therefore 0 errors and 2 good frames.
        s += frame(2, ahrs(11, 0, false));
        QByteArray big = ahrs(12, 100000.f, false);
        // Offsets 16, 20 and 24 are the acc values, the first ones after the time in the text.
        // They cover the exponent form at the large end (1.23457e+06), at the small end (1e-05)
        // and the sign of a negative zero.
        put(big, 16, 1234567.f);
        put(big, 20, 1e-5f);
        put(big, 24, -0.0f);
        s += frame(2, big);
        QTest::newRow("type 0 edges")
            << s << 0
            << shortHeader + "12,1.23457e+06,1e-05,-0,100006,100007,100008,100009,100001,100000,100002\n"
            << QString(kDone).arg(0).arg(2);
    }
    {
        QByteArray s = frame(5, payload(4));
        // With no good frame at all the status is a different one from that for good frames of
        // other ids, so the two cases need their own rows.
        QTest::newRow("empty") << QByteArray() << 0 << QString() << "没有解出对应帧，请确认数据文件是否正确";
        // Good frames, none of the chosen type: said so, and no file of a lone header.
        QTest::newRow("none of the type") << s << 0 << QString() << QString(kNoneOfType).arg(1);
        QTest::newRow("none of the type, INS") << frame(2, ahrs(1, 0, false)) + frame(2, ahrs(2, 0, false)) << 1
                                               << QString() << QString(kNoneOfType).arg(2);
        // One frame of the type makes the header and no row: that is a decode.
        QTest::newRow("header only") << frame(2, ahrs(1, 0, false)) + frame(5, payload(4)) << 0 << shortHeader
                                     << QString(kDone).arg(0).arg(2);
    }
}

void TestRecordingDecoder::exactText()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, type);
    QFETCH(QString, expected);
    QFETCH(QString, status);
    QTemporaryDir dir;
    const Run r = decode(dir, stream, uint16_t(type));
    QCOMPARE(r.text, expected);
    // A decode that makes a file writes at least the header, so an empty expected text can only
    // mean that no file may exist.
    QCOMPARE(r.outputExists, !expected.isEmpty());
    QCOMPARE(r.status.first(), QStringLiteral("状态：开始解码"));
    QCOMPARE(r.status.last(), status);
    // Holds for the empty stream too: the closing 100 comes without a byte having been read.
    QCOMPARE(r.progress.last(), 100);
}

void TestRecordingDecoder::longRecord()
{
    // All bytes start at zero, so each value set below must turn up in its own column, and a wrong
    // offset shows as 0 or as a neighbour's value.
    QByteArray p = payload(1162);
    put<uint32_t>(p, 0, 77);
    // The payload order is not the column order: accx is at 20 and gyrox at 8, yet accx comes
    // first in the text.
    put<float>(p, 20, 0.125f);  // accx
    put<float>(p, 8, -3.5f);    // gyrox
    put<float>(p, 36, 1013.25f); // baro
    put<uint32_t>(p, 56, 99);
    p[68] = char(5);
    // 200 is above 127, so printing it as a signed byte would give -56 and printing it as a
    // character would give no number at all.
    p[69] = char(200); // uint8_t as a number
    put<int32_t>(p, 70, -1234567);
    put<float>(p, 110, 2.5f); // pdop
    // Frame nodes are 16 bytes apart from offset 130, so node 10 starts at 130 + 144 = 274 and its
    // rx_rssi is at 286. Testing the last node catches a wrong stride that node 1 would hide.
    put<uint32_t>(p, 130 + 16 * 9, 10);       // frame node 10 id
    put<float>(p, 130 + 16 * 9 + 12, -70.5f); // its rx_rssi
    // Pass nodes are 70 bytes apart from offset 322: node 10 starts at 952, its time is at 956 and
    // its calcul_alt at 980. The nodes end at 1022, so the mark put at 1100 lies behind them.
    put<uint32_t>(p, 322 + 70 * 9 + 4, 555);  // pass node 10 time
    put<int32_t>(p, 322 + 70 * 9 + 28, -8);   // its calcul_alt
    // Bytes outside the layout are not written.
    put<uint32_t>(p, 4, 0xDEADBEEF);
    put<uint32_t>(p, 1100, 0xDEADBEEF);

    // The all-zero 265 frame comes first to select the long header; it gives no row. Had the id 2
    // frame come first, the short header would stand above the rows.
    QByteArray s = frame(265, payload(1162)) + frame(265, p) + frame(2, ahrs(3, 0, false));
    // A 265 frame shorter than its record reads zeros past its end.
    s += frame(265, p.left(60));
    QTemporaryDir dir;
    const Run r = decode(dir, s, 0);
    const QStringList lines = r.text.split('\n');
    QCOMPARE(lines.size(), 5); // header, three rows, the empty rest
    // The long format ends its lines with a comma, which is why the lines go through fields()
    // before they are counted.
    QVERIFY(lines.at(0).endsWith(','));
    const QStringList header = fields(lines.at(0));
    // 146 is 26 leading columns, ten frame nodes of 4 and ten pass nodes of 8. This puts the first
    // frame node at index 26 and the first pass node at 26 + 40 = 66.
    QCOMPARE(header.size(), 146);
    QCOMPARE(header.mid(0, 4), QStringList({"%time_us", "accx", "accy", "accz"}));
    QCOMPARE(header.at(26), QStringLiteral("uwb_frameNode1.id"));
    QCOMPARE(header.at(66), QStringLiteral("uwb_passNode1.id"));
    QCOMPARE(header.last(), QStringLiteral("uwb_passNode10.calcul_alt"));

    const QStringList row = fields(lines.at(1));
    QCOMPARE(row.size(), 146);
    QCOMPARE(column(header, row, "%time_us"), QStringLiteral("77"));
    QCOMPARE(column(header, row, "accx"), QStringLiteral("0.125"));
    QCOMPARE(column(header, row, "gyrox"), QStringLiteral("-3.5"));
    QCOMPARE(column(header, row, "baro"), QStringLiteral("1013.25"));
    QCOMPARE(column(header, row, "gps.recv_time_us"), QStringLiteral("99"));
    QCOMPARE(column(header, row, "gps.fixtype"), QStringLiteral("5"));
    QCOMPARE(column(header, row, "gps.numSV"), QStringLiteral("200"));
    QCOMPARE(column(header, row, "gps.lat"), QStringLiteral("-1234567"));
    QCOMPARE(column(header, row, "gps.pdop"), QStringLiteral("2.5"));
    QCOMPARE(column(header, row, "uwb_frameNode10.id"), QStringLiteral("10"));
    QCOMPARE(column(header, row, "uwb_frameNode10.rx_rssi"), QStringLiteral("-70.5"));
    QCOMPARE(column(header, row, "uwb_passNode10.time_us"), QStringLiteral("555"));
    QCOMPARE(column(header, row, "uwb_passNode10.calcul_alt"), QStringLiteral("-8"));
    QVERIFY(!lines.at(1).contains(QString::number(0xDEADBEEFu)));
    // Under the long header a message 2 row keeps its own eleven values.
    QCOMPARE(lines.at(2), QStringLiteral("3,3,4,5,6,7,8,9,1,0,2"));
    // The frame was cut to 60 bytes. The uint32 at 56 just fits and reads 99, while gps.lat at 70
    // and node 10 at 274 lie past the end and read 0.
    const QStringList shortRow = fields(lines.at(3));
    QCOMPARE(column(header, shortRow, "gps.recv_time_us"), QStringLiteral("99"));
    QCOMPARE(column(header, shortRow, "gps.lat"), QStringLiteral("0"));
    QCOMPARE(column(header, shortRow, "uwb_frameNode10.id"), QStringLiteral("0"));
}

void TestRecordingDecoder::insRows()
{
    // The id 81 record is packed: several of its floats sit at offsets that are no multiple of 4,
    // such as 6 and 18, which put() can write because it copies bytes.
    QByteArray a = payload(86);
    put<uint32_t>(a, 0, 345600000);
    put<float>(a, 18, 0.001f);   // acc x
    put<float>(a, 6, -12.75f);   // gyro x
    // Latitude and longitude are integers in units of 1e-7 degree, so -123456789 is printed as
    // -12.3456789 with seven decimals.
    put<int32_t>(a, 74, -123456789);
    put<int32_t>(a, 78, 1213456789);
    put<int32_t>(a, 82, 12345); // 12.345 m
    // North 3 and east 4 make the printed ground speed 5.000. No field of the record is given that
    // value, so the column is computed from the speeds.
    put<float>(a, 62, 3.f);
    put<float>(a, 66, 4.f);
    // Speeds have three decimals, and 0.0005 comes out as 0.001: the float nearest to it lies
    // slightly above the halfway point.
    put<float>(a, 70, 0.0005f);
    put<float>(a, 58, 359.5f);
    QByteArray b = payload(59);
    put<uint32_t>(b, 0, 42);
    b[14] = char(4);
    b[15] = char(23);
    // The raw value 5 becomes 0.0000005. It shows that small coordinates keep fixed decimals and
    // do not switch to an exponent.
    put<int32_t>(b, 17, 5);
    put<int32_t>(b, 25, -2500);
    put<float>(b, 41, 1.23456f);
    put<float>(b, 45, 90.f);
    // The accuracies are signed and divided by 100 as integers, cutting towards zero: -250 gives
    // -2 and 199 gives 1. Rounding would turn the 199 into 2.
    put<int16_t>(b, 49, -250);
    put<int16_t>(b, 53, 199);
    // The largest uint16_t must stay 65535; read as signed it would be -1.
    put<uint16_t>(b, 57, 65535);
    QByteArray c = payload(24);
    c[4] = char(2);
    // The text order is the reverse of the payload order here: the 0.5 at offset 9 is printed
    // before the 123 at offset 5.
    put<float>(c, 5, 123.f);
    put<float>(c, 9, 0.5f);

    // The header frame's record is not kept; later ones are, and every 81,
    // 82 or 83 frame writes a row from the latest three.
    const QByteArray s = frame(81, a) + frame(81, a) + frame(82, b) + frame(83, c) + frame(2, ahrs(1, 0, false));
    QTemporaryDir dir;
    const Run r = decode(dir, s, 1);
    const QString header = "GPS周内毫秒,加速度(g)x,加速度(g)y,加速度(g)z,角速度(deg/s)x,角速度(deg/s)y,角速度(deg/s)z,"
                           "纬度,经度,高度,北向速度,东向速度,地向速度,地速,横滚,俯仰,航向,RTK状态,RTK周内毫秒,RTK星数,"
                           "RTK差分延时,RTK速度精度,RTK位置精度,RTK纬度,RTK经度,RTK高度,RTK地速,RTK航迹角,RTK定向状态,"
                           "RTK定向精度,RTK方位角,\n";
    // The same INS part opens all three rows, because the 82 and 83 frames repeat the latest 81
    // record. The id 2 frame at the end of the stream adds no row for type 1.
    const QString ins = "345600000,0.001,0,0,-12.75,0,0,-12.3456789,121.3456789,12.345,3.000,4.000,0.001,5.000,0,0,"
                        "359.5,";
    const QString rtk = "4,42,23,65535,1,-2,0.0000005,0.0000000,-2.5,1.235,90,";
    // Parts not yet received are written as zeros in their column's own format (0.0000000, 0.000
    // or 0), so the first row already has its full number of columns.
    QCOMPARE(r.text, header + ins + "0,0,0,0,0,0,0.0000000,0.0000000,0,0.000,0,0,0,0,\n" + ins + rtk + "0,0,0,\n" +
                         ins + rtk + "2,0.5,123,\n");
}

void TestRecordingDecoder::boardRows_data()
{
    // The columns are the decode type, a frame id it reads, and the number of raw samples each IMU
    // has in one frame. Type 2 reads two ids of the same layout, so both are run.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("samples");
    QTest::newRow("type 2, 46774") << 2 << 46774 << 4;
    QTest::newRow("type 2, 46776") << 2 << 46776 << 4;
    QTest::newRow("type 3") << 3 << 46773 << 8;
    QTest::newRow("type 4") << 4 << 46772 << 32;
}

void TestRecordingDecoder::boardRows()
{
    QFETCH(int, type);
    QFETCH(int, id);
    QFETCH(int, samples);
    // An IMU record is time_ms and seven fused floats (32 bytes), then seven floats per sample,
    // then a tail of 112 bytes. With 4 samples the tail starts at 144 and the record has 256
    // bytes.
    const int tail = 32 + 28 * samples;
    const int rec = tail + 112;
    // Eight bytes of time and index, sixteen records, then sixteen two-byte error counts. For 4
    // samples this is 8 + 4096 + 32 = 4136, the length kFullLengths has for ids 46774 and 46776.
    QByteArray p = payload(8 + 16 * rec + 32);
    put<uint32_t>(p, 0, 1000);
    put<uint32_t>(p, 4, 7);
    // Values depend on g wherever possible, so a record read at the wrong stride shows up as
    // another IMU's number.
    for (int g = 0; g < 16; ++g) {
        const int r = 8 + g * rec;
        put<uint32_t>(p, r, uint32_t(100 + g));                     // time_ms
        put<float>(p, r + 4 + 4 * 6, float(g) + 0.5f);              // imu_fusedG-6
        put<float>(p, r + 32 + 28 * (samples - 1) + 4 * 3, -float(g + 1)); // last sample, j = 3
        put<uint32_t>(p, r + tail, uint32_t(g * 3));                // calib_status / rev
        put<uint32_t>(p, r + tail + 4, 0x12345678);                 // calib_flag
        p[r + tail + 16] = char(g);                                 // imu_fCode
        p[r + tail + 19] = char(250);                               // baud
        put<uint32_t>(p, r + tail + 64, 20240101);                  // software_ver
        put<uint16_t>(p, r + tail + 28, 1500);
        put<uint16_t>(p, r + tail + 30, 65000);
        // The three bytes 1, 23 and 255 are printed as decimals one after the other without
        // padding, which gives the sn text 123255.
        p[r + tail + 72] = char(1);
        p[r + tail + 73] = char(23);
        p[r + tail + 74] = char(255);
        put<uint16_t>(p, 8 + 16 * rec + 2 * g, uint16_t(g * 1000));
    }
    // The first frame makes the header, the second the single row, and id 46000 is only counted.
    // The final status therefore reports 3 good frames against one row.
    const QByteArray s = frame(uint16_t(id), p) + frame(uint16_t(id), p) + frame(46000, payload(16));
    QTemporaryDir dir;
    const Run r = decode(dir, s, uint16_t(type));
    const QStringList lines = r.text.split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).startsWith("%imu0-0-0,imu0-0-1,"));
    QVERIFY(lines.at(1).endsWith(",7,"));
    QStringList header = fields(lines.at(0));
    header[0].remove(0, 1); // the leading "%"
    // Columns per IMU are seven per sample, fifteen info columns, seven fused values, and a tail
    // of three for type 2 or one otherwise. Four samples give 28 + 15 + 7 + 3 = 53, so that header
    // has 16 * 53 + 18 = 866 columns.
    const int perImu = samples * 7 + 15 + 7 + (type == 2 ? 3 : 1);
    QCOMPARE(header.size(), 16 * perImu + 18);
    QCOMPARE(header.mid(samples * 7, 15),
             QStringList({"calib_flag", "imu_fCode", "config_fCode", "calibParam_fCode", "_6pos_count", "imu_range",
                          "imu_type", "gyro_fuse_num", "accel_fuse_num", "time_ms", "hardware_ver", "software_ver",
                          "baud", "lp_type", "sn"}));
    QCOMPARE(header.at(perImu - 1), type == 2 ? QString("time_consume_us") : type == 3 ? QString("rev")
                                                                                        : QString("calib_status"));
    QCOMPARE(header.mid(16 * perImu), QStringList({"error_count", "error_count", "error_count", "error_count",
                                                   "error_count", "error_count", "error_count", "error_count",
                                                   "error_count", "error_count", "error_count", "error_count",
                                                   "error_count", "error_count", "error_count", "error_count",
                                                   "time_us", "index"}));
    const QStringList row = fields(lines.at(1));
    QCOMPARE(row.size(), header.size());
    for (int g = 0; g < 16; ++g) {
        // Names such as time_ms and baud occur once in each IMU's block and column() returns the
        // first match, so header and row are cut to the block of IMU g.
        const QStringList imu = row.mid(g * perImu, perImu);
        const QStringList names = header.mid(g * perImu, perImu);
        const QString G = QString::number(g);
        QCOMPARE(names.first(), "imu" + G + "-0-0");
        QCOMPARE(column(names, imu, "imu" + G + "-" + QString::number(samples - 1) + "-3"), QString::number(-(g + 1)));
        QCOMPARE(column(names, imu, "imu_fused" + G + "-6"), QString::number(g + 0.5));
        QCOMPARE(column(names, imu, "time_ms"), QString::number(100 + g));
        QCOMPARE(column(names, imu, "calib_flag"), QStringLiteral("305419896"));
        QCOMPARE(column(names, imu, "imu_fCode"), G);
        QCOMPARE(column(names, imu, "baud"), QStringLiteral("250"));
        QCOMPARE(column(names, imu, "software_ver"), QStringLiteral("20240101"));
        QCOMPARE(column(names, imu, "sn"), QStringLiteral("123255"));
        // The tail word comes after the samples, the 15 info columns and the 7 fused values, hence
        // + 22. It goes by index since its neighbours and its header name differ between the
        // types.
        QCOMPARE(imu.at(samples * 7 + 22), QString::number(g * 3)); // the tail word
        if (type == 2)
            QCOMPARE(imu.mid(perImu - 2), QStringList({"1500", "65000"}));
        // The sixteen error counts share one header name and can be told apart only by position,
        // behind the last IMU block.
        QCOMPARE(row.at(16 * perImu + g), QString::number(g * 1000));
    }
    QCOMPARE(row.mid(row.size() - 2), QStringList({"1000", "7"}));
    QCOMPARE(r.status.last(), QString(kDone).arg(0).arg(3));
}

void TestRecordingDecoder::nineAxisRows()
{
    // 231 floats are 33 groups of seven. Steps of 0.25 up to 57.5 are exact in binary and need at
    // most four digits, so the printed text has no rounding in it.
    QVector<float> values(231);
    for (int k = 0; k < 231; ++k)
        values[k] = float(k) * 0.25f;
    QByteArray p = SimModule::ninePayload(31337, values);
    // 932 is the time (4), the 231 floats (924) and the index (4). The resize must come before the
    // put, which writes the last four bytes at 928.
    p.resize(932);
    put<uint32_t>(p, 928, 65);
    QTemporaryDir dir;
    const Run r = decode(dir, frame(1, p) + frame(1, p), 5);
    const QStringList lines = r.text.split('\n');
    QCOMPARE(lines.size(), 3);
    // Split without fields(), so a comma at the end of the line would make 234 columns and fail
    // the count: this format has none.
    const QStringList header = lines.at(0).split(',');
    QCOMPARE(header.size(), 233);
    QCOMPARE(header.mid(0, 9), QStringList({"%t1", "imu00_0", "imu0_1", "imu0_2", "imu0_3", "imu0_4", "imu0_5",
                                            "temp_0", "imu1_0"}));
    // The groups go in four blocks of eight, 56 columns each, and one last group starting at 225.
    // With the time and the index that makes 1 + 231 + 1 = 233 columns.
    QCOMPARE(header.at(1 + 56), QStringLiteral("imu10_0"));
    QCOMPARE(header.at(1 + 112), QStringLiteral("imu20_0"));
    QCOMPARE(header.at(1 + 168), QStringLiteral("imu30_0"));
    QCOMPARE(header.mid(225), QStringList({"imu8_0", "imu8_1", "imu8_2", "imu8_3", "imu8_4", "imu8_5", "temp_8",
                                           "index"}));
    QStringList expected{"31337"};
    for (float v : values)
        expected << QString::number(double(v));
    expected << "65";
    QCOMPARE(lines.at(1).split(','), expected);
}

void TestRecordingDecoder::unknownTypeWritesNothing()
{
    QTemporaryDir dir;
    // 65535 is the largest value the type parameter holds. The result is the same as for a known
    // type whose frames are absent, with both good frames counted.
    const Run r = decode(dir, frame(2, ahrs(1, 0, false)) + frame(2, ahrs(2, 0, false)), 65535);
    QVERIFY(!r.outputExists);
    QCOMPARE(r.outcome, RecordingDecoder::Outcome::NoFramesOfType);
    QCOMPARE(r.status.last(), QString(kNoneOfType).arg(2));
}

void TestRecordingDecoder::progress()
{
    QTemporaryDir dir;
    // A report follows each full 1000 bytes: 1000 of 2500 is 40 and 2000 is 80. The remaining 500
    // bytes bring no report of their own, only the closing 100.
    QCOMPARE(decode(dir, QByteArray(2500, 'x'), 0).progress, QList<int>({40, 80, 100}));
    // Less than one full step leaves just the closing 100.
    QCOMPARE(decode(dir, QByteArray(999, 'x'), 0).progress, QList<int>({100}));
    const Run r = decode(dir, QByteArray(10000, 0), 0);
    // Here the last full step already reaches 100, so the value is reported twice: once for the
    // step and once at the end.
    QCOMPARE(r.progress, QList<int>({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100}));
    QVERIFY(!r.outputExists);
    QCOMPARE(r.status.last(), QStringLiteral("没有解出对应帧，请确认数据文件是否正确"));
}

void TestRecordingDecoder::progressOfHugeSources()
{
    // The unsigned 64-bit type carries through the arithmetic below. In 32 bits 4 * gib would be
    // 0, and 4 * gib + 1000 would be 1000 and give 0 percent where 40 is expected.
    const uint64_t gib = 1ull << 30;
    QCOMPARE(RecordingDecoder::progressPercent(gib, 4 * gib), 25);
    QCOMPARE(RecordingDecoder::progressPercent(3 * gib, 4 * gib), 75);
    QCOMPARE(RecordingDecoder::progressPercent(4 * gib + 1000, 10 * gib), 40);
    QCOMPARE(RecordingDecoder::progressPercent(10 * gib, 10 * gib), 100);

    // A sparse source just over 4 GiB runs through with its progress rising
    // to 100, never wrapping at 4 GiB.
    QTemporaryDir dir;
    QFile f(dir.filePath("big.dat"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    const qint64 size = qint64(4 * gib + 4 * 1000 * 1000);
    if (!f.resize(size))
        QSKIP("no sparse files here");
    // The two frames are the last bytes of the file, and the zeros before them contain no sync.
    // Done with two good frames thus proves that the decoder read past the 4 GiB mark to the very
    // end.
    f.seek(size - qint64(frame(2, ahrs(5, 0, false)).size() * 2));
    f.write(frame(2, ahrs(5, 0, false)) + frame(2, ahrs(6, 0, false)));
    f.close();
    RecordingDecoder d;
    // Starting at -1 lets a first report of 0 pass the check for rising values.
    int last = -1, calls = 0;
    bool monotonic = true;
    d.setProgressHandler([&](int p) {
        monotonic = monotonic && p >= last;
        last = p;
        ++calls;
    });
    QStringList status;
    d.setStatusHandler([&](const QString &s) { status << s; });
    QCOMPARE(d.run(f.fileName(), dir.filePath("big.txt"), 0), RecordingDecoder::Outcome::Done);
    QVERIFY(monotonic);
    QCOMPARE(last, 100);
    QCOMPARE(calls, 101 + 1); // 0 to 100 once each, then the closing 100
    QCOMPARE(status.last(), QString(kDone).arg(0).arg(2));
}

void TestRecordingDecoder::sourceAndTargetChecks()
{
    QTemporaryDir dir;
    const QByteArray s = frame(2, ahrs(1, 0, false)) + frame(2, ahrs(2, 0, false));
    const QString src = dir.filePath("ro.dat");
    {
        // The inner scope closes the file, so its bytes are on disk before the permissions change
        // and the decoder reads it.
        QFile f(src);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(s);
    }
    QVERIFY(QFile::setPermissions(src, QFileDevice::ReadOwner | QFileDevice::ReadUser));

    // A write-protected recording decodes, and stays as it was.
    RecordingDecoder d;
    QStringList status;
    d.setStatusHandler([&](const QString &t) { status << t; });
    QCOMPARE(d.run(src, dir.filePath("ro.txt"), 0), RecordingDecoder::Outcome::Done);
    // This handle stays open for the checks further down, which compare the source again after the
    // attempts to overwrite it.
    QFile in(src);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), s);

    // A missing source is reported and not created.
    const QString missing = dir.filePath("none.dat");
    QCOMPARE(d.run(missing, dir.filePath("none.txt"), 0), RecordingDecoder::Outcome::SourceMissing);
    QVERIFY(!QFile::exists(missing));
    QVERIFY(!QFile::exists(dir.filePath("none.txt")));
    QVERIFY(status.last().startsWith(QStringLiteral("打不开文件")));

    // The source as the target, also by another spelling of its path.
    QVERIFY(QFile::setPermissions(src, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // The source is writable again at this point, so the refusal must come from recognising the
    // file and not from a failed open. The second spelling differs as text, so comparing path
    // strings would miss it.
    for (const QString &target : {src, dir.path() + "/./ro.dat"}) {
        // The decoder and its status list are shared by the runs in this test; without clearing,
        // the count below would include earlier messages.
        status.clear();
        QCOMPARE(d.run(src, target, 0), RecordingDecoder::Outcome::SameFile);
        QCOMPARE(status.size(), 1);
        QVERIFY(!status.last().contains(QStringLiteral("解码完成")));
        // The earlier readAll() left the position at the end, where another one would return
        // nothing.
        QVERIFY(in.seek(0));
        QCOMPARE(in.readAll(), s);
    }
}

void TestRecordingDecoder::unopenableTargetIsAFailure()
{
    QTemporaryDir dir;
    const QString src = dir.filePath("a.dat");
    {
        QFile f(src);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(frame(2, ahrs(1, 0, false)) + frame(2, ahrs(2, 0, false)));
    }
    // Two targets that can't be opened for writing: a file in a folder that doesn't exist, and a
    // directory.
    QStringList targets{dir.filePath("no/such/folder/a.txt"), dir.path()};
    if (QFile::exists("/dev/full"))
        targets << "/dev/full"; // opens, but every write fails
    // A new decoder for each target, so no state of one failed run can reach the next.
    for (const QString &target : targets) {
        RecordingDecoder d;
        QStringList status;
        d.setStatusHandler([&](const QString &t) { status << t; });
        QCOMPARE(d.run(src, target, 0), RecordingDecoder::Outcome::TargetFailed);
        QVERIFY(!status.last().contains(QStringLiteral("解码完成")));
        QVERIFY(status.last().contains(QStringLiteral("失败")));
    }
}

void TestRecordingDecoder::overwritesLongerTarget()
{
    QTemporaryDir dir;
    {
        // The old target is far longer than the new text. If the decoder wrote over it without
        // cutting it, the rest of the z bytes would follow the row and fail the comparison of the
        // whole file.
        QFile old(dir.filePath("rec.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'z'));
    }
    const QString src = dir.filePath("rec.dat");
    {
        QFile f(src);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(frame(2, ahrs(1, 0, false)) + frame(2, ahrs(2, 0, false)));
    }
    // The decoder is called directly because the decode() helper removes the target first, which
    // would take away the very case under test.
    RecordingDecoder d;
    QCOMPARE(d.run(src, dir.filePath("rec.txt"), 0), RecordingDecoder::Outcome::Done);
    QFile out(dir.filePath("rec.txt"));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(out.readAll()),
             "%time_us,accx,accy,accz,gyrox,gyroy,gyroz,temperature,roll,pitch,yaw,mx,my,mz\n"
             "2,3,4,5,6,7,8,9,1,0,2\n");
}

void TestRecordingDecoder::fullDiskLeavesNoPartialOutput_data()
{
    QTest::addColumn<bool>("olderTarget");
    QTest::newRow("new target") << false;
    QTest::newRow("older target kept") << true;
}

// A disk that fills during the decode: the process's file size limit stands
// in for it (writes past it fail as on a full disk). Nothing of the run stays:
// no target cut mid-row, no temporary file, an older target as it was.
void TestRecordingDecoder::fullDiskLeavesNoPartialOutput()
{
    QFETCH(bool, olderTarget);
    QTemporaryDir dir;
    const QString src = dir.filePath("rec.dat");
    const QString dst = dir.filePath("rec.txt");
    {
        // The source must be complete before the limit is set: it is itself larger than 600 KiB
        // (40000 frames of at least 44 bytes) and could not be written afterwards.
        QFile f(src);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray s;
        for (uint32_t t = 0; t < 40000; ++t)
            s += frame(2, ahrs(t, float(t) * 0.25f, false));
        QCOMPARE(f.write(s), qint64(s.size())); // about 2 MB of text when decoded
    }
    const QByteArray old = "older decode\n";
    if (olderTarget) {
        QFile f(dst);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit goes down. The hard limit stays as it was, so the process may raise the
    // soft one again without special rights.
    small.rlim_cur = 600 * 1024;
    // SIGXFSZ ends the process by default. When it is ignored, a write past the limit fails with
    // an error instead, and the decoder gets to see it.
    void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    RecordingDecoder d;
    QStringList status;
    d.setStatusHandler([&](const QString &t) { status << t; });
    const RecordingDecoder::Outcome outcome = d.run(src, dst, 0);
    // Limit and signal handler are put back before the next check: a failing QCOMPARE returns from
    // the slot at once and would leave the small limit in force for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    QCOMPARE(outcome, RecordingDecoder::Outcome::TargetFailed);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be found.
    // Sorting by name makes the comparison independent of the directory order.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QCOMPARE(left, olderTarget ? QStringList({"rec.dat", "rec.txt"}) : QStringList({"rec.dat"}));
    if (olderTarget) {
        QFile f(dst);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
    }
    QVERIFY2(status.last().contains(QStringLiteral("解码失败")) && status.last().contains(QStringLiteral("已删除")),
             qPrintable(status.last()));
}

void TestRecordingDecoder::workerThreadRun()
{
    QTemporaryDir dir;
    const QString src = dir.filePath("w.dat");
    {
        QFile f(src);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The zeros only add length. Two short frames and 3000 bytes pass three full steps of
        // 1000, so with the closing 100 there are four progress reports.
        f.write(frame(2, ahrs(1, 0, false)) + frame(3, ahrs(2, 0, true)) + QByteArray(3000, 0));
    }
    // The slot takes only the two paths; the decode type reaches the worker through this global,
    // so it has to be set before the call is queued.
    decodeDataType = 0;
    WorkerThread_decode *worker = createDecodeWorker();
    // The QPointer turns null when the QThread object is destroyed, which is how the end of this
    // test sees that the thread is gone.
    QPointer<QThread> thread = worker->thread();
    QVERIFY(thread->isRunning());
    QVERIFY(thread != QThread::currentThread());
    // The spies are connected before the job is queued, so no early signal from the other thread
    // is missed.
    ThreadSpy progress(worker, &WorkerThread_decode::decodeProgressChanged);
    ThreadSpy log(worker, &WorkerThread_decode::signal_log);
    ThreadSpy finished(worker, &WorkerThread_decode::decodeFinished);
    // Queued, so the slot runs in the worker's own thread and not in this one. Being looked up by
    // name, the slot must keep its name and argument types in step with this call.
    QMetaObject::invokeMethod(worker, "do_file_decode", Qt::QueuedConnection, Q_ARG(QString, src),
                              Q_ARG(QString, dir.filePath("w.txt")));
    QVERIFY(finished.wait(10000));
    // Two texts are due, the start and the result. The count is polled, which leaves time for a
    // text that has not arrived yet when the wait for the end returns.
    QTRY_COMPARE(log.size(), 2);
    QCOMPARE(log.at(0).at(0).value<uint8_t>(), uint8_t(33));
    QCOMPARE(log.at(1).at(1).toString(), QString(kDone).arg(0).arg(2));
    QCOMPARE(progress.last().at(0).toInt(), 100);
    QCOMPARE(progress.size(), 4);
    // From here on the worker may be deleted in its own thread, so it is not touched again; only
    // the QPointer is read.
    emit worker->deleteObjAndNewNext();
    QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 5000);
}

// Reinterprets the bits instead of converting the number: fromBits(1) is the smallest denormal,
// not 1.0. It gives the tests NaNs and denormals that are awkward to write as literals.
float fromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void TestRecordingDecoder::floatsAsPrintf_data()
{
    // The text is C's printf("%g") of the float's value (as a double).
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("0") << 0.f << "0";
    QTest::newRow("-0") << -0.f << "-0";
    QTest::newRow("smallest denormal") << fromBits(1) << "1.4013e-45";
    // This value and the smallest normal one after it differ by a single bit, and six digits are
    // too few to tell them apart, so both have the same text.
    QTest::newRow("largest denormal") << fromBits(0x007FFFFF) << "1.17549e-38";
    QTest::newRow("smallest normal") << fromBits(0x00800000) << "1.17549e-38";
    QTest::newRow("largest") << fromBits(0x7F7FFFFF) << "3.40282e+38";
    QTest::newRow("-largest") << fromBits(0xFF7FFFFF) << "-3.40282e+38";
    QTest::newRow("negative denormal") << fromBits(0x80000003) << "-4.2039e-45";
    QTest::newRow("inf") << inf << "inf";
    QTest::newRow("-inf") << -inf << "-inf";
    QTest::newRow("nan") << fromBits(0x7FC00000) << "nan";
    QTest::newRow("-nan") << fromBits(0xFFC00000) << "-nan";
    QTest::newRow("nan with payload") << fromBits(0x7F800001) << "nan";
    // Six digits, rounded from the exact binary value, half to even.
    QTest::newRow("999999.5 rounds up to 1e+06") << 999999.5f << "1e+06";
    // The nearest float is 99999.953125. Six digits carry it to 100000, whose exponent 5 is still
    // below the precision of 6, so it is printed without an exponent.
    QTest::newRow("99999.95 rounds up a digit") << 99999.95f << "100000";
    QTest::newRow("9.9999995e-5 rounds up to 0.0001") << 9.9999995e-5f << "0.0001";
    QTest::newRow("9.999995 rounds up to 10") << 9.999995f << "10";
    // A float can hold this value exactly, so it is a true tie: it goes to the even 123456, and
    // 123457.5 goes up to the even 123458.
    QTest::newRow("123456.5 tie to even, down") << 123456.5f << "123456";
    QTest::newRow("123457.5 tie to even, up") << 123457.5f << "123458";
    QTest::newRow("0.1") << 0.1f << "0.1";
    QTest::newRow("1/3") << 1.f / 3.f << "0.333333";
    QTest::newRow("2^24") << 16777216.f << "1.67772e+07";
    QTest::newRow("1e6 takes the exponent") << 1e6f << "1e+06";
    QTest::newRow("1e-4 is fixed") << 1e-4f << "0.0001";
    // %g changes to the exponent form when the exponent is below -4 or not below the precision:
    // 1e-4 stays fixed, 1e-5 does not.
    QTest::newRow("1e-5 takes the exponent") << 1e-5f << "1e-05";
    QTest::newRow("0.000123456") << 0.000123456f << "0.000123456";
    QTest::newRow("-2.5e-38") << -2.5e-38f << "-2.5e-38";
    QTest::newRow("1e38") << 1e38f << "1e+38";
    QTest::newRow("-1") << -1.f << "-1";
}

void TestRecordingDecoder::floatsAsPrintf()
{
    QFETCH(float, value);
    QFETCH(QString, text);
    // snprintf takes its decimal point from LC_NUMERIC; under a locale with a decimal comma the
    // reference text would differ for reasons unrelated to appendFloat.
    std::setlocale(LC_NUMERIC, "C");
    std::string ours;
    DecodeOutputFormat::appendFloat(ours, value);
    char ref[64];
    std::snprintf(ref, sizeof ref, "%g", double(value));
    // First against the C library, then against the literal from the table. The order shows
    // whether a failure lies in appendFloat or in a library that prints a value differently from
    // the table.
    QCOMPARE(QString::fromStdString(ours), QString::fromLatin1(ref));
    QCOMPARE(QString::fromStdString(ours), text);
}

void TestRecordingDecoder::randomFloatsAsPrintf()
{
    // Any bit pattern, and values of the sizes a module sends.
    std::setlocale(LC_NUMERIC, "C");
    uint32_t x = 2463534242u;
    std::string ours;
    char ref[64];
    for (int i = 0; i < 600000; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Odd rounds take the raw bits, so NaNs, infinities and denormals turn up. Even rounds
        // divide a whole number from -1000000 to 1000000 by a power of two up to 2^23; 20 over
        // 2^3, for instance, gives 2.5.
        const float f = i % 2 ? fromBits(x) : float(int32_t(x % 2000001u) - 1000000) / float(1u << (x % 24));
        // appendFloat() adds to the string, so the last round's text has to go first.
        ours.clear();
        DecodeOutputFormat::appendFloat(ours, f);
        std::snprintf(ref, sizeof ref, "%g", double(f));
        if (ours != ref)
            QFAIL(qPrintable(QStringLiteral("%1: %2 instead of %3").arg(double(f)).arg(ours.c_str()).arg(ref)));
    }
}

void TestRecordingDecoder::parallelAndOneThreadAgree_data()
{
    QTest::addColumn<int>("type");
    for (int type = 0; type < 6; ++type)
        QTest::newRow(qPrintable(QStringLiteral("type %1").arg(type))) << type;
}

// A recording of many blocks' worth of frames of every kind a type reads, with
// torn, corrupt and zero-length frames and noise between them: the text made
// on several threads is the one thread's, byte for byte, with the same
// progress, counts and status.
void TestRecordingDecoder::parallelAndOneThreadAgree()
{
    QFETCH(int, type);
    // A fixed seed makes the same recording on each run, so a difference between thread counts can
    // be reproduced.
    Xorshift next{1234567u};
    const auto &ids = kFrameIds;
    const auto &full = kFullLengths;
    // The frames of the type (indexes into ids) make fifteen in sixteen of the recording.
    const QVector<QVector<int>> ofType = {{1, 1, 1, 2, 2, 6}, {3, 4, 5}, {9, 10}, {8}, {7}, {0}};
    // Count only what surely should give rows, as an estimate of the load; the decoder's own count
    // may differ, since a torn frame can swallow good ones behind it.
    uint64_t rowFrames = 0, rowBytes = 0;
    QByteArray s;
    while (s.size() < (4 << 20)) {
        const QVector<int> &mine = ofType.at(type);
        // Repeats in the lists are weights: for type 0, index 1 (id 2) comes up three times in
        // six, index 2 twice and index 6 once. One draw in sixteen takes any of the eleven ids.
        const int k = next() % 16 ? mine.at(int(next() % uint32_t(mine.size()))) : int(next() % 11);
        // Mostly whole frames of full length, some short, torn or corrupt.
        const uint32_t kind = next() % 16;
        // One frame in sixteen is cut to between 1 byte and its full length but still framed
        // correctly, so it passes the check and reads short in the decoder.
        const int len = kind == 0 ? int(1 + next() % uint32_t(full[k])) : full[k];
        QByteArray p(len, 0);
        // Behind the first word, two values in three are n / 64 with n within 100000 either way,
        // so up to 1562.5 in size. The others are raw bit patterns, which brings in NaNs and
        // infinities.
        for (int off = 0; off + 4 <= len; off += 4)
            put(p, off, off == 0 ? next() : next() % 3 ? float(int32_t(next() % 200001u) - 100000) / 64.f
                                                                : fromBits(next()));
        if (kind == 1)
            s += frame(ids[k], p).left(int(next() % uint32_t(len)));
        else if (kind == 2)
            s += corrupt(ids[k], p);
        else if (kind == 3)
            s += zeroLength(ids[k]) + QByteArray(int(next() % 8), char(0xAA));
        else
            s += frame(ids[k], p);
        // Kinds 1 to 3 never arrive whole, and kind 0 is left out because of its reduced length.
        // Only full-length frames of an id that gives rows for this type are added up.
        if (kind > 3 && DecodeOutputFormat::givesRows(uint16_t(type), ids[k])) {
            ++rowFrames;
            rowBytes += uint64_t(len);
        }
    }
    // Rows for several blocks of frames.
    QVERIFY(rowFrames > 2 * RecordingDecoder::kBlockFrames || rowBytes > 2 * RecordingDecoder::kBlockBytes);
    QTemporaryDir dir;
    const QString src = dir.filePath("rec.dat");
    {
        QFile f(src);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(s), qint64(s.size()));
    }
    struct Result {
        QByteArray text;
        QStringList status;
        QList<int> progress;
        uint64_t rows;
        RecordingDecoder::Outcome outcome;
    };
    // Decodes the same source with the given thread setting. Each setting has its own output file
    // and decoder, so the results can't mix.
    auto run = [&](int threads) {
        Result r;
        RecordingDecoder d;
        d.setThreads(threads);
        d.setProgressHandler([&](int p) { r.progress << p; });
        d.setStatusHandler([&](const QString &t) { r.status << t; });
        const QString dst = dir.filePath(QStringLiteral("out%1.txt").arg(threads));
        r.outcome = d.run(src, dst, uint16_t(type));
        r.rows = d.rows();
        QFile out(dst);
        if (out.open(QIODevice::ReadOnly))
            r.text = out.readAll();
        return r;
    };
    const Result one = run(1);
    QCOMPARE(one.outcome, RecordingDecoder::Outcome::Done);
    // Guards against a comparison of nearly empty outputs. Half is enough of a bound, as torn
    // frames may cost some of the good ones after them.
    QVERIFY(one.rows >= rowFrames / 2);
    for (int threads : {2, 5, 0}) {
        const Result many = run(threads);
        QCOMPARE(many.outcome, one.outcome);
        QCOMPARE(many.rows, one.rows);
        QCOMPARE(many.status, one.status);
        QCOMPARE(many.progress, one.progress);
        // Sizes are compared first, since two numbers are easy to read in a failure. The texts go
        // through QVERIFY2 so that a mismatch does not print megabytes.
        QCOMPARE(many.text.size(), one.text.size());
        QVERIFY2(many.text == one.text, qPrintable(QStringLiteral("%1 threads").arg(threads)));
    }
}

void TestRecordingDecoder::wholeFramesAndSingleBytesAgree()
{
    // AA 00 is a false start: the parser has to drop it and still find the frame right behind it.
    // The corrupt id 3 frame is the first of the three expected errors.
    QByteArray s = QByteArray::fromHex("aa00") + frame(2, ahrs(1, 0, false)) + corrupt(3, ahrs(2, 0, true));
    // 70000 % 65536 is 4464, the length expected for id 9 below. The single AA hides the id 2
    // frame after it, while the zero-length frame shows in neither count.
    s += zeroLength(7) + QByteArray("\xAA", 1) + frame(2, ahrs(3, 0, false)) + frame(9, payload(70000 % 65536, 3));
    // The 20 bytes of the torn frame announce 44 bytes of payload, so the parser fills up with the
    // start of the 265 frame, fails the check and loses both.
    s += frame(2, ahrs(4, 0, false)).left(20) + frame(265, payload(1162, 9)) + corrupt(2, ahrs(5, 0, false));
    s += frame(1, payload(1, 1));
    // Runs the stream through a new parser, in one of the two ways, and returns each frame as
    // id/length/hex. The counters start at zero for either way, so they can be compared directly.
    auto collect = [&](bool bytewise, uint32_t &good, uint32_t &errors) {
        DecodeFrameParser p;
        QStringList seen;
        // Called as soon as a frame is reported, while the parser's id, length and payload still
        // describe it and before more bytes are fed.
        auto note = [&] {
            seen << QStringLiteral("%1/%2/%3")
                        .arg(p.id())
                        .arg(p.length())
                        .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(p.payload()),
                                                            int(p.length()))
                                                     .toHex()));
        };
        const auto *d = reinterpret_cast<const uint8_t *>(s.constData());
        if (bytewise) {
            for (int i = 0; i < s.size(); ++i)
                if (p.feedByte(d[i]))
                    note();
        } else {
            size_t at = 0;
            while (at < size_t(s.size())) {
                bool ready = false;
                // feed() returns how many bytes it used, which may be fewer than offered, because
                // a completed frame has to be reported before the next one starts. The loop goes
                // on from there until the stream is used up.
                at += p.feed(d + at, size_t(s.size()) - at, ready);
                if (ready)
                    note();
            }
        }
        good = p.goodFrames();
        errors = p.crcErrors();
        return seen;
    };
    uint32_t g1, e1, g2, e2;
    const QStringList whole = collect(false, g1, e1);
    const QStringList bytes = collect(true, g2, e2);
    QCOMPARE(whole, bytes);
    QCOMPARE(g1, g2);
    QCOMPARE(e1, e2);
    // Lost: the 2 after AA AA, and the 265 swallowed by the torn frame before it.
    QCOMPARE(whole.size(), 3);
    // 44 bytes of payload that start with the time 1, low byte first.
    QVERIFY(whole.at(0).startsWith("2/44/01000000"));
    QVERIFY(whole.at(1).startsWith("9/4464/0303"));
    QCOMPARE(whole.at(2), QStringLiteral("1/1/01"));
    QCOMPARE(g1, 3u);
    QCOMPARE(e1, 3u); // the corrupt 3, the torn frame, the corrupt 2
}

void TestRecordingDecoder::noiseWithShortFramesOfEveryId()
{
    // Frames of every id a type reads, cut short or of full length, in noise:
    // every type decodes them without reading past what it was given.
    Xorshift next{88172645u};
    const auto &ids = kFrameIds;
    const auto &full = kFullLengths;
    QByteArray s;
    int embedded = 0;
    while (s.size() < (1 << 20)) {
        // Up to 63 random bytes before each frame. They can look like a sync with a false length
        // and swallow real frames, so the test bounds the number of rows instead of fixing it.
        QByteArray noise(int(next() % 64), 0);
        for (char &c : noise)
            c = char(next());
        s += noise;
        const int k = int(next() % 11);
        // Half of the frames have their full length, the others anything from 1 byte up to it, so
        // records end in the middle of fields too.
        const int len = next() % 2 ? full[k] : int(1 + next() % uint32_t(full[k]));
        QByteArray p(len, 0);
        for (char &c : p)
            c = char(next());
        s += frame(ids[k], p);
        ++embedded;
    }
    QTemporaryDir dir;
    for (uint16_t type = 0; type < 6; ++type) {
        const Run r = decode(dir, s, type);
        QVERIFY(r.status.last().contains(QStringLiteral("解码完成")));
        // One newline belongs to the header, the others to rows.
        const int rows = r.text.count('\n') - 1;
        QVERIFY(rows >= 0);
        // The frame that makes the header gives no row, so even if each embedded frame were
        // decoded the rows would stay below their number.
        QVERIFY(rows < embedded);
    }
}

// Starts the tests with a QCoreApplication: workerThreadRun needs its event loop, and nothing here
// needs a display. The moc include below is required because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(TestRecordingDecoder)
#include "tst_recordingdecoder.moc"
