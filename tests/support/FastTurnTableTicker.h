// A ticker for tests: a second of turntable script time passes in
// milliseconds on the real script code. Each second reads the worker's port;
// with a frame wait it lasts until the worker has taken one more good frame
// from the controller (at most maxRealMs), so a live simulated turntable is
// never taken for lost.
#pragma once
#include "TurnTableTicker.h"
#include "WorkerThread_turn_table.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <functional>

class FastTurnTableTicker : public TurnTableTicker
{
public:
    explicit FastTurnTableTicker(bool waitForStatus = false, int maxRealMs = 200)
        : waitForStatus(waitForStatus), maxRealMs(maxRealMs)
    {
    }

    void waitOneSecond(WorkerThread_turn_table &worker) override
    {
        if (onTick)
            onTick(worker);
        seconds.fetch_add(1);
        if (!waitForStatus) {
            worker.pollPort(0);
            return;
        }
        const uint64_t before = worker.goodFrameCount();
        QElapsedTimer clock;
        clock.start();
        do {
            worker.pollPort(int(std::clamp<qint64>(maxRealMs - clock.elapsed(), 0, 20)));
        } while (worker.goodFrameCount() == before && clock.elapsed() < maxRealMs && !worker.stopPending());
    }

    // Called in the worker's thread at the start of every second.
    std::function<void(WorkerThread_turn_table &)> onTick;
    std::atomic<uint64_t> seconds{0};

private:
    const bool waitForStatus;
    const int maxRealMs;
};

// A ticker for tests whose second of script time lasts a fixed real time,
// reading the worker's port throughout: a controller's stream keeps its own
// pace against the script clock.
class PacedTurnTableTicker : public TurnTableTicker
{
public:
    explicit PacedTurnTableTicker(int realMsPerSecond) : realMs(realMsPerSecond) {}

    void waitOneSecond(WorkerThread_turn_table &worker) override
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < realMs && !worker.stopPending())
            worker.pollPort(int(std::clamp<qint64>(realMs - clock.elapsed(), 1, 20)));
    }

private:
    const int realMs;
};
