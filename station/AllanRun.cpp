/*
 * Steps an Allan retest by one second per tick() call and returns the texts to show, the moment to
 * send the command and the moment to stop. The tick number picks the phase: the command first,
 * then the end test, with a time limit behind both. freshAllanEnd() remembers each IMU's state
 * between ticks, so it must run from the command's tick on, even while its answer does not count
 * yet.
 */
#include "AllanRun.h"

#include "StationCommandIds.h"

AllanRun::AllanRun(Kind kind, uint8_t countdownMin) : m_kind(kind), m_countdown(countdownMin)
{
}

uint32_t AllanRun::commandTick() const
{
    // With a countdown of 5 the command goes out at tick 300, the end test starts at tick 3900 and
    // the limit is 7800 ticks.
    return m_kind == Kind::Static ? m_countdown * 60 : 60;
}

uint32_t AllanRun::endTestTick() const
{
    return m_kind == Kind::Static ? (m_countdown + 60) * 60 : 0;
}

uint32_t AllanRun::plannedTicks() const
{
    return m_kind == Kind::Static ? (m_countdown + 60) * 60 : 241 * 60;
}

AllanRun::Tick AllanRun::tick(const QDateTime &now, const ImuStatusTable &table)
{
    Tick t;
    const uint32_t k = m_k;
    const QString min = QStringLiteral("min");
    t.lines.append({79, QString::number(k / 60) + min});
    t.lines.append({81, now.toString(QStringLiteral("yyyy_MMdd HH:mm:ss"))});
    const int64_t left = int64_t(m_kind == Kind::Static ? m_countdown + 60 : 241) - int64_t(k / 60);
    const bool leftShown = m_kind == Kind::Static ? left > 0 : left >= 0;
    t.lines.append({80, leftShown ? QString::number(left) + min : QStringLiteral("完成") + min});
    if (k % 10 == 0)
        t.lines.append({74, QStringLiteral("计时(s)：") + QString::number(k)});
    if (k == commandTick() && !m_commandSent) {
        t.lines.append({74, QStringLiteral("发送命令")});
        t.sendCommand = true;
        m_commandSent = true;
        m_armed.fill(false);
    }
    if (m_commandSent && k >= endTestTick())
        t.finished = freshAllanEnd(table);
    else if (m_commandSent)
        freshAllanEnd(table); // keep watching which IMUs left an old 58017
    // k counts from 0, so k + 1 is the number of ticks done; an end found on the last tick wins
    // over the limit.
    if (!t.finished && k + 1 >= limitTicks())
        t.timedOut = true;
    ++m_k;
    return t;
}

bool AllanRun::freshAllanEnd(const ImuStatusTable &table)
{
    bool done = false;
    for (int row = 0; row < ImuStatusTable::kBoards; ++row) {
        const ImuStatusTable::Board board = table.board(row);
        for (int imu = 0; imu < ImuStatusTable::kImus; ++imu) {
            const ImuStatusRecord &r = board.imu[imu];
            bool &armed = m_armed[size_t(row * ImuStatusTable::kImus + imu)];
            // Arming and ending take two separate calls, so the tick that sends the command cannot
            // also finish the run.
            if (uint32_t(r.calib_status) != StationCmd::AllanDone)
                armed = true;
            else if (armed && r.time_ms != 0)
                done = true;
        }
    }
    return done;
}
