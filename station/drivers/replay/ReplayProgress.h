// The replay's pace and position rules: the wait per 10 000-byte step of each
// speed code, the progress text, and where a replay up to a stop percentage
// pauses. Plus the two process-wide values the page writes (GUI thread) and
// the replay reads (its own thread). No widget.
#pragma once
#include <QString>
#include <atomic>
#include <cstdint>

// 0 pause, 1 slow, 2 middle, 3 fast, 4 full speed (the start).
extern std::atomic<uint8_t> replaySpeedCode;
// The slider's stop percentage, 0..100; 0 (the start) means none.
extern std::atomic<uint8_t> replayStopPercentage;

class ReplayProgress
{
public:
    static constexpr uint64_t kStep = 10000; // bytes between progress texts and waits
    static constexpr int kPause = -1;

    // Milliseconds to wait after a step at this speed code; kPause: hold
    // until the code changes. Unknown codes run at full speed.
    static int waitMs(uint8_t speedCode);
    // "40.0%": bytes fed of the file's size, one decimal.
    static QString text(uint64_t fed, uint64_t size);
    // The final text.
    static QString endText() { return QStringLiteral("100%"); }
    // True at the first step at or past the stop percentage (exact, no
    // rounding: a step that jumps over the value still stops).
    static bool reachedStop(uint64_t fed, uint64_t size, int stopPercent);
};
