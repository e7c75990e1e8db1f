// The judgement rules of the two factory test pages at their edges, the field
// readers of the two factory-test records, and the result log's file form.
#include "Factory835Rules.h"
#include "FactoryK500Rules.h"
#include "FactoryRecords.h"
#include "FactoryResultLog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {
// Writes the bytes of v at an offset in the machine's own byte order. The callers name T because a
// bare literal would be an int: 7391 at offset 8 of the K500 record must fill two bytes, as the
// next field starts at 10.
template <typename T>
void putAt(uint8_t *bytes, int at, T v)
{
    // memcpy is used since offsets such as 25 or 89 are not aligned for the wider types, and a
    // store through a cast pointer would be undefined there.
    std::memcpy(bytes + at, &v, sizeof v);
}
} // namespace

class TestFactoryRules : public QObject
{
    Q_OBJECT
private slots:
    // (field, value, seconds since the start, module time stamp) -> fault
    void rules835_data()
    {
        QTest::addColumn<QString>("field");
        // One qint64 column serves each field, and rules835 narrows it to the width the rule
        // takes. The columns t and timeStamp matter just to the level rows and to the detect and
        // reboot rows; elsewhere they are fillers.
        QTest::addColumn<qint64>("value");
        QTest::addColumn<double>("t");
        QTest::addColumn<uint>("timeStamp");
        QTest::addColumn<bool>("fault");

        QTest::newRow("software 211021") << "software" << qint64(211021) << 4.5 << 0u << false;
        QTest::newRow("software 211022") << "software" << qint64(211022) << 4.5 << 0u << true;
        // Rows 7..9 and 11 compare in double precision, 10 and 12 in single.
        QTest::newRow("row 7 at 100") << "level0" << qint64(100) << 4.2 << 0u << true;
        // The digit in the field name counts from table row 7, so level0 is row 7 and level5 is
        // row 12.
        QTest::newRow("row 7 at 99") << "level0" << qint64(99) << 4.2 << 0u << false;
        QTest::newRow("row 8 at 100") << "level1" << qint64(100) << 4.2 << 0u << true;
        QTest::newRow("row 9 at 100") << "level2" << qint64(100) << 4.2 << 0u << true;
        // Here the limit itself still passes and one step more fails, while rows 7 to 9 and 11
        // already fail at their limit: 1500 is good in row 10, but 1200 is a fault in row 11.
        QTest::newRow("row 10 at 1500") << "level3" << qint64(1500) << 4.2 << 0u << false;
        QTest::newRow("row 10 at 1501") << "level3" << qint64(1501) << 4.2 << 0u << true;
        QTest::newRow("row 11 at 1200") << "level4" << qint64(1200) << 4.2 << 0u << true;
        QTest::newRow("row 11 at 1199") << "level4" << qint64(1199) << 4.2 << 0u << false;
        QTest::newRow("row 12 at 1000") << "level5" << qint64(1000) << 4.2 << 0u << false;
        QTest::newRow("row 12 at 1001") << "level5" << qint64(1001) << 4.2 << 0u << true;
        // 30500 is far over the limit of 100 and yet no fault, while 29999 and 31000 are judged as
        // usual. The exempt values thus lie somewhere between those two; the rows do not fix the
        // exact edges.
        QTest::newRow("30500 never judged") << "level0" << qint64(30500) << 4.2 << 0u << false;
        QTest::newRow("29999 judged") << "level0" << qint64(29999) << 4.2 << 0u << true;
        QTest::newRow("31000 judged") << "level5" << qint64(31000) << 4.2 << 0u << true;
        // The value 500 is well over the limit, so time alone decides these rows. A level is
        // judged from 4 s, included, up to 5 s, excluded: 3.999 passes, 4.0 and 4.999 fail, 5.0
        // passes again.
        QTest::newRow("over at 3 s") << "level0" << qint64(500) << 3.0 << 0u << false;
        QTest::newRow("over at 3.999 s") << "level0" << qint64(500) << 3.999 << 0u << false;
        QTest::newRow("over at 4 s") << "level0" << qint64(500) << 4.0 << 0u << true;
        QTest::newRow("over at 4.999 s") << "level0" << qint64(500) << 4.999 << 0u << true;
        QTest::newRow("over at 5 s") << "level0" << qint64(500) << 5.0 << 0u << false;
        QTest::newRow("over at 5.5 s") << "level0" << qint64(500) << 5.5 << 0u << false;
        QTest::newRow("clock 84 MHz") << "clock" << qint64(84000000) << 1.0 << 0u << false;
        QTest::newRow("clock 100 MHz") << "clock" << qint64(100000000) << 1.0 << 0u << false;
        QTest::newRow("clock 168 MHz") << "clock" << qint64(168000000) << 1.0 << 0u << false;
        QTest::newRow("clock 200 MHz") << "clock" << qint64(200000000) << 1.0 << 0u << false;
        // This clock is compared as a whole number, so one hertz too many is a fault. The K500
        // rule compares floats and lets such a small difference pass.
        QTest::newRow("clock 84000001") << "clock" << qint64(84000001) << 1.0 << 0u << true;
        QTest::newRow("clock 0") << "clock" << qint64(0) << 1.0 << 0u << true;
        QTest::newRow("detect 2 at 4000 ms") << "detect" << qint64(2) << 1.0 << 4000u << false;
        // State 2 is tolerated up to and including 5000 ms of module time and is a fault from 5001
        // on. State 1 is no fault even later.
        QTest::newRow("detect 2 at 5000 ms") << "detect" << qint64(2) << 1.0 << 5000u << false;
        QTest::newRow("detect 2 at 5001 ms") << "detect" << qint64(2) << 1.0 << 5001u << true;
        QTest::newRow("detect 2 at 6000 ms") << "detect" << qint64(2) << 1.0 << 6000u << true;
        QTest::newRow("detect 1 at 6000 ms") << "detect" << qint64(1) << 1.0 << 6000u << false;
        QTest::newRow("status A 0") << "statusA" << qint64(0) << 1.0 << 0u << false;
        QTest::newRow("status A 1") << "statusA" << qint64(1) << 1.0 << 0u << true;
        // Each status byte has one good value of its own: 0 for A, 32 for B, 51 for C and 0 for D.
        // The rows beside them show that a near miss fails.
        QTest::newRow("status B 32") << "statusB" << qint64(32) << 1.0 << 0u << false;
        QTest::newRow("status B 33") << "statusB" << qint64(33) << 1.0 << 0u << true;
        QTest::newRow("status C 51") << "statusC" << qint64(51) << 1.0 << 0u << false;
        QTest::newRow("status C 50") << "statusC" << qint64(50) << 1.0 << 0u << true;
        QTest::newRow("status D 0") << "statusD" << qint64(0) << 1.0 << 0u << false;
        QTest::newRow("status D 255") << "statusD" << qint64(255) << 1.0 << 0u << true;
        // For reboot, value is the new stamp and timeStamp the largest one seen so far. 120 after
        // 9000 means that the module restarted, which is what is wanted; an equal stamp does not
        // count as a restart.
        QTest::newRow("restarted: stamp below the largest") << "reboot" << qint64(120) << 10.0 << 9000u << false;
        QTest::newRow("not restarted: stamp at the largest") << "reboot" << qint64(9000) << 10.0 << 9000u << true;
    }
    void rules835()
    {
        namespace R = Factory835Rules;
        QFETCH(QString, field);
        QFETCH(qint64, value);
        QFETCH(double, t);
        QFETCH(uint, timeStamp);
        QFETCH(bool, fault);
        bool got = false;
        // The rules differ in sense: the Ok ones and restarted() are negated, so that got means
        // fault throughout. The index comes from the field name: "level3" gives 3, and "statusC"
        // gives 'C' - 'A' = 2.
        if (field == QLatin1String("software"))
            got = !R::softwareOk(uint32_t(value));
        else if (field.startsWith(QLatin1String("level")))
            got = R::levelFault(field.right(1).toInt(), uint16_t(value), t);
        else if (field == QLatin1String("clock"))
            got = !R::clockOk(uint32_t(value));
        else if (field == QLatin1String("detect"))
            got = R::detectFault(uint8_t(value), timeStamp);
        else if (field.startsWith(QLatin1String("status")))
            got = !R::statusOk(field.at(6).toLatin1() - 'A', uint8_t(value));
        else if (field == QLatin1String("reboot"))
            got = !R::restarted(uint32_t(value), timeStamp);
        else
            QFAIL("unknown field");
        QCOMPARE(got, fault);
    }

    void boardText835_data()
    {
        QTest::addColumn<uint>("word");
        QTest::addColumn<QString>("text");
        // These words are taken as plain numbers and shown in decimal; the ones further down are
        // taken as characters packed into bytes.
        QTest::newRow("835") << 835u << "835";
        QTest::newRow("832") << 832u << "832";
        QTest::newRow("838") << 838u << "838";
        QTest::newRow("8332") << 8332u << "8332";
        QTest::newRow("ABCD lowest first") << 0x41424344u << "DCBA"; // bytes D, C, B, A
        // The bytes from the lowest up are 31, 38, 35 and 33, the characters 1, 8, 5 and 3.
        QTest::newRow("digits") << 0x33353831u << "1853";
        // The three lower bytes still give their characters; just the top one is left out.
        QTest::newRow("a letter in a byte") << 0x4B353831u << "185"; // 4B -> 64: no character
        QTest::newRow("short text") << 0x35u << "55"; // "35" is both the first and the last piece
    }
    void boardText835()
    {
        QFETCH(uint, word);
        QFETCH(QString, text);
        QCOMPARE(Factory835Rules::boardText(word), text);
    }

    // (field, value, option) -> fault; the option is the clock entry, or the
    // serial-port boxes.
    void rulesK500_data()
    {
        QTest::addColumn<QString>("field");
        // A double holds both a clock in hertz and a voltage without loss of whole hertz.
        // rulesK500 converts it to the type of each rule, and several rows depend on that
        // rounding.
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("fault");

        // An index of -1 is what a combo box gives with nothing selected. The reference is then
        // 200 MHz, the same as for entry 2.
        QTest::newRow("no entry: 200 MHz") << "clock" << 200000000.0 << -1 << false;
        QTest::newRow("no entry: 168 MHz fails") << "clock" << 168000000.0 << -1 << true;
        QTest::newRow("entry 0: 168 MHz") << "clock" << 168000000.0 << 0 << false;
        QTest::newRow("entry 1: 84 MHz") << "clock" << 84000000.0 << 1 << false;
        // Near 84 million, neighbouring floats are 8 apart. 84000003 rounds to 84000000 and
        // matches, while 84000010 rounds to 84000008 and does not.
        QTest::newRow("entry 1: 84000003 (same float)") << "clock" << 84000003.0 << 1 << false;
        QTest::newRow("entry 1: 84000010") << "clock" << 84000010.0 << 1 << true;
        QTest::newRow("entry 2: 200 MHz") << "clock" << 200000000.0 << 2 << false;
        QTest::newRow("cpu 0 V not judged") << "cpu" << 0.0 << 0 << false;
        QTest::newRow("cpu 3.05 V") << "cpu" << 3.05 << 0 << true;
        // 3.1 as a float is about 3.0999999, just under the limit, so it fails. 3.5 is exact as a
        // float, so the upper limit itself passes.
        QTest::newRow("cpu 3.1 V (float below)") << "cpu" << 3.1 << 0 << true;
        QTest::newRow("cpu 3.11 V") << "cpu" << 3.11 << 0 << false;
        QTest::newRow("cpu 3.5 V") << "cpu" << 3.5 << 0 << false;
        QTest::newRow("cpu 3.51 V") << "cpu" << 3.51 << 0 << true;
        // Both ends of the range from 0 to 50 are good; a tenth beyond either end is a fault.
        QTest::newRow("temp 50.0") << "temp" << 50.0 << 0 << false;
        QTest::newRow("temp 50.1") << "temp" << 50.1 << 0 << true;
        QTest::newRow("temp 0") << "temp" << 0.0 << 0 << false;
        QTest::newRow("temp -0.1") << "temp" << -0.1 << 0 << true;
        QTest::newRow("fault code 0") << "faultcode" << 0.0 << 0 << false;
        QTest::newRow("fault code 3") << "faultcode" << 3.0 << 0 << true;
        // option bits: 1 = "不测试串口1", 2 = "不测试串口"; value: port*10 + state
        QTest::newRow("port 1 state 2, no box") << "serial" << 12.0 << 0 << true;
        QTest::newRow("port 2 state 2, no box") << "serial" << 22.0 << 0 << true;
        QTest::newRow("port 1 state 1, no box") << "serial" << 11.0 << 0 << false;
        QTest::newRow("port 1 state 2, port 1 off") << "serial" << 12.0 << 1 << false;
        // The box for port 1 leaves port 2 judged, whereas the other box switches off both ports.
        QTest::newRow("port 2 state 2, port 1 off") << "serial" << 22.0 << 1 << true;
        QTest::newRow("port 1 state 2, both off") << "serial" << 12.0 << 2 << false;
        QTest::newRow("port 2 state 2, both off") << "serial" << 22.0 << 2 << false;
    }
    void rulesK500()
    {
        namespace R = FactoryK500Rules;
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(int, option);
        QFETCH(bool, fault);
        bool got = false;
        if (field == QLatin1String("clock")) {
            // The whole number passes unrounded here, so the rounding to float that the rows rely
            // on takes place inside the rule.
            got = !R::clockOk(uint32_t(value), option);
        } else if (field == QLatin1String("cpu")) {
            got = R::cpuVoltageFault(float(value));
        } else if (field == QLatin1String("temp")) {
            got = R::temperatureFault(float(value));
        } else if (field == QLatin1String("faultcode")) {
            got = R::faultCodeFault(uint8_t(value));
        } else if (field == QLatin1String("serial")) {
            // A value of 12 splits into port 1 and state 2, and 22 into port 2 and state 2.
            const int port = int(value) / 10;
            const uint8_t state = uint8_t(int(value) % 10);
            // The port not under test gets state 0, and its flag is not read. The two option bits
            // become the two boxes: option 2 sets just the second.
            const R::SerialFaults f = R::serialFaults(port == 1 ? state : 0, port == 2 ? state : 0, option & 1,
                                                      option & 2);
            got = port == 1 ? f.port1 : f.port2;
        } else {
            QFAIL("unknown field");
        }
        QCOMPARE(got, fault);
    }

    void noiseK500_data()
    {
        QTest::addColumn<bool>("rate");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::addColumn<float>("z");
        // The text the label shows at the time of the call. noiseVerdict gets the earlier verdict
        // through it, so a caller must pass the current label text.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("good");
        QTest::addColumn<QString>("text");
        // 0.01f is slightly less than 0.01, so a value typed as the limit still passes. 0.4f is
        // slightly more than 0.4, which is why the rate row below fails at its limit.
        QTest::newRow("acc at the limits (float below)") << false << 0.01f << 0.01f << 0.0299f << "N/A" << true << "良好";
        // One axis over its limit fails the whole verdict, and the text then lists all three
        // values, with the line break after the first.
        QTest::newRow("acc z over") << false << 0.001f << 0.002f << 0.031f << "良好" << false << "差：0.001\r\n0.002,0.031";
        QTest::newRow("rate x 0.4 is over") << true << 0.4f << 0.1f << 0.1f << "N/A" << false << "差：0.4\r\n0.1,0.1";
        QTest::newRow("rate good") << true << 0.39f << 0.39f << 0.29f << "良好" << true << "良好";
        // These values are good by themselves, but the label already shows a bad verdict, so the
        // result stays bad. The text comes back empty instead of as a new verdict.
        QTest::newRow("once bad stays red") << true << 0.1f << 0.1f << 0.1f << "差：0.4\r\n0.1,0.1" << false << "";
    }
    void noiseK500()
    {
        namespace R = FactoryK500Rules;
        QFETCH(bool, rate);
        QFETCH(float, x);
        QFETCH(float, y);
        QFETCH(float, z);
        QFETCH(QString, shown);
        QFETCH(bool, good);
        QFETCH(QString, text);
        const float values[3] = {x, y, z};
        // The limits are chosen by kind of sensor, and the values go in the order x, y, z.
        const R::NoiseVerdict v = R::noiseVerdict(values, rate ? R::kGyroNoiseLimit : R::kAccNoiseLimit, shown);
        QCOMPARE(v.good, good);
        // fault is the opposite of good in each row, also in the one that is bad just because of
        // the earlier text.
        QCOMPARE(v.fault, !good);
        QCOMPARE(v.text, text);
    }

    void calibAndVersionK500()
    {
        namespace R = FactoryK500Rules;
        // Three zeros are a fault, although each lies within the range that the next lines accept.
        QVERIFY(R::calibFault(0, 0, 0));
        QVERIFY(!R::calibFault(0.5f, -1.9f, 0.1f));
        // The limit of 2 itself passes with either sign. One axis beyond it is enough for a fault,
        // as -2.1 shows.
        QVERIFY(!R::calibFault(2.0f, -2.0f, 0));
        QVERIFY(R::calibFault(0.1f, -2.1f, 0));
        // Empty, blank or non-integer text gives no version at all, which a caller must tell apart
        // from a number before reading the value.
        QVERIFY(!R::expectedVersion(QString()));
        QVERIFY(!R::expectedVersion(QStringLiteral("  ")));
        QVERIFY(!R::expectedVersion(QStringLiteral("v211")));
        QVERIFY(!R::expectedVersion(QStringLiteral("12.5")));
        QCOMPARE(*R::expectedVersion(QStringLiteral("211021")), 211021u);
        // Blanks and line ends around the number are ignored, as they easily get into a text edit.
        QCOMPARE(*R::expectedVersion(QStringLiteral(" 7 \n")), 7u);
        // 7391 has a text of its own, while 500 is simply written as a number.
        QCOMPARE(R::boardText(7391), QStringLiteral("AK500(7391)"));
        QCOMPARE(R::boardText(500), QStringLiteral("500"));
        QCOMPARE(R::referenceClock(-1), 200000000.0f);
    }

    void read835()
    {
        // The braces set the whole record to zero, so bytes that are not written below have a
        // known value.
        Factory835TestRecord rec{};
        uint8_t *b = rec.bytes;
        putAt<uint32_t>(b, 0, 211021);
        putAt<uint32_t>(b, 4, 7);
        putAt<uint32_t>(b, 8, 835);
        // The serial number is three words, written one after the other in decimal without padding
        // or separator: 11, 22 and 33 give "112233".
        putAt<uint32_t>(b, 12, 11);
        putAt<uint32_t>(b, 16, 22);
        putAt<uint32_t>(b, 20, 33);
        // The time stamp starts at the odd offset 25. A reader that started one byte early would
        // take in this 0xEE and miss 123456.
        b[24] = 0xEE;
        putAt<uint32_t>(b, 25, 123456);
        putAt<int16_t>(b, 29, -1234);          // group 0 value 0
        putAt<int16_t>(b, 29 + 2 * 6, 2512);   // group 0 value 6
        // A group has seven 16-bit values, so value v of group g lies at 29 + 2 * (7 * g + v).
        // Group 3, value 6 gives index 27 and offset 83, directly before the status bytes at 85.
        putAt<int16_t>(b, 29 + 2 * 27, -7);    // group 3 value 6
        b[85] = 1;
        b[86] = 32;
        b[87] = 51;
        b[88] = 4;
        putAt<uint16_t>(b, 89, 100);           // group 0 level 0
        // A group has six levels, so level n of group g lies at 89 + 2 * (6 * g + n). Group 3,
        // level 5 gives index 23 and offset 135, and the clock follows at 137. The value 65535
        // would turn into -1 if it were read as signed.
        putAt<uint16_t>(b, 89 + 2 * 23, 65535); // group 3 level 5
        putAt<uint32_t>(b, 137, 168000000);
        // The clock ends at byte 140, and these bytes start at 145. The four between them stay
        // zero and no comparison covers them.
        b[145] = 1;
        b[146] = 2;
        b[147] = 3;
        b[148] = 4;
        b[149] = 5;
        const Factory835Fields f = readFactory835(rec);
        QCOMPARE(f.softwareVersion, 211021u);
        QCOMPARE(f.hardwareVersion, 7u);
        QCOMPARE(f.modelWord, 835u);
        QCOMPARE(factorySnText(f), QStringLiteral("112233"));
        QCOMPARE(f.timeStampMs, 123456u);
        // The cast gives both sides of QCOMPARE the same type, since a bare literal is an int.
        QCOMPARE(f.sensorValues[0][0], int16_t(-1234));
        QCOMPARE(f.sensorValues[0][6], int16_t(2512));
        QCOMPARE(f.sensorValues[3][6], int16_t(-7));
        QCOMPARE(f.statusA, uint8_t(1));
        QCOMPARE(f.statusB, uint8_t(32));
        QCOMPARE(f.statusC, uint8_t(51));
        QCOMPARE(f.statusD, uint8_t(4));
        QCOMPARE(f.sensorLevels[0][0], uint16_t(100));
        QCOMPARE(f.sensorLevels[3][5], uint16_t(65535));
        QCOMPARE(f.sysClock, 168000000u);
        QCOMPARE(f.statusE, uint8_t(1));
        QCOMPARE(f.detectState1, uint8_t(2));
        QCOMPARE(f.detectState2, uint8_t(3));
        QCOMPARE(f.detectState3, uint8_t(4));
        QCOMPARE(f.statusF, uint8_t(5));
    }

    void readK500()
    {
        FactoryK500TestRecord rec{};
        uint8_t *b = rec.bytes;
        putAt<uint32_t>(b, 0, 1001);
        putAt<uint32_t>(b, 4, 2);
        // The model number is two bytes wide here, not four as in the 835 record, so the serial
        // words start at 10.
        putAt<uint16_t>(b, 8, 7391);
        putAt<uint32_t>(b, 10, 4);
        putAt<uint32_t>(b, 14, 5);
        putAt<uint32_t>(b, 18, 6);
        putAt<float>(b, 27, 0.5f);  // imu1 acc x
        // Each IMU takes seven floats: three for acc, three for gyro and the temperature. The
        // first starts at 27, so its gyro z is at 27 + 4 * 5 = 47. The second starts 28 bytes
        // later, at 55.
        putAt<float>(b, 47, -3.0f); // imu1 gyro z
        putAt<float>(b, 51, 36.5f);
        putAt<float>(b, 63, 9.75f); // imu2 acc z
        putAt<float>(b, 67, 1.25f); // imu2 gyro x
        putAt<float>(b, 79, 37.5f);
        b[83] = 8;
        b[84] = 9;
        putAt<float>(b, 85, 0.001f);     // acc x, IMU 1
        // The noise floats alternate between the IMUs within each axis, so the index is 2 * axis +
        // IMU, both from 0. Rate z of the second is 2 * 5 + 1 = 11, at offset 129, and the block
        // ends where the clock starts, at 133.
        putAt<float>(b, 89, 0.002f);     // acc x, IMU 2
        putAt<float>(b, 85 + 4 * 6, 0.3f); // rate x, IMU 1
        putAt<float>(b, 85 + 4 * 11, 0.9f); // rate z, IMU 2
        putAt<uint32_t>(b, 133, 84000000);
        putAt<float>(b, 137, 3.3f);
        b[141] = 1;
        b[142] = 2;
        const FactoryK500Fields f = readFactoryK500(rec);
        QCOMPARE(f.softwareVersion, 1001u);
        QCOMPARE(f.hardwareVersion, 2u);
        QCOMPARE(f.modelNumber, uint16_t(7391));
        QCOMPARE(factorySnText(f), QStringLiteral("456"));
        QCOMPARE(f.imu1Acc[0], 0.5f);
        QCOMPARE(f.imu1Gyro[2], -3.0f);
        QCOMPARE(f.imu1Temp, 36.5f);
        QCOMPARE(f.imu2Acc[2], 9.75f);
        QCOMPARE(f.imu2Gyro[0], 1.25f);
        QCOMPARE(f.imu2Temp, 37.5f);
        QCOMPARE(f.imu1FaultCode, uint8_t(8));
        QCOMPARE(f.imu2FaultCode, uint8_t(9));
        QCOMPARE(f.noiseOf(0, 0), 0.001f);
        QCOMPARE(f.noiseOf(1, 0), 0.002f);
        // The first argument is the IMU from 0, the second the axis: 0 to 2 for acc and 3 to 5 for
        // rate.
        QCOMPARE(f.noiseOf(0, 3), 0.3f);
        QCOMPARE(f.noiseOf(1, 5), 0.9f);
        QCOMPARE(f.sysClock, 84000000u);
        QCOMPARE(f.cpuVoltage, 3.3f);
        QCOMPARE(f.serial1State, uint8_t(1));
        QCOMPARE(f.serial2State, uint8_t(2));
    }

    void resultLogFile()
    {
        QTemporaryDir dir;
        // Neither level of this path exists in the fresh temporary folder, so the first append has
        // to make both.
        FactoryResultLog log(dir.filePath(QStringLiteral("log/FACTORY_835_LOG")), QStringLiteral("835_"),
                             QStringLiteral("a,b,c"));
        const QDate day(2026, 3, 7);
        QString error;
        QVERIFY(log.append(QStringLiteral("1,SN1,0"), day, &error));
        // The second row of the same day goes to the same file without another header line.
        QVERIFY(log.append(QStringLiteral("2,SN2,1"), day, &error));
        // The date passed in picks the file, so the next day starts a new one with its own header.
        QVERIFY(log.append(QStringLiteral("1,SN3,0"), day.addDays(1), &error));
        QFile f(log.pathFor(day));
        QVERIFY(f.fileName().endsWith(QStringLiteral("log/FACTORY_835_LOG/835_2026_0307.csv")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is read while log is still alive, so the rows must be on disk once append
        // returns. It is opened without text mode, so the "\n" line ends are compared byte for
        // byte.
        QCOMPARE(f.readAll(), QByteArray("a,b,c\n1,SN1,0\n2,SN2,1\n"));
        QFile next(log.pathFor(day.addDays(1)));
        QVERIFY(next.open(QIODevice::ReadOnly));
        QCOMPARE(next.readAll(), QByteArray("a,b,c\n1,SN3,0\n"));
        // The comma, the carriage return and the line feed each become one space, hence two at the
        // end. This keeps typed text from adding a column or a row to the file.
        QCOMPARE(FactoryResultLog::field(QStringLiteral("张,三\r\n")), QStringLiteral("张 三  "));

        // A folder that cannot be made: told, not pretended.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        // Opening for writing creates an empty plain file. A folder "file/sub" cannot be made
        // below it, which forces append to fail.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        FactoryResultLog bad(dir.filePath(QStringLiteral("file/sub")), QStringLiteral("x_"), QStringLiteral("h"));
        QVERIFY(!bad.append(QStringLiteral("1"), day, &error));
        // A failure is reported twice: by the false return and by a text for the caller to show.
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(TestFactoryRules)
#include "tst_factoryrules.moc"
