// The station's judgement and colour rules as one table: per case the IMUs'
// values, the shield and the expected flag, and the marks, count and state the
// rules must give. Then the I2C loss marks over a counter sequence, the texts
// of the codes and the summary's statistics.
#include "BoardJudgement.h"
#include "CalibTexts.h"
#include "TotalsSummary.h"

#include <QtTest>

namespace {
// Tables, shield patterns and mark strings here are all this long. The pattern helpers index up to
// 15 unchecked, so a shorter literal in a data row breaks the case instead of testing a smaller
// board.
constexpr int kImus = 16;

using Ints = QVector<int>;

Ints same(int v)
{
    return Ints(kImus, v);
}
// IMUs at indexes 0 to 7 get first8 and 8 to 15 get last8, an exact tie. Neither value has a
// majority, so no half can count as the right one.
Ints split(int first8, int last8)
{
    Ints v(kImus, first8);
    for (int i = 8; i < kImus; ++i)
        v[i] = last8;
    return v;
}
// The position is a zero-based index and must stay within 0 to 15.
Ints oneDiffers(int rest, int at, int value)
{
    Ints v(kImus, rest);
    v[at] = value;
    return v;
}

// A board whose IMUs agree in every compared field.
ImuStatusTable::Board agreeingBoard()
{
    // Value-initialised, so each field not set below, and the board's counters, is zero and
    // therefore equal across the IMUs.
    ImuStatusTable::Board b{};
    for (int i = 0; i < kImus; ++i) {
        ImuStatusRecord &r = b.imu[i];
        // Time and temperature differ between IMUs on purpose. The "all agree" case still expects
        // no failure, so the rules must leave both fields out of the count.
        r.time_ms = 1000 + i;
        r.accx = 0.01f * float(i); // floats are not compared
        r.temp = 25.0f + float(i);
        r.calib_status = 56004;
        r.calib_flag = 3;
        r.calib_flag_h = 774;
        r.pos6_count = 12;
        r.imu_range = 4;
        r.imu_type = 1;
        r.software_ver = 20240101;
        r.harware_ver = 0x302E3156;
        r.lp_filter = 2;
        r.gyro_fuse_n = 3;
        r.accel_fuse_n = 3;
    }
    return b;
}

// The mark's enum value indexes the string: 0 is '.', 1 'Y', 2 'R' and 3 'G'. Reordering CellMark
// or adding a value needs the same change here. The parameter is a plain pointer, so the caller
// must pass a full row of 16 cells.
QString marksOf(const CellMark row[kImus])
{
    QString s;
    for (int i = 0; i < kImus; ++i)
        s += QLatin1Char(".YRG"[int(row[i])]);
    return s;
}

// Character i of the pattern shields the IMU at index i when it is '1'. The pattern must have 16
// characters, as at() does not accept an index past the end.
ShieldRow shieldOf(const QString &pattern)
{
    ShieldRow s{};
    for (int i = 0; i < kImus; ++i)
        s[size_t(i)] = pattern.at(i) == QLatin1Char('1');
    return s;
}
} // namespace

// Qt Test pairs each slot with the function of the same name plus "_data" and runs the slot once
// per row. The names and types in QFETCH must match the columns exactly, or the run aborts.
class TestStationJudgement : public QObject
{
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void i2cLossMarks_data();
    void i2cLossMarks();
    void texts_data();
    void texts();
    void boardState_data();
    void boardState();
    void summary_data();
    void summary();
};

void TestStationJudgement::rules_data()
{
    QTest::addColumn<Ints>("flagH");
    QTest::addColumn<Ints>("pos6");
    QTest::addColumn<Ints>("software");
    QTest::addColumn<QString>("shield");
    // Zero switches the expected-flag rule off: "all agree" holds 774 everywhere, expects 0 and
    // still passes. The values are written 0u because the column type is checked when a row is
    // filled.
    QTest::addColumn<uint>("expected");
    // Index of the table row whose marks are compared. The failure count, in contrast, covers the
    // whole board, so a case also notices failures raised by rows it doesn't look at.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<int>("fails");
    QTest::addColumn<QString>("state");

    const QString none(kImus, QLatin1Char('0'));
    const QString plain(kImus, QLatin1Char('.'));
    QTest::newRow("all agree") << same(774) << same(12) << same(20240101) << none << 0u << 1 << plain << 0
                               << "3_pass";
    QTest::newRow("flags split 8/8: all yellow, 16 counted")
        << split(774, 129) << same(12) << same(20240101) << none << 0u << 1 << QString(16, 'Y') << 16 << "3_fail";
    // Both rules count separately: 16 for the disagreement plus 8 for the IMUs that miss 774 give
    // 24. A cell shows one colour only, so red replaces yellow while its yellow count stays.
    QTest::newRow("expected 774: the 129s red over yellow, 24 counted")
        << split(774, 129) << same(12) << same(20240101) << none << 774u << 1 << "YYYYYYYYRRRRRRRR" << 24
        << "3_fail";
    QTest::newRow("expected 774 met by all") << same(774) << same(12) << same(20240101) << none << 774u << 1 << plain
                                             << 0 << "3_pass";
    // All IMUs agree, so nothing is yellow, and the 16 failures come from the expected value
    // alone.
    QTest::newRow("expected 129 missed by all: red, 16 counted")
        << same(774) << same(12) << same(20240101) << none << 129u << 1 << QString(16, 'R') << 16 << "3_fail";
    // Yellow alone does not mean failure: the count stays 0 and the board passes.
    QTest::newRow("6pos_count differs: yellow, not counted")
        << same(774) << oneDiffers(12, 5, 11) << same(20240101) << none << 0u << 10 << QString(16, 'Y') << 0
        << "3_pass";
    // The comparison must be made on integers. Above 16777216 a 32-bit float holds even numbers
    // only, so 20240101 would round to 20240100 and the difference would vanish. One deviating IMU
    // marks and counts all 16.
    QTest::newRow("firmware 20240100 among 20240101 differs exactly")
        << same(774) << same(12) << oneDiffers(20240101, 0, 20240100) << none << 0u << 14 << QString(16, 'Y') << 16
        << "3_fail";
    // Unshielded, the first IMU would cause a disagreement and miss the expected 774. Shielded, it
    // must do neither, and the other fifteen then agree.
    QTest::newRow("shielded IMU takes part in no rule, grey")
        << oneDiffers(774, 0, 129) << same(12) << same(20240101) << "1000000000000000" << 774u << 1
        << "G..............." << 0 << "3_pass";
    QTest::newRow("all shielded: no marks, all grey")
        << split(774, 129) << same(12) << same(20240101) << QString(16, '1') << 774u << 1 << QString(16, 'G') << 0
        << "3_pass";
    QTest::newRow("shield grey stops at row 28")
        << same(774) << same(12) << same(20240101) << "0100000000000000" << 0u << 29 << plain << 0 << "3_pass";
    QTest::newRow("shield grey reaches row 28")
        << same(774) << same(12) << same(20240101) << "0100000000000000" << 0u << 28 << ".G.............." << 0
        << "3_pass";
}

void TestStationJudgement::rules()
{
    QFETCH(Ints, flagH);
    QFETCH(Ints, pos6);
    QFETCH(Ints, software);
    QFETCH(QString, shield);
    QFETCH(uint, expected);
    QFETCH(int, row);
    QFETCH(QString, marks);
    QFETCH(int, fails);
    QFETCH(QString, state);

    // Only the three fields below are changed from the agreeing board, so every mark and failure
    // in a case comes from its own columns.
    ImuStatusTable::Board board = agreeingBoard();
    for (int i = 0; i < kImus; ++i) {
        board.imu[i].calib_flag_h = flagH[i];
        board.imu[i].pos6_count = pos6[i];
        board.imu[i].software_ver = software[i];
    }
    // The remembered counters and the board's counters are both zero, so the I2C rule adds nothing
    // here.
    I2cMarks last{};
    const BoardTableRows rows = judgeBoard(board, shieldOf(shield), expected, last);
    QCOMPARE(marksOf(rows.mark[row]), marks);
    QCOMPARE(rows.failCount, fails);
    QCOMPARE(boardStateText(3, true, true, rows.failCount), state);
}

void TestStationJudgement::i2cLossMarks_data()
{
    QTest::addColumn<Ints>("counters");
    QTest::addColumn<QString>("reds"); // one character per refresh
    // A mark needs a rise of at least 3 since the last marked value, not since the last refresh.
    // From 0, the value 3 marks and becomes the base; 4 is only 1 above it, and 7 is 4 above it
    // and marks.
    QTest::newRow("rises of 3 and 4 from the last mark") << Ints{0, 1, 2, 3, 4, 7} << "...R.R";
    QTest::newRow("one per refresh marks every third rise") << Ints{1, 2, 3, 4, 5, 6, 7} << "..R..R.";
    // The first 9 is a rise of 9 from the initial 0. The drop to 1 marks and becomes the new base,
    // so the following 1 and 2 stay unmarked.
    QTest::newRow("a falling counter (restarted IMU) marks once") << Ints{9, 9, 1, 1, 2} << "R.R..";
}

void TestStationJudgement::i2cLossMarks()
{
    QFETCH(Ints, counters);
    QFETCH(QString, reds);
    ImuStatusTable::Board board = agreeingBoard();
    // Must live outside the loop: judgeBoard keeps the last marked counters in it. A fresh one per
    // refresh would measure each value from zero.
    I2cMarks last{};
    QString got;
    for (int c : counters) {
        board.counters[2] = c;
        const BoardTableRows rows = judgeBoard(board, ShieldRow{}, 0, last);
        got += rows.mark[0][2] == CellMark::Red ? QLatin1Char('R') : QLatin1Char('.');
        // The cell shows the counter itself at each refresh, whether or not it is marked.
        QCOMPARE(rows.text[0][2], QString::number(c));
    }
    QCOMPARE(got, reds);
}

void TestStationJudgement::texts_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("status with text") << 2 << 56004 << QStringLiteral("56004 加表标定");
    QTest::newRow("Allan end has no text") << 2 << 58017 << QStringLiteral("58017");
    QTest::newRow("unstable turntable") << 2 << 99999 << QStringLiteral("99999 转台转动不稳或抖动");
    QTest::newRow("flag in general format") << 1 << 774 << QStringLiteral("774");
    // Six significant digits do not hold the eight of 16909060, so it turns into 1.69091e+07. The
    // next row prints the same number in full because the time row uses integer formatting.
    QTest::newRow("large word in exponent form") << 3 << 16909060 << QStringLiteral("1.69091e+07");
    QTest::newRow("time in decimal") << 13 << 16909060 << QStringLiteral("16909060");
}

void TestStationJudgement::texts()
{
    QFETCH(int, row);
    QFETCH(int, value);
    QFETCH(QString, text);
    ImuStatusTable::Board board = agreeingBoard();
    // The same value goes into four fields, so the row index alone decides which formatting is
    // tested.
    board.imu[0].calib_status = value;
    board.imu[0].calib_flag_h = value;
    board.imu[0].calib_flag = value;
    board.imu[0].time_ms = value;
    I2cMarks last{};
    QCOMPARE(judgeBoard(board, ShieldRow{}, 0, last).text[row][0], text);
    QCOMPARE(calibFlagText(774), QStringLiteral("OK_转台成功"));
    // A flag without a text gives an empty string, not a default wording.
    QCOMPARE(calibFlagText(775), QString());
}

void TestStationJudgement::boardState_data()
{
    QTest::addColumn<bool>("alive");
    QTest::addColumn<bool>("linkUp");
    QTest::addColumn<int>("fails");
    QTest::addColumn<QString>("text");
    QTest::newRow("never answered") << false << true << 0 << "7_unconnected";
    QTest::newRow("link down after answering") << true << false << 0 << "7_unconnected";
    // The link is judged before the marks: a board that is down is unconnected even with 3
    // failures left from earlier data.
    QTest::newRow("link down with marks") << true << false << 3 << "7_unconnected";
    QTest::newRow("marks") << true << true << 1 << "7_fail";
    QTest::newRow("clean") << true << true << 0 << "7_pass";
}

void TestStationJudgement::boardState()
{
    QFETCH(bool, alive);
    QFETCH(bool, linkUp);
    QFETCH(int, fails);
    QFETCH(QString, text);
    QCOMPARE(boardStateText(7, alive, linkUp, fails), text);
}

void TestStationJudgement::summary_data()
{
    QTest::addColumn<int>("linkedBoards");
    QTest::addColumn<uint>("expected");
    QTest::addColumn<int>("alive");
    QTest::addColumn<QString>("okNum");
    QTest::addColumn<QString>("ngNum");
    QTest::addColumn<QString>("rate");
    // With no IMU alive the rate must be a text, as there is nothing to divide by.
    QTest::newRow("no alive IMU") << 0 << 774u << 0 << "0" << "0" << "N/A";
    QTest::newRow("one board, half not good") << 1 << 774u << 16 << "8" << "8" << "50.00%";
    // Only the first board gets bad flags: 32 alive less 8 bad leaves 24, and 24 / 32 is 75.00%.
    QTest::newRow("two boards") << 2 << 774u << 32 << "24" << "8" << "75.00%";
}

void TestStationJudgement::summary()
{
    QFETCH(int, linkedBoards);
    QFETCH(uint, expected);
    QFETCH(int, alive);
    QFETCH(QString, okNum);
    QFETCH(QString, ngNum);
    QFETCH(QString, rate);
    SummaryBoard boards[16];
    for (int b = 0; b < linkedBoards; ++b) {
        boards[b].linked = true;
        boards[b].alive = true;
        boards[b].data = agreeingBoard();
    }
    // Gives the last eight IMUs of the first board a flag other than the expected 774. The other
    // boards stay good.
    if (linkedBoards > 0)
        for (int i = 8; i < kImus; ++i)
            boards[0].data.imu[i].calib_flag_h = 129;
    QCOMPARE(countAliveImus(boards), alive);
    const TotalsSummary s = summarizeTotals(boards, expected, alive);
    // Holds for the case without boards too: zeros and "N/A" are written instead of leaving old
    // statistics.
    QVERIFY(s.statsWritten);
    QCOMPARE(s.okNum, okNum);
    QCOMPARE(s.ngNum, ngNum);
    QCOMPARE(s.okPercent, rate);
    if (linkedBoards > 0) {
        QCOMPARE(s.text[0][0], QStringLiteral("OK_转台成功774"));
        QCOMPARE(s.text[0][8], QStringLiteral("NG_129"));
        QCOMPARE(s.mark[0][8], CellMark::Red);
        // Boards and IMUs are listed counting from 1, so index 8 of board index 0 reads "1-9".
        QVERIFY(s.ngList.startsWith(QStringLiteral("底板1-9; 底板1-10; ")));
        QVERIFY(!s.rowWritten[15]); // board 16 has no link
    }
}

// Runs without an application object, so the functions tested here must not come to depend on
// widgets or an event loop.
QTEST_APPLESS_MAIN(TestStationJudgement)
#include "tst_station_judgement.moc"
