/*
 * Turns the records of sixteen boards into the texts, cell marks and pass statistics of the totals
 * table. Each linked board b fills four rows, at b, 16 + b, 32 + b and 48 + b, while an unlinked
 * board leaves its rows unwritten. With a nonzero expected flag, deviating IMUs are also listed
 * and counted, and the statistics are set against the alive total the caller passes in.
 */
#include "TotalsSummary.h"

#include "CalibTexts.h"

#include <algorithm>

namespace {
constexpr int kImus = ImuStatusTable::kImus;

void greyShielded(TotalsSummary &s, int row, const ShieldRow &shielded)
{
    for (int i = 0; i < kImus; ++i)
        if (shielded[size_t(i)])
            s.mark[row][i] = CellMark::Gray;
}

// Fills the marks of one row from the field the callable picks. The values pass through double,
// which holds every uint32_t exactly, so two different flags cannot become equal on the way.
template <typename F>
void markedRow(TotalsSummary &s, int row, const SummaryBoard &b, F field)
{
    std::array<double, kImus> values{};
    for (int i = 0; i < kImus; ++i)
        values[size_t(i)] = double(field(b.data.imu[i]));
    markDisagreement(values, b.shielded, s.mark[row]);
    // Greying comes last so that it replaces whatever mark a shielded cell got from the
    // comparison.
    greyShielded(s, row, b.shielded);
    s.rowWritten[row] = true;
}
} // namespace

QStringList summaryRowNames()
{
    QStringList names;
    // The nesting follows the row layout: prefix index × 16 + board − 1, so "calib_status-1" is
    // row 16.
    for (const char *prefix : {"calib_flag_h-", "calib_status-", "6pos_count-", "temp-"})
        for (int b = 1; b <= 16; ++b)
            names << QLatin1String(prefix) + QString::number(b);
    names << QStringLiteral("底板版本号") << QStringLiteral("底板序列号");
    return names;
}

int countAliveImus(const SummaryBoard boards[16])
{
    int n = 0;
    for (int b = 0; b < 16; ++b) {
        if (!boards[b].linked)
            continue;
        for (int i = 0; i < kImus; ++i)
            if (!boards[b].shielded[size_t(i)] && boards[b].data.imu[i].time_ms != 0)
                ++n;
    }
    return n;
}

QString passRateText(int aliveImuTotal, int ng)
{
    if (aliveImuTotal <= 0)
        return QStringLiteral("N/A");
    // For example, 3 bad of 48 alive gives 100 − 6.25, shown as "93.75%".
    const float rate = 100.0f - float(ng) / float(aliveImuTotal) * 100.0f;
    return QString::asprintf("%.2f", double(rate)) + QLatin1Char('%');
}

TotalsSummary summarizeTotals(const SummaryBoard boards[16], uint32_t expectedFlag, int aliveImuTotal)
{
    TotalsSummary s;
    for (int b = 0; b < 16; ++b) {
        const SummaryBoard &board = boards[b];
        if (!board.linked)
            continue;
        const auto &imu = board.data.imu;
        for (int i = 0; i < kImus; ++i) {
            const uint32_t flag = uint32_t(imu[i].calib_flag_h);
            s.text[b][i] = calibFlagText(flag) + QString::number(flag);
        }
        markedRow(s, b, board, [](const ImuStatusRecord &r) { return uint32_t(r.calib_flag_h); });
        // This follows markedRow so that the red mark and the NG text replace what the cell
        // already holds. Boards that are linked but not alive are not judged.
        if (expectedFlag != 0 && board.alive) {
            for (int i = 0; i < kImus; ++i) {
                const uint32_t flag = uint32_t(imu[i].calib_flag_h);
                if (board.shielded[size_t(i)] || flag == expectedFlag)
                    continue;
                s.text[b][i] = QStringLiteral("NG_") + QString::number(flag);
                s.mark[b][i] = CellMark::Red;
                s.ngList += QStringLiteral("底板%1-%2; ").arg(b + 1).arg(i + 1);
                ++s.ngCount;
            }
        }

        for (int i = 0; i < kImus; ++i) {
            const uint32_t status = uint32_t(imu[i].calib_status);
            s.text[16 + b][i] = QString::number(status) + calibStatusText(status);
            s.text[32 + b][i] = QString::number(uint32_t(imu[i].pos6_count));
            s.text[48 + b][i] = fixed4(imu[i].temp);
        }
        markedRow(s, 16 + b, board, [](const ImuStatusRecord &r) { return uint32_t(r.calib_status); });
        markedRow(s, 32 + b, board, [](const ImuStatusRecord &r) { return uint32_t(r.pos6_count); });
        // Temperatures are not compared with each other; the row is only greyed, and so has to be
        // flagged as written here.
        greyShielded(s, 48 + b, board.shielded);
        s.rowWritten[48 + b] = true;
    }
    if (expectedFlag != 0) {
        // The flag check does not look at time_ms but countAliveImus does, so more IMUs can fail
        // than count as alive. With 10 alive and 12 failing, the cap gives 10 NG and 0 OK; ngList
        // still names all 12.
        const int ng = std::min(aliveImuTotal, s.ngCount);
        s.ngCount = ng;
        s.statsWritten = true;
        s.ngNum = QString::number(ng);
        s.okNum = QString::number(aliveImuTotal - ng);
        s.okPercent = passRateText(aliveImuTotal, ng);
    }
    return s;
}
