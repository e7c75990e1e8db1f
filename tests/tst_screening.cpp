// The screening page's plain pieces: the record reader over the block the
// link fills from message 47802, the judgement limits at their edges, the
// uniformity rule, the run's timeline and marks, and the CSV log.
#include "LinkState.h"
#include "ScreeningCsvLog.h"
#include "ScreeningJudge.h"
#include "ScreeningRecord.h"
#include "ScreeningRun.h"
#include "SimBytes.h"
#include "SimModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// The block exactly as the link fills it: payload bytes 8 to 1991.
ScreeningBlock blockOf(const QByteArray &payload)
{
    // The copy starts 8 bytes into the payload and takes the whole block without a length check,
    // so the payload must hold at least 8 + 1984 bytes. The simulated one holds 14 + 16 * 124 =
    // 1998.
    ScreeningBlock b{};
    std::memcpy(b.bytes, payload.constData() + 8, sizeof b.bytes);
    return b;
}

QVector<QByteArray> defaultRecords()
{
    QVector<QByteArray> r;
    for (int m = 0; m < 16; ++m)
        r << SimModule::defaultScreeningRecord(m);
    return r;
}

// Packs the sixteen raw records into a payload, cuts the block out of it and reads that back, so
// tests built on this go through the real offsets. Every module gets the same first word; the
// default is not 0 because a refresh whose first words are all 0 is refused.
ScreeningJudge::Records recordsOf(const QVector<QByteArray> &raw, uint32_t firstWord = 1000)
{
    return ScreeningRecord::readAll(blockOf(SimModule::screeningPayload(raw, QVector<uint32_t>(16, firstWord))));
}

// Reads one record straight from its own bytes, without payload or block, for tests that need a
// single module and change its fields afterwards.
ScreeningRecord oneRecord(int module = 0)
{
    const QByteArray raw = SimModule::defaultScreeningRecord(module);
    return ScreeningRecord::fromBytes(reinterpret_cast<const uint8_t *>(raw.constData()));
}

// References the default simulated modules meet.
ScreeningReferences matching()
{
    // The versions are texts as an operator would type them, while the stream mode, clock and
    // bias2 limit can also be unset. The limit of 0.01f is the edge that the bias2 rows of the
    // limits test step around.
    ScreeningReferences refs;
    refs.softwareVer = QStringLiteral("20240101");
    refs.hardwareVer = QStringLiteral("3");
    refs.boardVer = QStringLiteral("B001");
    refs.streamMode = 1;
    refs.sysClk = 168000000;
    refs.bias2Limit = 0.01f;
    return refs;
}

// Writes one field chosen by the name in a test row. The value travels as a double and is narrowed
// here; a float widened to double and narrowed again is unchanged, so edges one float step apart
// stay apart. state100 is element 1 of state99, whose element 0 sits at record byte 99.
void setField(ScreeningRecord &r, const QString &field, double v)
{
    if (field == QLatin1String("acc_norm")) r.accNorm = float(v);
    else if (field == QLatin1String("state82")) r.state82 = uint8_t(v);
    else if (field == QLatin1String("state100")) r.state99[1] = uint8_t(v);
    else if (field == QLatin1String("bias1_x")) r.bias1[0] = float(v);
    else if (field == QLatin1String("bias1_z")) r.bias1[2] = float(v);
    else if (field == QLatin1String("bias2_y")) r.bias2[1] = float(v);
    else if (field == QLatin1String("imu_fCode")) r.imuFCode = uint8_t(v);
    else if (field == QLatin1String("config_fCode")) r.configFCode = uint8_t(v);
    else if (field == QLatin1String("sys_clk")) r.sysClk = uint32_t(v);
    else if (field == QLatin1String("stream_mode")) r.streamMode = uint8_t(v);
    else if (field == QLatin1String("software_ver")) r.softwareVer = uint32_t(v);
    else if (field == QLatin1String("board_ver")) r.boardVer = uint32_t(v);
    else QFAIL(qPrintable(field));
}

} // namespace

class TestScreening : public QObject
{
    Q_OBJECT
private slots:
    void readerTakesFieldsAtTheirOffsets()
    {
        // Only record 4 is changed, with a different value for each field, so a reader that mixed
        // up two offsets or two modules would show it. Record 0 keeps its defaults for the board
        // text checked at the end.
        QVector<QByteArray> raw = defaultRecords();
        QByteArray &r = raw[4];
        put32(r, 4, 77);
        // The three SN words are shown as decimal numbers put one after another: 11, 22 and 33
        // become "112233".
        put32(r, 16, 11);
        put32(r, 20, 22);
        put32(r, 24, 33);
        r[28] = 6;
        r[31] = 9;
        put16(r, 32, 1234);
        put16(r, 34, 4321);
        r[37] = 5;
        r[40] = 7;
        putF(r, 42, 0.75f);
        // Each bias group is checked at its third float, which proves the start and the step
        // together: gyroBias begins at 46, so element 2 is at 46 + 2 * 4 = 54. In the same way 66,
        // 78 and 95 belong to groups that begin at 58, 70 and 87.
        putF(r, 54, -2.5f);
        putF(r, 66, 0.125f);
        putF(r, 78, -0.5f);
        r[82] = 4;
        put32(r, 83, 12000000);
        putF(r, 95, 3.5f);
        // Byte 102 is element 3 of state99, as 99 + 3 = 102; the next byte is already state103.
        r[102] = 2;
        r[103] = 8;
        const ScreeningJudge::Records all = recordsOf(raw, 4242);
        const ScreeningRecord &x = all[4];
        // The first word comes from the word list given to the payload, 4242 here, and not from
        // the bytes set in the raw record.
        QCOMPARE(x.firstWord, 4242u);
        QCOMPARE(x.softwareVer, 77u);
        QCOMPARE(x.snText(), QStringLiteral("112233"));
        QCOMPARE(int(x.gyroNum), 6);
        QCOMPARE(int(x.streamMode), 9);
        QCOMPARE(int(x.timeStableUs), 1234);
        QCOMPARE(int(x.timeConsumeUs), 4321);
        QCOMPARE(int(x.calibFlag), 5);
        QCOMPARE(int(x.calibParamFCode), 7);
        QCOMPARE(x.accNorm, 0.75f);
        QCOMPARE(x.gyroBias[2], -2.5f);
        QCOMPARE(x.bias1[2], 0.125f);
        QCOMPARE(x.bias2[2], -0.5f);
        QCOMPARE(int(x.state82), 4);
        QCOMPARE(x.sysClk, 12000000u);
        QCOMPARE(x.pGyroBias[2], 3.5f);
        QCOMPARE(int(x.state99[3]), 2);
        QCOMPARE(int(x.state103), 8);
        QCOMPARE(ScreeningJudge::cellText(all[0], ScreeningJudge::BoardVer), QStringLiteral("B001"));
    }

    void lastRecordIsReadWithinTheBlock()
    {
        // The last record's final six bytes lie beyond the 1984-byte block.
        QVector<QByteArray> raw = defaultRecords();
        // Record 15 starts at block byte 6 + 15 * 124 = 1866, which leaves 1984 - 1866 = 118 of
        // its 124 bytes inside. The six bytes after those get a filler that must not turn up in
        // any field.
        raw[15].replace(118, 6, QByteArray(6, char(0x5A)));
        const QByteArray payload = SimModule::screeningPayload(raw, QVector<uint32_t>(16, 9));
        QCOMPARE(payload.size(), 14 + 16 * 124);
        const ScreeningBlock block = blockOf(payload);
        const ScreeningRecord last = ScreeningRecord::read(block, 15);
        QCOMPARE(last.firstWord, 9u);
        QCOMPARE(last.snText(), QStringLiteral("20261231115"));
        QCOMPARE(last.sysClk, 168000000u);
        // state103 is the field nearest the cut that is checked here; at record byte 103 it is
        // still among the 118 bytes that can be read.
        QCOMPARE(int(last.state103), 0);
        // Outside the sixteen modules there is nothing to read.
        QCOMPARE(ScreeningRecord::read(block, 16).firstWord, 0u);
    }

    // A slot counts as empty only if its three SN words are all 0 or all 0xFFFFFFFF. One word that
    // breaks the pattern makes the module present, as the last two rows show.
    void absentModules_data()
    {
        QTest::addColumn<uint32_t>("w0");
        QTest::addColumn<uint32_t>("w1");
        QTest::addColumn<uint32_t>("w2");
        QTest::addColumn<bool>("present");
        QTest::newRow("zeros") << 0u << 0u << 0u << false;
        QTest::newRow("ones") << 0xFFFFFFFFu << 0xFFFFFFFFu << 0xFFFFFFFFu << false;
        QTest::newRow("one zero word") << 0u << 0u << 1u << true;
        QTest::newRow("two all-ones words") << 0xFFFFFFFFu << 0xFFFFFFFFu << 0u << true;
    }
    void absentModules()
    {
        QFETCH(uint32_t, w0);
        QFETCH(uint32_t, w1);
        QFETCH(uint32_t, w2);
        QFETCH(bool, present);
        // Only the SN words are set, and the other fields keep their defaults, so the answer can
        // differ between rows through the serial number alone.
        ScreeningRecord r;
        r.sn[0] = w0;
        r.sn[1] = w1;
        r.sn[2] = w2;
        QCOMPARE(r.isPresent(), present);
    }

    // (field, value, tick) against the limit of its row.
    void limits_data()
    {
        // Each row changes one field of a good record and names the table row that judges it. Most
        // edges come in pairs, the last value or tick that passes and the first that fails.
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("value");
        QTest::addColumn<uint32_t>("tick");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("fails");
        // The edges are the float values widened to double, not the decimals 1.1 and 0.9. 1.1f
        // lies slightly above 1.1, so a limit held as the double 1.1 would reject a module that is
        // exactly on the float limit.
        const double hi = double(1.1f), lo = double(0.9f);
        QTest::newRow("acc_norm 1.1 at 14") << "acc_norm" << hi << 14u << 14 << false;
        QTest::newRow("acc_norm above 1.1 at 14") << "acc_norm" << double(std::nextafter(1.1f, 2.0f)) << 14u << 14 << true;
        // The acc_norm range applies through tick 14: 1.2 fails at tick 10 and is accepted at tick
        // 15. Both ends of the range, 0.9f and 1.1f, still pass.
        QTest::newRow("acc_norm 1.2 at 10") << "acc_norm" << 1.2 << 10u << 14 << true;
        QTest::newRow("acc_norm 1.2 at 15") << "acc_norm" << 1.2 << 15u << 14 << false;
        QTest::newRow("acc_norm 0.9 at 0") << "acc_norm" << lo << 0u << 14 << false;
        QTest::newRow("acc_norm below 0.9 at 0") << "acc_norm" << double(std::nextafter(0.9f, 0.0f)) << 0u << 14 << true;
        // A state82 of 0 is a failure only from tick 6 to tick 9; the rows at 5 and 10 hold the
        // two outer edges.
        QTest::newRow("state82 0 at 5") << "state82" << 0.0 << 5u << 16 << false;
        QTest::newRow("state82 0 at 6") << "state82" << 0.0 << 6u << 16 << true;
        QTest::newRow("state82 0 at 9") << "state82" << 0.0 << 9u << 16 << true;
        QTest::newRow("state82 0 at 10") << "state82" << 0.0 << 10u << 16 << false;
        QTest::newRow("state82 1 at 7") << "state82" << 1.0 << 7u << 16 << false;
        QTest::newRow("state100 2") << "state100" << 2.0 << 0u << 18 << true;
        QTest::newRow("state100 3") << "state100" << 3.0 << 20u << 18 << false;
        // bias1 is judged by its size from tick 7 to tick 12, and reaching 0.02f already fails,
        // unlike acc_norm where the limit itself passes. The -0.02 row shows that the sign does
        // not matter, and its row 24 is the z part, two below x at 22.
        QTest::newRow("bias1 0.02 at 7") << "bias1_x" << double(0.02f) << 7u << 22 << true;
        QTest::newRow("bias1 below 0.02 at 7") << "bias1_x" << double(std::nextafter(0.02f, 0.0f)) << 7u << 22 << false;
        QTest::newRow("bias1 -0.02 at 12") << "bias1_z" << double(-0.02f) << 12u << 24 << true;
        QTest::newRow("bias1 0.5 at 6") << "bias1_x" << 0.5 << 6u << 22 << false;
        QTest::newRow("bias1 0.5 at 13") << "bias1_x" << 0.5 << 13u << 22 << false;
        // bias2 follows the same rule, but its limit comes from the references, here 0.01f. It
        // fails at tick 12 and is no longer judged at tick 13.
        QTest::newRow("bias2 at the limit") << "bias2_y" << double(0.01f) << 8u << 26 << true;
        QTest::newRow("bias2 below the limit") << "bias2_y" << double(std::nextafter(0.01f, 0.0f)) << 8u << 26 << false;
        QTest::newRow("bias2 -limit at 12") << "bias2_y" << double(-0.01f) << 12u << 26 << true;
        QTest::newRow("bias2 at the limit at 13") << "bias2_y" << double(0.01f) << 13u << 26 << false;
        QTest::newRow("imu_fCode 1") << "imu_fCode" << 1.0 << 20u << 10 << true;
        QTest::newRow("config_fCode 1") << "config_fCode" << 1.0 << 0u << 11 << true;
        // The clock differs from its reference by 1. Floats of this size are 16 apart, so a
        // comparison made in float would take the two for equal.
        QTest::newRow("sys_clk other") << "sys_clk" << 168000001.0 << 3u << 15 << true;
        QTest::newRow("stream_mode other") << "stream_mode" << 2.0 << 3u << 8 << true;
        QTest::newRow("software_ver other") << "software_ver" << 20240102.0 << 3u << 1 << true;
        QTest::newRow("board_ver other") << "board_ver" << double(SimModule::boardWord("B002")) << 3u << 3 << true;
    }
    void limits()
    {
        QFETCH(QString, field);
        QFETCH(double, value);
        QFETCH(uint32_t, tick);
        QFETCH(int, row);
        QFETCH(bool, fails);
        // The untouched record must pass every filled row at this tick first. Only then does a
        // failure after setField belong to the changed field.
        const ScreeningRecord base = oneRecord();
        for (int r = 0; r < ScreeningJudge::kFilledRows; ++r)
            QVERIFY2(!ScreeningJudge::ownCheckFails(base, r, tick, matching()), qPrintable(QString::number(r)));
        ScreeningRecord x = base;
        setField(x, field, value);
        QCOMPARE(ScreeningJudge::ownCheckFails(x, row, tick, matching()), fails);
    }

    void unsetReferencesJudgeNothing()
    {
        // With a reference unset its row judges nothing, however far off the value is. Tick 8 is
        // one at which bias2 is judged when a limit is set, so 100.0 passes here because of the
        // unset limit and not because of the tick.
        ScreeningReferences refs = matching();
        refs.streamMode.reset();
        refs.sysClk.reset();
        refs.bias2Limit.reset();
        ScreeningRecord x = oneRecord();
        x.streamMode = 0;
        x.sysClk = 0;
        x.bias2[0] = 100.0f;
        QVERIFY(!ScreeningJudge::ownCheckFails(x, ScreeningJudge::StreamMode, 8, refs));
        QVERIFY(!ScreeningJudge::ownCheckFails(x, ScreeningJudge::SysClk, 8, refs));
        QVERIFY(!ScreeningJudge::ownCheckFails(x, ScreeningJudge::Bias2, 8, refs));
        QVERIFY(!ScreeningReferences::wholeNumber(QString()));
        QVERIFY(!ScreeningReferences::wholeNumber(QStringLiteral("12a")));
        // Blanks around the number are ignored and 0 is a valid whole number, so " 0\n" gives a
        // set reference of 0, which is not the same as unset. A limit of 0, in contrast, counts as
        // unset.
        QCOMPARE(*ScreeningReferences::wholeNumber(QStringLiteral(" 0\n")), 0u);
        QVERIFY(!ScreeningReferences::limit(QStringLiteral("0")));
        QVERIFY(!ScreeningReferences::limit(QStringLiteral("x")));
        QCOMPARE(*ScreeningReferences::limit(QStringLiteral("0.05")), 0.05f);
    }

    // Each row pairs a byte of the raw record with the table row that shows it, for the fields
    // that are compared between modules.
    void uniformityMarksOnlyTheOddModule_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("row");
        QTest::newRow("gyro_num") << 28 << 5;
        QTest::newRow("accel_num") << 29 << 6;
        QTest::newRow("stream_mode") << 31 << 8;
        QTest::newRow("calib_flag") << 37 << 9;
        QTest::newRow("imu_fCode") << 38 << 10;
        QTest::newRow("calibParam_fCode") << 40 << 12;
    }
    void uniformityMarksOnlyTheOddModule()
    {
        QFETCH(int, offset);
        QFETCH(int, row);
        QVector<QByteArray> raw = defaultRecords();
        // Adding 3 to the byte makes module 7 differ from the fifteen others, which still agree
        // with each other.
        raw[6][offset] = char(raw[6][offset] + 3); // module 7
        ScreeningReferences refs = matching();
        // Without a stream mode reference, a mark in row 8 can come only from the comparison
        // between modules and not from the module's own check.
        refs.streamMode.reset();
        const ScreeningJudge::Failures f = ScreeningJudge::judge(recordsOf(raw), 3, refs);
        for (int m = 0; m < 16; ++m)
            QCOMPARE(bool(f[size_t(m)][size_t(row)]), m == 6);
        // Module 1 is the odd one: it alone is marked, not everybody.
        raw = defaultRecords();
        // The same change in module 1 guards against comparing everybody with the first module,
        // which would mark the fifteen good ones instead.
        raw[0][offset] = char(raw[0][offset] + 3);
        const ScreeningJudge::Failures g = ScreeningJudge::judge(recordsOf(raw), 3, refs);
        for (int m = 0; m < 16; ++m)
            QCOMPARE(bool(g[size_t(m)][size_t(row)]), m == 0);
    }

    void absentModulesStayOutOfTheComparisonAndTheVerdicts()
    {
        QVector<QByteArray> raw = defaultRecords();
        for (int m = 10; m < 16; ++m) {
            raw[m] = QByteArray(124, 0); // empty slots: SN words 0, every value 0
            // Both forms of an empty slot occur: modules 11 to 15 get SN words of 0, and module 16
            // gets all ones in its three words.
            put32(raw[m], 16, m == 15 ? 0xFFFFFFFFu : 0u);
            if (m == 15) {
                put32(raw[m], 20, 0xFFFFFFFFu);
                put32(raw[m], 24, 0xFFFFFFFFu);
            }
        }
        // At tick 8 an empty slot would fail if it were judged, since its acc_norm of 0 is below
        // 0.9 and its state82 of 0 falls within ticks 6 to 9. None of the sixteen may have a mark.
        const ScreeningJudge::Failures f = ScreeningJudge::judge(recordsOf(raw), 8, matching());
        for (int m = 0; m < 16; ++m)
            QVERIFY2(f[size_t(m)].none(), qPrintable(QString::number(m)));
    }

    void aModuleOutsideItsRangeFailsOnItsOwn()
    {
        QVector<QByteArray> raw = defaultRecords();
        raw[2][38] = 3; // imu_fCode of module 3
        const ScreeningJudge::Failures f = ScreeningJudge::judge(recordsOf(raw), 3, matching());
        for (int m = 0; m < 16; ++m) {
            QCOMPARE(f[size_t(m)].any(), m == 2);
        }
        QVERIFY(f[2][ScreeningJudge::ImuFCode]);
        // The value 3 breaks the module's own check and also differs from the other fifteen, yet
        // both land on the same row, so one failure is counted.
        QCOMPARE(int(f[2].count()), 1);
    }

    void timelineAndRefreshes()
    {
        ScreeningRun run;
        const ScreeningJudge::Records recs = recordsOf(defaultRecords());
        // A run that has heard no message is silent at any clock value. After a message at 10.0
        // the silence begins at exactly 13.0, three seconds later.
        QVERIFY(run.isSilent(0.0)); // nothing heard yet
        run.noteMessage(10.0);
        QVERIFY(!run.isSilent(12.999));
        QVERIFY(run.isSilent(13.0));

        // All first words 0: the table stays as it is.
        QVERIFY(!run.takeRefresh(recordsOf(defaultRecords(), 0), 10.0));
        // Two messages 0.5 s apart refresh once; more than 1.0 s later again.
        QVERIFY(run.takeRefresh(recs, 10.0));
        // A refused refresh must not restart the interval. If the refusals at 10.5 and 11.0 did,
        // 11.001 would come too early; it is accepted because the last accepted refresh was at
        // 10.0. Exactly 1.0 s is still refused.
        QVERIFY(!run.takeRefresh(recs, 10.5));
        QVERIFY(!run.takeRefresh(recs, 11.0));
        QVERIFY(run.takeRefresh(recs, 11.001));

        // The clock starts well after the last refresh and moves 1.01 s per tick, so the interval
        // rule is met each time and only the tick number decides.
        double t = 20.0;
        for (uint32_t k = 1; k <= 25; ++k) {
            const ScreeningRun::TickOutcome step = run.advance();
            QCOMPARE(run.tickCount(), k);
            QCOMPARE(step.firstTick, k == 1);
            QCOMPARE(step.secondPhase, k == 14);
            QCOMPARE(step.endOfRun, k == 25);
            t += 1.01;
            // The table takes refreshes through tick 13 and again from tick 24. From 14 to 23,
            // after the second phase has begun, it refuses them even though the interval has
            // passed.
            QCOMPARE(run.takeRefresh(recs, t), k < 14 || k > 23);
        }
        // Once ended, the run refuses further data however late it comes; clear brings back tick 0
        // and a run that has not ended.
        run.endRun(recs);
        QVERIFY(!run.takeRefresh(recs, t + 5));
        run.clear();
        QCOMPARE(run.tickCount(), 0u);
        QVERIFY(!run.ended());
    }

    void marksAndTheirMemory()
    {
        ScreeningRun run;
        const ScreeningReferences refs = matching();
        // The helper below holds this list by reference, so values changed between two calls are
        // what the next refresh sees.
        QVector<QByteArray> raw = defaultRecords();
        putF(raw[3], 42, 1.2f);   // acc_norm of module 4
        putF(raw[5], 58, 0.05f);  // first bias x of module 6
        // Advances to the wanted tick and refreshes directly, without the interval and phase rules
        // of takeRefresh. It can only go forward, so calls need rising ticks.
        auto refreshAt = [&](uint32_t tick, uint32_t firstWord) {
            while (run.tickCount() < tick)
                run.advance();
            run.refresh(recordsOf(raw, firstWord), refs);
        };
        // At tick 8 the acc_norm range and the bias1 limit both apply, so modules 4 and 6 each get
        // a red cell. The first word 5000 becomes the maximum that the end of the run compares
        // against.
        refreshAt(8, 5000);
        QCOMPARE(run.cell(3, ScreeningJudge::AccNorm).colour, ScreeningRun::Colour::Red);
        QCOMPARE(run.cell(3, ScreeningJudge::AccNorm).text, QStringLiteral("1.2"));
        QCOMPARE(run.cell(5, ScreeningJudge::Bias1).colour, ScreeningRun::Colour::Red);
        QCOMPARE(run.cell(5, ScreeningJudge::Bias1).text, QStringLiteral("0.05"));
        // The module settles: the kept bias row shows its failed value still,
        // the rewritten acc_norm row loses its mark after tick 14.
        putF(raw[3], 42, 1.0f);
        putF(raw[5], 58, 0.001f);
        refreshAt(24, 100);
        QCOMPARE(run.cell(3, ScreeningJudge::AccNorm).colour, ScreeningRun::Colour::None);
        QCOMPARE(run.cell(5, ScreeningJudge::Bias1).text, QStringLiteral("0.05"));
        QCOMPARE(run.cell(5, ScreeningJudge::Bias1).colour, ScreeningRun::Colour::Red);
        QCOMPARE(run.cell(0, ScreeningJudge::FirstWord).text, QStringLiteral("100")); // unmarked until the end
        // Maxima do not fall: the bias is 0.001 by now and the first word 100, but 0.05 and 5000
        // are kept.
        QCOMPARE(run.maxima(5).bias[0], 0.05f);
        QCOMPARE(run.maxima(0).firstWord, 5000u);

        // End: module 9 did not restart (its word is above its maximum).
        ScreeningJudge::Records end = recordsOf(raw, 100);
        // A restarted module shows a first word below its earlier maximum, 100 against 5000, and
        // turns green. Module 9 shows 6000 and turns red.
        end[8].firstWord = 6000;
        run.endRun(end);
        for (int m = 0; m < 16; ++m) {
            QCOMPARE(run.cell(m, 0).colour, m == 8 ? ScreeningRun::Colour::Red : ScreeningRun::Colour::Green);
            // Modules 4 and 6 fail as well, though their last values were good. Module 4 has even
            // lost its red cell, so the verdict rests on remembered errors and not on the colours
            // still visible.
            QCOMPARE(run.passedAtEnd(m), m != 3 && m != 5 && m != 8);
        }
        QVERIFY(run.moduleErrors(8) >= 1);
    }

    void csvLog()
    {
        QTemporaryDir dir;
        // Neither folder level exists yet, so open has to create the whole path before it can make
        // the file.
        const QString folder = dir.filePath(QStringLiteral("log/IMU_SCREENING_LOG"));
        const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
        QCOMPARE(ScreeningCsvLog::fileName(at), QStringLiteral("LOG_2026_0304_0506_07.csv"));
        ScreeningCsvLog log;
        QVERIFY(log.open(folder, at));
        ScreeningMaxima mx;
        // One value is set in each group of maxima so that its place in the line can be seen;
        // bias[5] is the last of the six max_min_diff columns.
        mx.accNorm = 1.0015f;
        mx.gyroBiasAbs[0] = 0.004f;
        mx.bias[5] = 0.0006f;
        const ScreeningRecord r = oneRecord(2);
        // Versions and counts come from the record, while acc_norm, gyro_bias and max_min_diff
        // come from the maxima. The board version is written as its plain number, unlike the table
        // cell, which shows B001.
        const QString line = ScreeningCsvLog::line(r.snText(), QStringLiteral("2026_0304_0506_30"), r, mx);
        QCOMPARE(line, QStringLiteral("20261231102,2026_0304_0506_30,20240101,3,825241666,3,3,2,1,1500,252,129,0,0,0,"
                                      "0,1.0015,168000000,0.004,0,0,0,0,0,0,0,0.0006,0.01,0.02,0.03"));
        QVERIFY(log.append(line));
        log.close();
        // Opened again (same second): appended, one header.
        QVERIFY(log.open(folder, at));
        QVERIFY(log.append(line));
        log.close();
        QFile f(QDir(folder).filePath(ScreeningCsvLog::fileName(at)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is read without text mode, so the line ends are compared byte for byte. The
        // header must stand once, before both lines, although the log was opened twice.
        const QByteArray expected =
            "%SN,start_time,software_ver,hardware_ver,board_ver,gyro_num,accel_num,lp_type,stream_mode,"
            "time_stable_us,time_consume_us,calib_flag,imu_fCode,config_fCode,calibParam_fCode,slave_status,"
            "acc_norm,sys_clk,gyro_bias,gyro_bias,gyro_bias,max_min_diff,max_min_diff,max_min_diff,max_min_diff,"
            "max_min_diff,max_min_diff,p_gyro_bias,p_gyro_bias,p_gyro_bias\n" +
            line.toUtf8() + "\n" + line.toUtf8() + "\n";
        QCOMPARE(f.readAll(), expected);
    }

    void csvLogThatCannotBeMade()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("log")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        // Closing leaves an ordinary file named log on disk, so the path below it cannot become a
        // folder.
        blocker.close();
        ScreeningCsvLog log;
        QVERIFY(!log.open(dir.filePath(QStringLiteral("log/IMU_SCREENING_LOG")), QDateTime::currentDateTime()));
        QVERIFY(!log.isOpen());
        QVERIFY(!log.errorString().isEmpty());
        // A log that did not open refuses lines with false, so a caller may go on appending
        // without asking first whether it is open.
        QVERIFY(!log.append(QStringLiteral("x")));
    }
};

QTEST_GUILESS_MAIN(TestScreening)
#include "tst_screening.moc"
