// The clock of the turntable scripts' waits. One call lets one second of
// script time pass for a worker while that worker's own port is read, so its
// statuses are parsed during a run. Tests install a ticker that lets a second
// pass in milliseconds, so hours of script run on the real code in seconds.
#pragma once
#include <functional>
#include <memory>

class WorkerThread_turn_table;

class TurnTableTicker
{
public:
    virtual ~TurnTableTicker() = default;
    // One second of script time for worker; returns early on its stop request.
    virtual void waitOneSecond(WorkerThread_turn_table &worker) = 0;

    // The ticker a new worker gets: the real-time one unless a factory was set.
    static std::unique_ptr<TurnTableTicker> makeDefault();
    // Process-wide factory of the default ticker (tests); an empty one restores real time.
    static void setDefaultFactory(std::function<std::unique_ptr<TurnTableTicker>()> factory);
};

// One real second per count, read in slices of at most 100 ms so that a
// stop request is seen within the slice.
class RealTimeTurnTableTicker : public TurnTableTicker
{
public:
    void waitOneSecond(WorkerThread_turn_table &worker) override;
};
