// The chambers' frames byte for byte, CRC included, and how their replies are
// taken: whole, short, late-joined, corrupt or from another request.
#include "ChamberRtuProtocol.h"
#include "ChamberTcpProtocol.h"
#include "ModbusCrc16.h"
#include "ModbusRtuFrame.h"

#include <QtTest>

namespace {
// Pins the exact bytes that the serial and network chamber protocols send, and which replies their
// parsers accept. Expected frames are written as hex text, and each data-driven slot runs once for
// every row that its partner ending in _data adds. Serial request builders return a frame without
// CRC, so the tests add one before comparing, while network frames are compared as built. The last
// slots check the length and exception helpers that tell a receiver how many bytes to expect.
// Nothing is opened or sent, and the slots share no state, so they can run in any order.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The request as it goes over the line: the six bytes, CRC low, CRC high.
QByteArray onLine(const ChamberRtuProtocol::Request &r)
{
    QByteArray f(reinterpret_cast<const char *>(r.data()), int(r.size()));
    // Taken before the append below, since the CRC covers the six request bytes and not itself.
    // For 01 03 00 00 00 01 it is 0x0A84, which goes out as 84 0A.
    const uint16_t crc = modbusCrc16(f.constData(), f.size());
    f.append(char(crc & 0xFF));
    f.append(char(crc >> 8));
    return f;
}

QByteArray bytesOf(const ChamberTcpProtocol::Frame &f)
{
    return QByteArray(reinterpret_cast<const char *>(f.data()), int(f.size()));
}

// The pointer is borrowed from the array and holds only while that array lives unchanged. Passing
// a temporary straight into a call works, because the temporary lasts until the full expression
// ends.
const uint8_t *u8(const QByteArray &b)
{
    return reinterpret_cast<const uint8_t *>(b.constData());
}
} // namespace

class TestChamberProtocol : public QObject
{
    Q_OBJECT
private slots:
    void crcOfTheStandardExample()
    {
        const QByteArray f = hex("01 03 00 00 00 01");
        QCOMPARE(modbusCrc16(f.constData(), f.size()), uint16_t(0x0A84));
        QCOMPARE(onLine({0x01, 0x03, 0x00, 0x00, 0x00, 0x01}), hex("01 03 00 00 00 01 84 0A"));
    }

    void serialFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        using namespace ChamberRtuProtocol;
        QTest::newRow("read current temperature") << onLine(readCurrentTemp()) << hex("01 03 02 18 00 01 05 B5");
        QTest::newRow("read target (poll)") << onLine(readTargetTemp()) << hex("01 03 00 10 00 01 85 CF");
        QTest::newRow("read slope") << onLine(readSlope()) << hex("01 03 07 52 00 01 24 AF");
        QTest::newRow("coil write (poll)") << onLine(pollCoilWrite()) << hex("01 05 04 B3 00 00 3D 1D");
        QTest::newRow("read set-point") << onLine(readSetpoint()) << hex("01 03 07 4E 00 01 E5 69");
        // Targets travel in tenths of a degree as a signed 16-bit value, high byte first: -40
        // becomes -400, which is FE 70, and 85 becomes 850, which is 03 52.
        QTest::newRow("set target -40") << onLine(setTargetTemp(-40)) << hex("01 06 07 4E FE 70 A9 2D");
        QTest::newRow("set target 85") << onLine(setTargetTemp(85)) << hex("01 06 07 4E 03 52 69 A4");
        QTest::newRow("set target 25") << onLine(setTargetTemp(25)) << hex("01 06 07 4E 00 FA 68 EA");
        // value × 10 held to the register, not wrapped to the other sign
        QTest::newRow("set target 4000 held") << onLine(setTargetTemp(4000)) << hex("01 06 07 4E 7F FF 88 D9");
        // -4000 × 10 is -40000. Cut to 16 bits it would read as +25536, so the builder stops at
        // -32768, which is 80 00.
        QTest::newRow("set target -4000 held") << onLine(setTargetTemp(-4000)) << hex("01 06 07 4E 80 00 89 69");
        // The serial slope is written in hundredths: 255 becomes 25500, which is 63 9C, and 1
        // becomes 100, which is 00 64. The network chamber takes the slope unscaled, so the two
        // builders are not interchangeable.
        QTest::newRow("set slope 255") << onLine(setSlope(255)) << hex("01 06 07 52 63 9C 01 F6");
        QTest::newRow("set slope 1") << onLine(setSlope(1)) << hex("01 06 07 52 00 64 28 84");
        QTest::newRow("start") << onLine(startStop(1)) << hex("01 05 04 B0 FF 00 8C ED");
        QTest::newRow("stop") << onLine(startStop(0)) << hex("01 05 04 B0 00 00 CD 1D");
        QTest::newRow("any other value stops") << onLine(startStop(7)) << hex("01 05 04 B0 00 00 CD 1D");
    }
    void serialFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }

    // A serial read reply of one register is seven bytes: slave, function, byte count, two data
    // bytes and the CRC. The parser hands back the raw register, so the expected values are still
    // in tenths.
    void serialReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("value");
        QTest::newRow("-40.0") << hex("01 03 02 FE 70 F9 C0") << true << -400;
        QTest::newRow("25.0") << hex("01 03 02 00 FA 38 07") << true << 250;
        QTest::newRow("bytes after the reply are not looked at") << hex("01 03 02 00 FA 38 07 01 03") << true << 250;
        QTest::newRow("short") << hex("01 03 02 00 FA 38") << false << 0;
        QTest::newRow("empty") << QByteArray() << false << 0;
        QTest::newRow("bad CRC") << hex("01 03 02 00 FA 38 08") << false << 0;
        // The CRC bytes belong to a value of 00 FA, so one changed bit in the data is enough to
        // have the reply refused.
        QTest::newRow("corrupt value") << hex("01 03 02 00 FB 38 07") << false << 0;
        QTest::newRow("other slave") << hex("02 03 02 00 FA 38 07") << false << 0;
        // An intact eight-byte frame, so neither its length nor its CRC tells it from a read
        // reply.
        QTest::newRow("echo of a write") << hex("01 06 07 4E 00 FA 68 EA") << false << 0;
        QTest::newRow("exception") << hex("01 83 02 C0 F1") << false << 0;
        // Seven bytes, the right length, but starting in the middle of a reply. The parser expects
        // the frame at the first byte and does not search for a later start.
        QTest::newRow("tail of one reply and head of the next") << hex("FA 38 07 01 03 02 00") << false << 0;
    }
    void serialReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, taken);
        QFETCH(int, value);
        int16_t v = 0;
        QCOMPARE(ChamberRtuProtocol::parseReply(u8(reply), size_t(reply.size()), &v), taken);
        // Refused rows carry 0 only to fill the column. What the parser leaves in the output on
        // refusal is not checked.
        if (taken)
            QCOMPARE(int(v), value);
    }

    // Each frame opens with transaction 0, protocol 0 and a length that counts from the unit byte
    // on: 6 for a read, 9 for a one-register write with its byte count and two data bytes. No CRC
    // follows.
    void networkFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        using namespace ChamberTcpProtocol;
        QTest::newRow("read current") << bytesOf(readRegister(kCurrentTempRegister))
                                      << hex("00 00 00 00 00 06 01 03 00 00 00 01");
        QTest::newRow("read target") << bytesOf(readRegister(kTargetTempRegister))
                                     << hex("00 00 00 00 00 06 01 03 00 33 00 01");
        QTest::newRow("read slope") << bytesOf(readRegister(kSlopeRegister))
                                    << hex("00 00 00 00 00 06 01 03 00 37 00 01");
        QTest::newRow("start") << bytesOf(startStop(1)) << hex("00 00 00 00 00 09 01 10 00 2F 00 01 02 00 01");
        QTest::newRow("stop") << bytesOf(startStop(0)) << hex("00 00 00 00 00 09 01 10 00 2F 00 01 02 00 00");
        QTest::newRow("set target -40") << bytesOf(setTargetTemp(-40))
                                        << hex("00 00 00 00 00 09 01 10 00 2B 00 01 02 FE 70");
        QTest::newRow("set target 85") << bytesOf(setTargetTemp(85))
                                       << hex("00 00 00 00 00 09 01 10 00 2B 00 01 02 03 52");
        QTest::newRow("set target 5000 held") << bytesOf(setTargetTemp(5000))
                                              << hex("00 00 00 00 00 09 01 10 00 2B 00 01 02 7F FF");
        QTest::newRow("set slope 10") << bytesOf(setSlope(10)) << hex("00 00 00 00 00 09 01 10 00 37 00 01 02 00 0A");
        QTest::newRow("set slope 255") << bytesOf(setSlope(255))
                                       << hex("00 00 00 00 00 09 01 10 00 37 00 01 02 00 FF");
        // The two coil frames go to unit 0 with function 0F, while the register frames go to unit
        // 1.
        QTest::newRow("first coil frame") << bytesOf(firstCoilFrame())
                                          << hex("00 00 00 00 00 09 00 0F 00 70 00 01 02 01 01");
        QTest::newRow("second coil frame") << bytesOf(secondCoilFrame())
                                           << hex("00 00 00 00 00 09 00 0F 00 7A 00 01 02 01 01");
    }
    void networkFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }

    // A read reply does not name its register, so the meaning of the value has to come from the
    // register that was asked for. 0x2B is where the set-point is written, not one of the polled
    // registers, and gives NoReply.
    void readKinds()
    {
        using namespace ChamberTcpProtocol;
        QCOMPARE(kindOfRead(0x00), CurrentTemp);
        QCOMPARE(kindOfRead(0x37), Slope);
        QCOMPARE(kindOfRead(0x33), TargetTemp);
        QCOMPARE(kindOfRead(0x2B), NoReply);
    }

    void networkReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<float>("value");
        using namespace ChamberTcpProtocol;
        // FF 9C is -100 in tenths, so valueOf gives -10.0. The length of 5 covers unit, function,
        // byte count and two data bytes.
        const QByteArray minus10 = hex("00 00 00 00 00 05 01 03 02 FF 9C");
        QTest::newRow("-10.0") << minus10 << int(CurrentTemp) << true << -10.0f;
        QTest::newRow("target 85.0") << hex("00 00 00 00 00 05 01 03 02 03 52") << int(TargetTemp) << true << 85.0f;
        // the slope reads back in the whole °C/min it is written in
        QTest::newRow("slope 10") << hex("00 00 00 00 00 05 01 03 02 00 0A") << int(Slope) << true << 10.0f;
        // Ten of the eleven bytes, so the low byte of the value is missing.
        QTest::newRow("short") << minus10.left(10) << int(CurrentTemp) << false << 0.0f;
        QTest::newRow("transaction not 0") << hex("00 01 00 00 00 05 01 03 02 FF 9C") << int(CurrentTemp) << false
                                           << 0.0f;
        QTest::newRow("length not 5") << hex("00 00 00 00 00 06 01 03 02 FF 9C") << int(CurrentTemp) << false << 0.0f;
        QTest::newRow("other unit") << hex("00 00 00 00 00 05 02 03 02 FF 9C") << int(CurrentTemp) << false << 0.0f;
        QTest::newRow("write reply") << hex("00 00 00 00 00 06 01 10 00 2B 00 01") << int(CurrentTemp) << false
                                     << 0.0f;
        QTest::newRow("exception") << hex("00 00 00 00 00 03 01 83 02") << int(CurrentTemp) << false << 0.0f;
    }
    void networkReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, kind);
        QFETCH(bool, taken);
        QFETCH(float, value);
        int16_t raw = 0;
        QCOMPARE(ChamberTcpProtocol::parseReadReply(u8(reply), size_t(reply.size()), &raw), taken);
        if (taken)
            QCOMPARE(ChamberTcpProtocol::valueOf(ChamberTcpProtocol::ReplyKind(kind), raw), value);
    }

    // The length field ends at the sixth byte, so five bytes give 0, meaning not known yet. From
    // six on the result is 6 plus the field: 6 + 5 = 11 for the read reply, 6 + 6 = 12 for the
    // write reply.
    void networkFrameLength()
    {
        const QByteArray reply = hex("00 00 00 00 00 05 01 03 02 FF 9C");
        QCOMPARE(ChamberTcpProtocol::frameLength(u8(reply), 5), size_t(0));
        QCOMPARE(ChamberTcpProtocol::frameLength(u8(reply), 6), size_t(11));
        const QByteArray write = hex("00 00 00 00 00 06 01 10 00 2B 00 01");
        QCOMPARE(ChamberTcpProtocol::frameLength(u8(write), size_t(write.size())), size_t(12));
    }

    // Requests are given without CRC, but the result counts the reply's CRC. A read reply takes 5
    // bytes plus 2 per register, so 7 and 9 here, and the write replies take 8 however much was
    // written. 0 means the length can't be told.
    void rtuReplyLengths_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("length");
        QTest::newRow("read 1 register") << hex("01 03 02 18 00 01") << 7;
        QTest::newRow("read 2 registers") << hex("11 03 00 00 00 02") << 9;
        QTest::newRow("write coil") << hex("01 05 04 B0 FF 00") << 8;
        QTest::newRow("write register") << hex("01 06 07 4E 00 FA") << 8;
        QTest::newRow("write registers") << hex("11 10 00 03 00 03 06 C6 30 00 00 00 01") << 8;
        QTest::newRow("unknown function") << hex("01 2B 0E 01 00") << 0;
        QTest::newRow("too short") << hex("01") << 0;
    }
    void rtuReplyLengths()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, length);
        QCOMPARE(int(ModbusRtuFrame::replyLength(u8(request), size_t(request.size()))), length);
    }

    // An exception answers with the request's function plus 0x80, here 83 for 03, in five bytes. A
    // wrong last CRC byte or a missing one must keep it from counting as an exception.
    void exceptionReplies()
    {
        const QByteArray request = hex("01 03 02 18 00 01");
        QVERIFY(ModbusRtuFrame::isExceptionReply(u8(request), u8(hex("01 83 02 C0 F1")), 5));
        QVERIFY(!ModbusRtuFrame::isExceptionReply(u8(request), u8(hex("01 83 02 C0 F2")), 5));
        QVERIFY(!ModbusRtuFrame::isExceptionReply(u8(request), u8(hex("01 83 02 C0")), 4));
    }
};

QTEST_APPLESS_MAIN(TestChamberProtocol)
#include "tst_chamber_protocol.moc"
