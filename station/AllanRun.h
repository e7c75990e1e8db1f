// The command page's two Allan retests, counted in one-second ticks:
// the static retest (the command after N minutes, the end test from N + 60
// minutes on) and the advanced four-hour run (the command at tick 60 after the
// supply is back on, the end test from then on).
//
// A run ends when an IMU reports calib_status 58017 (with a time stamp) that
// it took up after the run's command went out: an IMU still showing 58017 from
// an earlier run does not end a run that has not begun. A run that sees no end
// stops at twice its planned length.
#pragma once
#include "ImuStatusTable.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <array>
#include <cstdint>

class AllanRun
{
public:
    enum class Kind { Static, Advanced };

    struct Line {
        uint8_t label;
        QString text;
    };
    struct Tick {
        QVector<Line> lines;  // labels 79, 81, 80 and 74, in this order
        bool sendCommand = false;
        bool finished = false;
        bool timedOut = false;
    };

    // countdownMin is read once, here (static retest only).
    explicit AllanRun(Kind kind, uint8_t countdownMin = 0);

    // One tick at local time `now`, judging the status rows as they stand.
    Tick tick(const QDateTime &now, const ImuStatusTable &table);

    Kind kind() const { return m_kind; }
    uint32_t ticks() const { return m_k; }
    uint32_t commandTick() const;
    uint32_t endTestTick() const;
    uint32_t plannedTicks() const;
    // Ticks after which a run without an end gives up.
    uint32_t limitTicks() const { return 2 * plannedTicks(); }

private:
    bool freshAllanEnd(const ImuStatusTable &table);

    Kind m_kind;
    uint32_t m_countdown;
    uint32_t m_k = 0;
    bool m_commandSent = false;
    // Per board and IMU: seen in another state than 58017 since the command.
    std::array<bool, ImuStatusTable::kBoards * ImuStatusTable::kImus> m_armed{};
};
