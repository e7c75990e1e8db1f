// The DC supply's frames byte for byte, CRC included, the poll reply taken or
// refused, and the conversions of the model's full scales.
#include "DcControlCodes.h"
#include "DcConfirmSet.h"
#include "DcPowerProtocol.h"
#include "ModbusCrc16.h"
#include "StationSettings.h"

#include <QtTest>

namespace {
// Spaces in the text are for reading and are taken out first, so "C6 9B" gives the two bytes 0xC6
// and 0x9B.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The CRC is taken over the frame before anything is appended, then added low byte first as Modbus
// RTU requires. For the poll it is 0x9BC6, so the line carries C6 and then 9B.
QByteArray onLine(const uint8_t *bytes, size_t count)
{
    QByteArray f(reinterpret_cast<const char *>(bytes), int(count));
    const uint16_t crc = modbusCrc16(f.constData(), f.size());
    f.append(char(crc & 0xFF));
    f.append(char(crc >> 8));
    return f;
}

// Borrows the array's own buffer: the pointer is valid while b lives and is not changed.
const uint8_t *u8(const QByteArray &b)
{
    return reinterpret_cast<const uint8_t *>(b.constData());
}

// Set-points scale against 31 and measurements against 34, so one raw word has two meanings:
// 0xFFFF is 31 V when set and 34 V when read back.
const DcFullScale k3030{31.0f, 31.0f, 34.0f, 34.0f};
} // namespace

// Works on byte arrays and plain values, with no port, thread or event loop. Request builders are
// checked by adding the CRC with onLine() and comparing hex text, so a mismatch shows the bytes.
class TestDcPowerProtocol : public QObject
{
    Q_OBJECT
private slots:
    void pollFrame()
    {
        // pollRequest() gives the frame without its CRC. It asks slave 0x11, with function 03, for
        // two registers from register 0.
        const auto poll = DcPowerProtocol::pollRequest();
        QCOMPARE(onLine(poll.data(), poll.size()).toHex(' '), hex("11 03 00 00 00 02 C6 9B").toHex(' '));
    }

    void setpointFrames_data()
    {
        // After slave, function 0x10, start 3, count 3 and byte count 6 come the voltage, current
        // and output words. The two rows differ in the last data byte, and so in the CRC.
        QTest::addColumn<float>("voltage");
        QTest::addColumn<float>("current");
        QTest::addColumn<int>("output");
        QTest::addColumn<QByteArray>("expected");
        // 24 V is 24 × 65535 / 31 = 50736 (0xC630), the fraction cut off.
        QTest::newRow("24 V on") << 24.0f << 0.0f << 1 << hex("11 10 00 03 00 03 06 C6 30 00 00 00 01 B8 BD");
        QTest::newRow("24 V off") << 24.0f << 0.0f << 0 << hex("11 10 00 03 00 03 06 C6 30 00 00 00 00 79 7D");
    }
    void setpointFrames()
    {
        QFETCH(float, voltage);
        QFETCH(float, current);
        QFETCH(int, output);
        QFETCH(QByteArray, expected);
        // Seven header bytes and three 16-bit words make 13; the CRC is not part of the buffer.
        uint8_t frame[13];
        buildDcSetpointFrame(voltage, current, k3030, frame);
        // The output byte is set after the build, which overwrites whatever the builder left
        // there. The CRC must therefore be computed last, as onLine() does.
        frame[DcPowerProtocol::kOutputByte] = uint8_t(output);
        QCOMPARE(onLine(frame, sizeof frame).toHex(' '), expected.toHex(' '));
    }

    void pollReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("voltage");
        QTest::addColumn<QString>("current");
        QTest::newRow("full scale") << hex("11 03 04 FF FF 00 00 EB D6") << true << "34.0000" << "0.0000";
        // 0x8000 is 32768, and 32768 × 34 / 65535 = 17.00026, which rounds to 17.0003 rather than
        // an even 17.
        QTest::newRow("half scale") << hex("11 03 04 80 00 00 00 C2 32") << true << "17.0003" << "0.0000";
        // A complete reply is taken from the front of the buffer; a further byte does not spoil
        // it.
        QTest::newRow("bytes after it") << hex("11 03 04 FF FF 00 00 EB D6 11") << true << "34.0000" << "0.0000";
        // the CRC sits in bytes 7 and 8: fewer than 9 bytes are refused
        QTest::newRow("8 bytes") << hex("11 03 04 FF FF 00 00 EB") << false << "" << "";
        QTest::newRow("7 bytes") << hex("11 03 04 FF FF 00 00") << false << "" << "";
        QTest::newRow("empty") << QByteArray() << false << "" << "";
        QTest::newRow("bad CRC") << hex("11 03 04 FF FF 00 00 EB D7") << false << "" << "";
        // The value's last byte is changed and the CRC kept, so the checksum no longer matches the
        // data.
        QTest::newRow("corrupt value") << hex("11 03 04 FF FE 00 00 EB D6") << false << "" << "";
        QTest::newRow("other slave") << hex("12 03 04 FF FF 00 00 EB D6") << false << "" << "";
        // The answer to a function 0x10 write has slave, function, start, count and CRC: 8 bytes,
        // under the nine a poll reply needs. It must not be read as a measurement.
        QTest::newRow("echo of the set-point write") << hex("11 10 00 03 00 03 72 98") << false << "" << "";
    }
    void pollReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, taken);
        QFETCH(QString, voltage);
        QFETCH(QString, current);
        DcPowerProtocol::Measured m;
        QCOMPARE(DcPowerProtocol::parsePollReply(u8(reply), size_t(reply.size()), &m), taken);
        // After a refusal m is not looked at, so the empty texts of those rows are placeholders.
        if (!taken)
            return;
        QCOMPARE(QString::number(double(DcPowerProtocol::measuredValue(m.voltageRaw, k3030.measuredVoltage)), 'f', 4),
                 voltage);
        QCOMPARE(QString::number(double(DcPowerProtocol::measuredValue(m.currentRaw, k3030.measuredCurrent)), 'f', 4),
                 current);
    }

    // A full scale of zero or below yields 0, not a product: 0xFFFF against -1 would otherwise
    // come out as -1.
    void noFullScaleGivesZero()
    {
        QCOMPARE(DcPowerProtocol::measuredValue(0xFFFF, 0.0f), 0.0f);
        QCOMPARE(DcPowerProtocol::measuredValue(0xFFFF, -1.0f), 0.0f);
    }

    void codes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("101") << 101 << true << "开启电源命令";
        QTest::newRow("102") << 102 << true << "关闭电源命令";
        // An empty first line does not mean an unknown code: 103 and 65530 are known and have
        // none.
        QTest::newRow("103") << 103 << true << "";
        QTest::newRow("104") << 104 << true << "温度复测准备命令";
        QTest::newRow("56001") << 56001 << true << "开始温度校准命令";
        QTest::newRow("56003") << 56003 << true << "结束温度校准命令";
        QTest::newRow("58001") << 58001 << true << "开始温度复测命令";
        QTest::newRow("58003") << 58003 << true << "结束温度复测命令";
        QTest::newRow("65530") << 65530 << true << "";
        // 56000 is the board command that the worker sends for code 103, not a control code
        // itself.
        QTest::newRow("56000 is no code") << 56000 << false << "";
    }
    void codes()
    {
        QFETCH(int, code);
        QFETCH(bool, known);
        QFETCH(QString, firstLine);
        QCOMPARE(dcControlCodes::isKnown(uint16_t(code)), known);
        QCOMPARE(QString::fromUtf8(dcControlCodes::firstDebugLine(uint16_t(code))), firstLine);
    }

    // A row is one board and a bit one IMU, bit 0 being IMU 0. Shielding IMUs 2 and 15 clears
    // 0x0004 and 0x8000 from 0xFFFF, which leaves 0x7FFB. A board that is not alive has an empty
    // row, whatever its shielding.
    void confirmSetLeavesOutShieldedAndSilentBoards()
    {
        std::array<bool, 16> alive{};
        alive[0] = alive[3] = true;
        std::array<std::array<bool, 16>, 16> shielded{};
        shielded[0][2] = shielded[0][15] = true;
        shielded[5][0] = true; // a board not alive stays out anyway
        const DcConfirmSet s = DcConfirmSet::of(alive, shielded);
        QCOMPARE(s.rows[0], uint16_t(0x7FFB));
        QCOMPARE(s.rows[3], uint16_t(0xFFFF));
        QCOMPARE(s.rows[1], uint16_t(0));
        QCOMPARE(s.rows[5], uint16_t(0));
        QVERIFY(s.waitsFor(0, 0));
        QVERIFY(!s.waitsFor(0, 2));
        QVERIFY(DcConfirmSet::everyImu().waitsFor(15, 15));
    }
};

QTEST_APPLESS_MAIN(TestDcPowerProtocol)
#include "tst_dcpower_protocol.moc"
