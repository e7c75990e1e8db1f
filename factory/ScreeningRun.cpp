#include "ScreeningRun.h"

#include <algorithm>
#include <cmath>

void ScreeningRun::clear()
{
    m_tick = 0;
    m_errors = 0;
    m_moduleErrors.fill(0);
    m_secondPhase = false;
    m_ended = false;
    m_verdictShown = false;
    m_maxima.fill(ScreeningMaxima{});
    for (auto &module : m_cells)
        module.fill(Cell{});
    m_endRecords = Records{};
}

void ScreeningRun::noteMessage(double now)
{
    m_heard = true;
    m_lastMessage = now;
}

bool ScreeningRun::isSilent(double now) const
{
    return !m_heard || now - m_lastMessage >= kSilenceSecs;
}

bool ScreeningRun::takeRefresh(const Records &records, double now)
{
    if (m_tick >= kSecondPhaseTick && m_tick <= 23)
        return false;
    if (m_ended)
        return false;
    const bool allZero =
        std::all_of(records.begin(), records.end(), [](const ScreeningRecord &r) { return r.firstWord == 0; });
    if (allZero)
        return false;
    if (m_refreshed && now - m_lastRefresh <= kRefreshSecs)
        return false;
    m_refreshed = true;
    m_lastRefresh = now;
    return true;
}

void ScreeningRun::fail(int module, int row)
{
    m_cells[size_t(module)][size_t(row)].colour = Colour::Red;
    ++m_errors;
    ++m_moduleErrors[size_t(module)];
}

void ScreeningRun::refresh(const Records &records, const ScreeningReferences &refs)
{
    const ScreeningJudge::Failures failures = ScreeningJudge::judge(records, m_tick, refs);
    for (int m = 0; m < ScreeningRecord::kModules; ++m) {
        const ScreeningRecord &r = records[size_t(m)];
        for (int row = 0; row < ScreeningJudge::kFilledRows; ++row) {
            Cell &c = m_cells[size_t(m)][size_t(row)];
            if (!ScreeningJudge::isKept(row)) {
                c.text = ScreeningJudge::cellText(r, row);
                c.colour = Colour::None;
            } else if (c.colour == Colour::None) {
                c.text = ScreeningJudge::cellText(r, row);
            }
            if (failures[size_t(m)][size_t(row)])
                fail(m, row);
        }
        ScreeningMaxima &mx = m_maxima[size_t(m)];
        mx.firstWord = std::max(mx.firstWord, r.firstWord);
        mx.accNorm = std::max(mx.accNorm, r.accNorm);
        if (m_tick >= 6 && m_tick <= 12) {
            for (int i = 0; i < 3; ++i) {
                mx.bias[i] = std::max(mx.bias[i], r.bias1[i]);
                mx.bias[3 + i] = std::max(mx.bias[3 + i], r.bias2[i]);
                mx.gyroBiasAbs[i] = std::max(mx.gyroBiasAbs[i], std::fabs(r.gyroBias[i]));
            }
        }
    }
}

ScreeningRun::TickOutcome ScreeningRun::advance()
{
    TickOutcome out;
    ++m_tick;
    out.firstTick = m_tick == 1;
    if (m_tick >= kSecondPhaseTick && !m_secondPhase) {
        m_secondPhase = true;
        out.secondPhase = true;
    }
    if (m_tick >= kLastTick && !m_ended)
        out.endOfRun = true;
    return out;
}

void ScreeningRun::endRun(const Records &records)
{
    m_endRecords = records;
    for (int m = 0; m < ScreeningRecord::kModules; ++m) {
        Cell &c = m_cells[size_t(m)][ScreeningJudge::FirstWord];
        const bool restarted = records[size_t(m)].firstWord < m_maxima[size_t(m)].firstWord;
        c.colour = restarted ? Colour::Green : Colour::Red;
        if (!restarted && records[size_t(m)].isPresent()) {
            ++m_errors;
            ++m_moduleErrors[size_t(m)];
        }
    }
    m_ended = true;
    m_verdictShown = true;
}
