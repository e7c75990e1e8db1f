// The clock of the DC worker's waits (the 15 s confirmation waits, the
// stream-start spacing, the output switching) and of its alive watch. A code
// blocks the worker's thread for minutes; tests install a clock whose waits
// pass in milliseconds, so whole codes run on the real code in little time.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

class DcPowerClock
{
public:
    virtual ~DcPowerClock() = default;
    // Lets ms milliseconds pass. Returns false, early, once stopped() is true
    // (a close or a teardown): the code then ends.
    virtual bool wait(uint32_t ms, const std::function<bool()> &stopped) = 0;
    // Whole seconds on this clock (the alive watch compares them).
    virtual uint32_t nowSecs() const = 0;

    // The clock a new worker gets: real time unless a factory was set.
    static std::unique_ptr<DcPowerClock> makeDefault();
    // Process-wide factory of the default clock (tests); empty restores real time.
    static void setDefaultFactory(std::function<std::unique_ptr<DcPowerClock>()> factory);
};

// Real time: waits in slices of at most 50 ms, so a stop is seen within one.
class RealTimeDcPowerClock : public DcPowerClock
{
public:
    bool wait(uint32_t ms, const std::function<bool()> &stopped) override;
    uint32_t nowSecs() const override;
};
