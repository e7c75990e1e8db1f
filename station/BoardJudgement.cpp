/*
 * Turns one copy of a board's status row into display texts, cell colours and a failure count.
 * judgeBoard() fills the table row by row: integerRow() writes a row's texts and passes its
 * numbers to markDisagreement(), whose result is added to the count, while the float rows receive
 * text alone. Shielded columns are greyed at the end. The one state that outlives a call is the
 * caller's lastI2cLoss, which has to be handed back at the next refresh for the loss rule to work.
 */
#include "BoardJudgement.h"

#include "CalibTexts.h"
#include "Helpers.h"

// The position in this list is the row number used in judgeBoard(), so a name and its row's code
// have to move together.
const char *const boardTableRowNames[kBoardTableRows] = {
    "i2c丢包",     "calib_flag_h", "calib_status", "calib_flag", "imu_range",   "imu_type",   "imu_fCode",
    "config_fCode", "calib_fCode", "harware_ver",  "6pos_count", "gyro_fuse_n", "accel_fuse_n", "time_ms",
    "software_ver", "lp_filter",   "accx",         "accy",       "accz",        "gyrox",      "gyroy",
    "gyroz",       "temp",         "sn",           "roll",       "pitch",       "yaw",        "zupt",
    "user_flag",   "user_fcode",   "duration",     "consume",    "freq",
};

namespace {
constexpr int kImus = ImuStatusTable::kImus;
// Rows 29 to 32 keep their plain colour for a shielded IMU.
constexpr int kShieldGreyRows = 29;

using Values = std::array<double, kImus>;

// Row of integer values: general-format texts, exact agreement.
template <typename F>
int integerRow(BoardTableRows &out, int row, const ImuStatusTable::Board &board, const ShieldRow &shielded, F field,
               bool withStatusText = false)
{
    Values values{};
    for (int i = 0; i < kImus; ++i) {
        const uint32_t v = field(board.imu[i]);
        // The comparison uses the full number, not the shown text: 16909060 and 16909061 both read
        // 1.69091e+07 but still disagree.
        values[size_t(i)] = double(v);
        out.text[row][i] = generalFormat(double(v));
        if (withStatusText)
            out.text[row][i] += calibStatusText(v);
    }
    return markDisagreement(values, shielded, out.mark[row]);
}
} // namespace

QString generalFormat(double value)
{
    // %g keeps six significant digits, so five-digit codes such as 56001 appear in full while
    // larger numbers may be rounded.
    return QString::asprintf("%g", double(float(value)));
}

QString fixed4(float value)
{
    return QString::asprintf("%.4f", double(value));
}

QString cpuIdText(const uint8_t bytes[32])
{
    static const char digits[] = "0123456789abcdef";
    QString s(64, QLatin1Char('0'));
    for (int i = 0; i < 32; ++i) {
        // The high half of the byte comes first: 0x3A becomes "3a".
        s[2 * i] = QLatin1Char(digits[bytes[i] >> 4]);
        s[2 * i + 1] = QLatin1Char(digits[bytes[i] & 0xF]);
    }
    return s;
}

// Compares with the mean, not with a majority, so one odd value usually marks its neighbours too:
// 1, 1, 1, 2 has the mean 1.25 and all four turn yellow, while in 1, 2, 3 the 2 equals the mean
// and stays plain. Agreeing cells are left untouched, so the marks must come in already cleared.
int markDisagreement(const Values &values, const ShieldRow &shielded, CellMark marks[kImus])
{
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < kImus; ++i) {
        if (!shielded[size_t(i)]) {
            sum += values[size_t(i)];
            ++n;
        }
    }
    // With all IMUs shielded there is no mean, and the division below would be 0 / 0.
    if (n == 0)
        return 0;
    const double mean = sum / n;
    int marked = 0;
    for (int i = 0; i < kImus; ++i) {
        // The exact comparison holds for integer rows because equal 32-bit values add up and
        // divide without rounding in a double. Rounded float readings would give no such
        // guarantee.
        if (!shielded[size_t(i)] && values[size_t(i)] != mean) {
            marks[i] = CellMark::Yellow;
            ++marked;
        }
    }
    return marked;
}

BoardTableRows judgeBoard(const ImuStatusTable::Board &board, const ShieldRow &shielded, uint32_t expectedFlag,
                          I2cMarks &lastI2cLoss)
{
    BoardTableRows out;
    int &fails = out.failCount;
    const auto &imu = board.imu;

    // Row 0: the I2C loss counters; the mark moves only when it turns red.
    for (int i = 0; i < kImus; ++i) {
        const uint32_t counter = uint32_t(board.counters[i]);
        out.text[0][i] = QString::number(counter);
        // The mark stays put during a slow rise, so small losses add up over refreshes: from a
        // mark of 10, counters 11 and 12 pass and 13 turns red. The unsigned difference carries on
        // across a wrap, and a counter that falls below its mark also turns red. A shielded IMU's
        // mark stands still, so losses during shielding count once the shield is lifted.
        if (!shielded[size_t(i)] && counter - lastI2cLoss[size_t(i)] > 2u) {
            lastI2cLoss[size_t(i)] = counter;
            out.mark[0][i] = CellMark::Red;
            ++fails;
        }
    }

    // Row 1: agreement, then the flag the last run should have left.
    fails += integerRow(out, 1, board, shielded, [](const ImuStatusRecord &r) { return uint32_t(r.calib_flag_h); });
    // Zero switches the flag rule off. Otherwise red replaces a yellow mark from the agreement
    // rule, and the cell then adds to the count under both rules.
    if (expectedFlag != 0) {
        for (int i = 0; i < kImus; ++i) {
            if (!shielded[size_t(i)] && uint32_t(imu[i].calib_flag_h) != expectedFlag) {
                out.mark[1][i] = CellMark::Red;
                ++fails;
            }
        }
    }

    fails += integerRow(out, 2, board, shielded, [](const ImuStatusRecord &r) { return uint32_t(r.calib_status); },
                        true);
    fails += integerRow(out, 3, board, shielded, [](const ImuStatusRecord &r) { return uint32_t(r.calib_flag); });
    fails += integerRow(out, 4, board, shielded, [](const ImuStatusRecord &r) { return uint32_t(r.imu_range); });
    fails += integerRow(out, 5, board, shielded, [](const ImuStatusRecord &r) { return uint32_t(r.imu_type); });
    fails += integerRow(out, 6, board, shielded, [](const ImuStatusRecord &r) { return uint32_t(r.imu_fCode); });
    fails += integerRow(out, 7, board, shielded, [](const ImuStatusRecord &r) { return uint32_t(r.config_fCode); });
    fails += integerRow(out, 8, board, shielded, [](const ImuStatusRecord &r) { return uint32_t(r.calib_fCode); });

    // Row 9: the hardware word shown as characters, compared as a word.
    {
        Values values{};
        for (int i = 0; i < kImus; ++i) {
            // The word itself is compared, so the result does not depend on how its characters are
            // displayed.
            values[size_t(i)] = double(uint32_t(imu[i].harware_ver));
            out.text[9][i] = versionWordText(uint32_t(imu[i].harware_ver));
        }
        fails += markDisagreement(values, shielded, out.mark[9]);
    }

    // Row 10 is marked but not counted.
    integerRow(out, 10, board, shielded, [](const ImuStatusRecord &r) { return uint32_t(r.pos6_count); });
    fails += integerRow(out, 11, board, shielded, [](const ImuStatusRecord &r) { return uint32_t(r.gyro_fuse_n); });
    fails += integerRow(out, 12, board, shielded, [](const ImuStatusRecord &r) { return uint32_t(r.accel_fuse_n); });
    // The time stamp is shown without an agreement check, as are the rows from 16 on.
    for (int i = 0; i < kImus; ++i)
        out.text[13][i] = QString::number(uint32_t(imu[i].time_ms));
    fails += integerRow(out, 14, board, shielded, [](const ImuStatusRecord &r) { return uint32_t(r.software_ver); });
    fails += integerRow(out, 15, board, shielded, [](const ImuStatusRecord &r) { return uint32_t(r.lp_filter); });

    for (int i = 0; i < kImus; ++i) {
        const ImuStatusRecord &r = imu[i];
        out.text[16][i] = fixed4(r.accx);
        out.text[17][i] = fixed4(r.accy);
        out.text[18][i] = fixed4(r.accz);
        out.text[19][i] = fixed4(r.gyrox);
        out.text[20][i] = fixed4(r.gyroy);
        out.text[21][i] = fixed4(r.gyroz);
        out.text[22][i] = fixed4(r.temp);
        out.text[23][i] = cpuIdText(r.sn);
        // The angles are stored in hundredths: 1234 is shown as 12.34.
        out.text[24][i] = QString::asprintf("%.2f", double(float(r.roll) / 100.0f));
        out.text[25][i] = QString::asprintf("%.2f", double(float(r.pitch) / 100.0f));
        out.text[26][i] = QString::asprintf("%.2f", double(float(r.yaw) / 100.0f));
        out.text[27][i] = QString::number(r.zupt);
        out.text[28][i] = QString::number(r.user_flag);
        out.text[29][i] = QString::number(uint32_t(r.user_fcode));
        out.text[30][i] = QString::number(r.duration);
        out.text[31][i] = QString::number(r.consume);
        out.text[32][i] = QString::number(r.freq);
    }

    for (int i = 0; i < kImus; ++i) {
        if (!shielded[size_t(i)])
            continue;
        // No rule above colours a shielded cell, so the grey hides no red or yellow mark and the
        // failure count stays right.
        for (int row = 0; row < kShieldGreyRows; ++row)
            out.mark[row][i] = CellMark::Gray;
    }
    return out;
}

QString boardStateText(int boardNumber, bool alive, bool linkUp, int failCount)
{
    // A missing connection outranks the failure count, since the marks may stem from an old status
    // row. Board 3, alive, linked and with no marks, gives "3_pass".
    const char *state = (!alive || !linkUp) ? "_unconnected" : failCount != 0 ? "_fail" : "_pass";
    return QString::number(boardNumber) + QLatin1String(state);
}
