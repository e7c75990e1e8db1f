// The MES report without a window: the three bodies for a small fixture of
// boards, and the post against a real HTTP server on 127.0.0.1 that answers
// ok, a refusal, junk, an error or never.
#include "MesBodies.h"
#include "MesClient.h"
#include "SimHttpServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
// The 32 serial bytes count up from idByte and wrap at 256: for 0xF0 they run F0 to FF, then 00 to
// 0F. Start bytes that differ keep the fixture's boards apart by serial number.
ImuStatusRecord imu(uint8_t idByte, int32_t flag)
{
    ImuStatusRecord r{};
    r.time_ms = 100;
    r.calib_flag = flag;
    for (int k = 0; k < 32; ++k)
        r.sn[k] = uint8_t(idByte + k);
    return r;
}

// Repeats the byte arithmetic of imu(), wrap included, so the two must change together. Two
// zero-padded lower-case hex digits per byte give 64 characters; 0x01 becomes "01", not "1".
QString idText(uint8_t idByte)
{
    QString s;
    for (int k = 0; k < 32; ++k)
        s += QStringLiteral("%1").arg(uint8_t(idByte + k), 2, 16, QLatin1Char('0'));
    return s;
}

// Board 1 linked: IMU 1 OK (the kind's flag), IMU 2 NG (flag - 1 as unsigned
// -1 for the turntable kinds), IMUs 3 to 16 shielded. Board 2 not linked.
// Board 3 linked and all shielded. Board 4 linked: IMU 16 NG, the rest shielded.
MesBoards fixture(int32_t goodFlag)
{
    MesBoards boards{};
    boards[0].linked = true;
    boards[0].imus[0] = imu(0xA0, goodFlag);
    boards[0].imus[1] = imu(0x10, -1);
    for (int i = 2; i < 16; ++i)
        boards[0].shielded[size_t(i)] = true;
    // A good record sits on the unlinked board, so only the missing link can keep it out of the
    // report. The expected arrays have no item for serial 0x01.
    boards[1].imus[0] = imu(0x01, goodFlag);
    boards[2].linked = true;
    boards[2].shielded.fill(true);
    boards[3].linked = true;
    boards[3].shielded.fill(true);
    boards[3].shielded[15] = false;
    // 130 is one above the temperature flag 129 and still counts as NG, so a larger flag does not
    // pass; the flag has to match.
    boards[3].imus[15] = imu(0xF0, 130);
    return boards;
}

// common() spells out the operator, equipment and times again as literals, and the tests do the
// same with the work order number. A changed text here needs the same change there.
MesWorkOrder order()
{
    MesWorkOrder o;
    o.entered = true;
    o.number = QStringLiteral("WO2305120001");
    o.operatorId = QStringLiteral("张三");
    o.equipment = QStringLiteral("温箱");
    o.startTime = QStringLiteral("2026_1231 08:00:00");
    o.endTime = QStringLiteral("2026_1231 18:45:00");
    return o;
}

// The keys every kind of report has in each item; the tests add the keys of their own kind. JSON
// keys are case-sensitive, so the capital in "Equipment" matters.
QJsonObject common(uint8_t id, const QString &result)
{
    return QJsonObject{{"cpuid", idText(id)},
                       {"startTime", "2026_1231 08:00:00"},
                       {"endTime", "2026_1231 18:45:00"},
                       {"operatorId", QStringLiteral("张三")},
                       {"Equipment", QStringLiteral("温箱")},
                       {"result", result}};
}
} // namespace

class TestMes : public QObject
{
    Q_OBJECT
private slots:
    void fullTemperatureBody()
    {
        // Filled by position: highest temperature, lowest temperature, slope, cycle count. The
        // four texts all differ, so two swapped fields would show up in the comparison.
        const MesChamberTexts chamber{QStringLiteral("85"), QStringLiteral("-40"), QStringLiteral("1"),
                                      QStringLiteral("2")};
        QStringList debug;
        const QByteArray body = MesReport::body(MesReport::FullTemperature, order(), chamber, fixture(129), &debug);
        // The body has to be compact JSON. The search for a colon and a space works because no
        // fixture text contains that pair; the times have colons followed by digits.
        QVERIFY(!body.contains('\n'));
        QVERIFY(!body.contains(": "));
        // An empty place means OK, anything else NG, so the result and baseplateIndex of an
        // expected item cannot disagree.
        const auto item = [&](uint8_t id, const QString &actual, const QString &where) {
            QJsonObject o = common(id, where.isEmpty() ? "OK" : "NG");
            o.insert("maxTemperature", "85");
            o.insert("mintemperature", "-40");
            o.insert("slope", "1");
            o.insert("cycleindex", "2");
            o.insert("standard", "129");
            o.insert("calibValue", actual);
            o.insert("baseplateIndex", where);
            return o;
        };
        // Object comparison ignores the order of keys, but the array is ordered: items come by
        // board, then by IMU. The flag -1 is reported as unsigned 32-bit, 2^32 - 1 = 4294967295.
        const QJsonObject expected{
            {"WONO", "WO2305120001"},
            {"details", QJsonArray{item(0xA0, "129", ""), item(0x10, "4294967295", QStringLiteral("底板1的IMU2")),
                                   item(0xF0, "130", QStringLiteral("底板4的IMU16"))}}};
        QCOMPARE(QJsonDocument::fromJson(body).object(), expected);
        QVERIFY(debug.contains(QStringLiteral("底板2的串口未打开")));
        QVERIFY(debug.contains(QStringLiteral("底板1的IMU3被屏蔽，不上传IMU的数据")));
        QVERIFY(debug.contains(QStringLiteral("底板1的IMU2的实际值为4294967295")));
        QVERIFY(debug.contains(QStringLiteral("底板1的IMU1的SN为") + idText(0xA0)));
        // The closing line gives the number of items reported, here two from board 1 and one from
        // board 4.
        QCOMPARE(debug.last(), QStringLiteral("subArray.size 3"));
    }

    void turntableAndAllanBodies_data()
    {
        // The flag of a row serves as the good IMU's flag and as the expected one, but body() is
        // given only the kind. The row passes only if body() uses the same flag for that kind.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("flag");
        QTest::newRow("turntable 3999") << int(MesReport::Turntable) << 3999;
        QTest::newRow("Allan rest 8095") << int(MesReport::AlanRest) << 8095;
    }
    void turntableAndAllanBodies()
    {
        QFETCH(int, kind);
        QFETCH(int, flag);
        const QByteArray body = MesReport::body(uint8_t(kind), order(), {}, fixture(flag));
        const auto item = [&](uint8_t id, const QString &actual, bool ok) {
            QJsonObject o = common(id, ok ? "OK" : "NG");
            o.insert("expCalibrationFlagBit", QString::number(flag));
            o.insert("actCalibrationFlagBit", actual);
            return o;
        };
        // Equality also rules out extra keys, so these kinds must not carry the temperature keys
        // of the chamber.
        const QJsonObject expected{{"WONO", "WO2305120001"},
                                   {"details", QJsonArray{item(0xA0, QString::number(flag), true),
                                                          item(0x10, "4294967295", false), item(0xF0, "130", false)}}};
        QCOMPARE(QJsonDocument::fromJson(body).object(), expected);
    }

    void emptyAndUnknown()
    {
        // Four boards are unlinked and the fifth is linked with every IMU shielded, so both
        // reasons for skipping an IMU meet in one report without items.
        MesBoards none{};
        none[4].linked = true;
        none[4].shielded.fill(true);
        const QByteArray body = MesReport::body(MesReport::Turntable, order(), {}, none);
        QCOMPARE(QJsonDocument::fromJson(body).object().value("details").toArray().size(), 0);
        // Kind 3 is one past the last known kind: body and path both come back empty.
        QVERIFY(MesReport::body(3, order(), {}, none).isEmpty());
        QCOMPARE(MesReport::path(0), QStringLiteral("/api/VKAPI/FullTemperature"));
        QCOMPARE(MesReport::path(1), QStringLiteral("/api/VKAPI/Turntable"));
        QCOMPARE(MesReport::path(2), QStringLiteral("/api/VKAPI/AlanRest"));
        QVERIFY(MesReport::path(3).isEmpty());
    }

    // Only a refusal carries a code; the other outcomes leave it at 0.
    void post_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("code");
        QTest::newRow("ok") << int(SimHttpServer::Answer::Ok) << int(MesClient::Outcome::Accepted) << 0;
        QTest::newRow("refused") << int(SimHttpServer::Answer::Refuse) << int(MesClient::Outcome::Refused) << 3;
        QTest::newRow("junk") << int(SimHttpServer::Answer::Junk) << int(MesClient::Outcome::Unreadable) << 0;
        QTest::newRow("error") << int(SimHttpServer::Answer::Error) << int(MesClient::Outcome::NetworkError) << 0;
        QTest::newRow("never") << int(SimHttpServer::Answer::Never) << int(MesClient::Outcome::TimedOut) << 0;
    }
    void post()
    {
        QFETCH(int, answer);
        QFETCH(int, outcome);
        QFETCH(int, code);
        SimHttpServer server;
        QVERIFY(server.listen());
        server.setAnswer(SimHttpServer::Answer(answer));
        const QByteArray body = MesReport::body(MesReport::Turntable, order(), {}, fixture(3999));
        QStringList debug;
        QElapsedTimer clock;
        clock.start();
        const MesClient::Outcome o = MesClient::post(
            MesClient::url(QStringLiteral("127.0.0.1"), server.port(), MesReport::path(MesReport::Turntable)), body,
            1500, &debug);
        QCOMPARE(int(o.kind), outcome);
        QCOMPARE(o.code, code);
        // Well below the 30000 ms default, so a post that ignored the 1500 ms passed in would fail
        // the "never" row.
        QVERIFY(clock.elapsed() < 20000);
        // Exactly one request in every row: a post is not repeated after an error or a timeout.
        QCOMPARE(server.requests().size(), 1);
        const SimHttpServer::Request &r = server.requests().first();
        QCOMPARE(r.method, QStringLiteral("POST"));
        QCOMPARE(r.path, QStringLiteral("/api/VKAPI/Turntable"));
        QCOMPARE(r.headers.value("content-type"), QStringLiteral("text/json; charset=utf-8"));
        QCOMPARE(r.body, body);
        // The reply line comes first in the debug texts even when no answer arrived.
        QVERIFY(debug.first().startsWith(QStringLiteral("收到回复数据：")));
        // The wait must really last; 100 ms are allowed for a timer that fires a little early.
        if (o.kind == MesClient::Outcome::TimedOut)
            QVERIFY(clock.elapsed() >= 1400);
        if (o.kind == MesClient::Outcome::Refused)
            QCOMPARE(o.msg, QStringLiteral("work order unknown"));
        if (o.kind == MesClient::Outcome::Unreadable)
            QVERIFY(debug.last().startsWith(QStringLiteral("parse replyData error, the error code is:")));
        QVERIFY(!MesClient::describe(o).isEmpty());
    }

    // Nothing listens: the refused connection ends the wait at once.
    void nobodyListens()
    {
        // The port comes from a server that has listened and is destroyed at the end of the block,
        // so the number is a real one that is closed again.
        quint16 port = 0;
        {
            SimHttpServer gone;
            QVERIFY(gone.listen());
            port = gone.port();
        }
        const MesClient::Outcome o =
            MesClient::post(MesClient::url(QStringLiteral("127.0.0.1"), port, QStringLiteral("/x")), "{}", 10000);
        // NetworkError rather than TimedOut shows that the refusal, not the 10000 ms limit, ended
        // the wait.
        QCOMPARE(int(o.kind), int(MesClient::Outcome::NetworkError));
        QCOMPARE(MesClient::kDefaultTimeoutMs, 30000);
    }
};

// The .moc include has to follow, because a Q_OBJECT class defined in a .cpp gets its meta-object
// code from there.
QTEST_MAIN(TestMes)
#include "tst_mes.moc"
