// The judgement rules of the 835 factory test: the expected firmware, the level
// limits and their time window, the clock, the detection and status bytes,
// and the module's board text. Plain functions, so that every edge can be
// tested from values without a page.
#pragma once
#include <QString>

#include <cstdint>

namespace Factory835Rules {

constexpr uint32_t kExpectedSoftware = 211021;

// The timeline of one test, in seconds since its start.
constexpr double kSilenceSecs = 1.5; // no record for longer: module gone (or rebooting)
constexpr double kLevelWindowStart = 4.0;
constexpr double kRebootAt = 5.0;    // command 9
constexpr double kTimeStampAt = 6.0; // the time-stamp step
constexpr double kJudgeAt = 10.0;
constexpr uint32_t kDetectAfterMs = 5000;

bool softwareOk(uint32_t softwareVersion);

// Level k (0..5, table rows 7..12) of raw value raw (1/1000): over its limit.
// Rows 7..9 and 11 compare in double precision, rows 10 and 12 in single.
bool levelOverLimit(int k, uint16_t raw);
// The same, with the exemption of 30000..30999 and the window 4 s <= t < 5 s.
bool levelFault(int k, uint16_t raw, double secsSinceStart);

bool clockOk(uint32_t sysClock);
// A detection state of 2 once the module has run for more than 5 s.
bool detectFault(uint8_t state, uint32_t timeStampMs);
// Status bytes A, B, C, D (which = 0..3) against 0, 32, 51, 0.
bool statusOk(int which, uint8_t value);

// 832, 835, 838, 8332 as numbers; else four characters cut from the hex text.
QString boardText(uint32_t modelWord);

// The module restarted when its time stamp fell below the largest seen.
inline bool restarted(uint32_t timeStampMs, uint32_t maxTimeStampMs) { return timeStampMs < maxTimeStampMs; }

} // namespace Factory835Rules
