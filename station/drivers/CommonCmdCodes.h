// commonCmdCodes: the script codes of rev_common_cmd, as data. Each code has
// an optional run title (label 75), its runs in order, what it does to the
// planned run length and how it ends.
#pragma once
#include <cstdint>

namespace commonCmdCodes {
extern const char *const trackingFailureText; // "转台跟踪异常，取消标定!"
extern const char *const rotationFailureText; // "转台跟踪异常，恒温转动已取消!"
enum : uint8_t {
    TurnTableTest = 1,
    FactoryCalib = 2,
    Calib = 3,
    Retest = 4,
    ScaleFactor = 5,
    AccelGyroCalib = 6,
    AccelGyroRetest = 7,
    GyroNonlinearCalib = 8,
    GyroNonlinearRetest = 9,
    AccelNonlinearCalib = 10,
    AccelNonlinearRetest = 11,
    GPosition1 = 12,
    GPosition4 = 15,
    AccelCalibOnly = 16,
    GyroCalibOnly = 17,
    EnableInner = 30,
    EnableOuter = 31,
    DisableInner = 32,
    DisableOuter = 33,
    SelfTest = 40,
};
}

// One run of a code.
enum class TurnTableRunKind : uint8_t {
    Accel,          // A(mode): 12-position accelerometer run
    Gyro,           // G(mode) at 100 deg/s
    GyroNonlinear,  // GN(mode), advanced form
    AccelNonlinear, // AN(mode), advanced form
    ScaleFactor,    // SF
    GPosition,      // g-value position arg (1 to 4)
    EnableX,
    EnableY,
    UnEnableX,
    UnEnableY,
    SelfTest,
};

struct TurnTableRun
{
    TurnTableRunKind kind;
    uint8_t arg; // mode, or the g-value position
};

enum class CommonCmdPlan : uint8_t { Unchanged, FactoryEstimate, Fixed1020 };
// None: return after the action (runActive stays set). RunEnd: label 62.
// TrackedRunEnd: label 84 "0min", the tracking check, then label 62.
enum class CommonCmdEnd : uint8_t { None, RunEnd, TrackedRunEnd };

struct CommonCmdCode
{
    uint8_t code;
    const char *title; // label 75 text, or nullptr
    CommonCmdPlan plan;
    CommonCmdEnd end;
    uint8_t runCount;
    TurnTableRun runs[8];
};

// True when the code ends with label 62 (or fails): every code but those
// without a run end (g-value positions, drive switches, self-test).
bool commonCmdHasRunEnd(uint8_t code);

// The entry of a code; nullptr for a code outside the table, which only ends the run.
const CommonCmdCode *findCommonCmdCode(uint8_t code);
