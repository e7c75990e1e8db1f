// One screening run of sixteen modules as the page's table shows it: the tick
// count of its timeline, the cells with their marks, the run maxima and each
// module's own error count. Plain state; the page paints it and talks to the
// link, the register and the log.
//
// Timeline: ticks 1..13 judge the live records, tick 14 starts the second
// phase (the modules restart), ticks 14..23 leave the table alone, tick 25 ends
// the run. Times are seconds on a monotonic clock, kept to the millisecond.
#pragma once
#include "ScreeningJudge.h"
#include "ScreeningRecord.h"

#include <QString>

#include <array>
#include <cstdint>

struct ScreeningMaxima {
    uint32_t firstWord = 0;
    float accNorm = 0;
    float bias[6] = {0, 0, 0, 0, 0, 0};    // first triple, then second
    float gyroBiasAbs[3] = {0, 0, 0};      // absolute values
};

class ScreeningRun
{
public:
    static constexpr uint32_t kSecondPhaseTick = 14;
    static constexpr uint32_t kLastTick = 25;
    static constexpr double kSilenceSecs = 3.0;
    static constexpr double kRefreshSecs = 1.0;

    enum class Colour : uint8_t { None, Red, Green };
    struct Cell {
        QString text;
        Colour colour = Colour::None;
    };
    struct TickOutcome {
        bool firstTick = false;   // the run's first tick: its log begins
        bool secondPhase = false; // send the second-phase command now
        bool endOfRun = false;
    };
    using Records = ScreeningJudge::Records;

    // Back to waiting: counts, flags, maxima and cells; the time of the last
    // message stays.
    void clear();

    void noteMessage(double now);
    // True when no message came yet or none for kSilenceSecs or more.
    bool isSilent(double now) const;
    bool heardAny() const { return m_heard; }
    double lastMessageTime() const { return m_lastMessage; }

    // Whether a message at `now` refreshes the table: not between ticks 14
    // and 23, not when every first word is 0, not after the end, and at most
    // once per kRefreshSecs (the time is noted when it does).
    bool takeRefresh(const Records &records, double now);
    // Writes and judges the cells, updates the maxima and counts failures.
    void refresh(const Records &records, const ScreeningReferences &refs);

    TickOutcome advance();
    // End of run on a snapshot: row 0 green where the first word fell below
    // its run maximum (the module restarted), else red, which counts as an
    // error of a present module. Nothing changes the verdicts afterwards.
    void endRun(const Records &records);

    uint32_t tickCount() const { return m_tick; }
    uint32_t errorCount() const { return m_errors; }
    uint32_t moduleErrors(int module) const { return m_moduleErrors[size_t(module)]; }
    bool ended() const { return m_ended; }
    bool verdictShown() const { return m_verdictShown; }
    bool secondPhaseSent() const { return m_secondPhase; }
    // The snapshot of the end and who was in it.
    const Records &endRecords() const { return m_endRecords; }
    bool presentAtEnd(int module) const { return m_endRecords[size_t(module)].isPresent(); }
    bool passedAtEnd(int module) const { return presentAtEnd(module) && m_moduleErrors[size_t(module)] == 0; }

    const Cell &cell(int module, int row) const { return m_cells[size_t(module)][size_t(row)]; }
    const ScreeningMaxima &maxima(int module) const { return m_maxima[size_t(module)]; }

private:
    void fail(int module, int row);

    uint32_t m_tick = 0;
    uint32_t m_errors = 0;
    std::array<uint32_t, ScreeningRecord::kModules> m_moduleErrors{};
    bool m_secondPhase = false;
    bool m_ended = false;
    bool m_verdictShown = false;
    bool m_heard = false;
    double m_lastMessage = 0.0;
    double m_lastRefresh = 0.0;
    bool m_refreshed = false;
    std::array<ScreeningMaxima, ScreeningRecord::kModules> m_maxima{};
    std::array<std::array<Cell, ScreeningJudge::kRows>, ScreeningRecord::kModules> m_cells{};
    Records m_endRecords{};
};
