/*
 * Holds the turntable script codes as one constant table and looks them up. findCommonCmdCode
 * scans it, and commonCmdHasRunEnd builds on that lookup, so both always agree on which codes
 * exist. The table never changes after start-up, so concurrent reads need no lock.
 */
#include "CommonCmdCodes.h"

namespace {
using K = TurnTableRunKind;
using P = CommonCmdPlan;
using E = CommonCmdEnd;

// runCount must equal the number of runs listed, at most 8: the unlisted ones are zero-filled, and
// a zero run reads as {Accel, 0}, a real run. Code 6 lists two runs and says 2; a 3 there would
// add a second accelerometer run.
const CommonCmdCode table[] = {
    {1, "一键转台测试", P::Unchanged, E::RunEnd, 4,
     {{K::Accel, 3}, {K::Gyro, 3}, {K::GyroNonlinear, 3}, {K::AccelNonlinear, 3}}},
    {2, "一键转台标定-835x生产", P::FactoryEstimate, E::TrackedRunEnd, 8,
     {{K::Accel, 0}, {K::Gyro, 0}, {K::GyroNonlinear, 0}, {K::AccelNonlinear, 0},
      {K::Accel, 1}, {K::AccelNonlinear, 1}, {K::Gyro, 1}, {K::GyroNonlinear, 1}}},
    {3, "一键转台标定", P::Unchanged, E::RunEnd, 4,
     {{K::Accel, 0}, {K::Gyro, 0}, {K::GyroNonlinear, 0}, {K::AccelNonlinear, 0}}},
    {4, "一键转台复测", P::Unchanged, E::RunEnd, 4,
     {{K::Accel, 1}, {K::AccelNonlinear, 1}, {K::Gyro, 1}, {K::GyroNonlinear, 1}}},
    {5, "标度因子测试", P::Unchanged, E::RunEnd, 1, {{K::ScaleFactor, 0}}},
    {6, "加速度计+陀螺仪标定", P::Fixed1020, E::TrackedRunEnd, 2, {{K::Accel, 0}, {K::Gyro, 0}}},
    {7, "加速度计+陀螺仪复测", P::Fixed1020, E::RunEnd, 2, {{K::Accel, 1}, {K::Gyro, 1}}},
    {8, "陀螺非线性标定", P::Unchanged, E::RunEnd, 1, {{K::GyroNonlinear, 0}}},
    {9, "陀螺非线性复测", P::Unchanged, E::RunEnd, 1, {{K::GyroNonlinear, 1}}},
    {10, "加表非线性标定", P::Unchanged, E::RunEnd, 1, {{K::AccelNonlinear, 0}}},
    {11, "加表非线性复测", P::Unchanged, E::RunEnd, 1, {{K::AccelNonlinear, 1}}},
    {12, nullptr, P::Unchanged, E::None, 1, {{K::GPosition, 1}}},
    {13, nullptr, P::Unchanged, E::None, 1, {{K::GPosition, 2}}},
    {14, nullptr, P::Unchanged, E::None, 1, {{K::GPosition, 3}}},
    {15, nullptr, P::Unchanged, E::None, 1, {{K::GPosition, 4}}},
    {16, nullptr, P::Unchanged, E::RunEnd, 1, {{K::Accel, 0}}},
    {17, nullptr, P::Unchanged, E::RunEnd, 1, {{K::Gyro, 0}}},
    {30, nullptr, P::Unchanged, E::None, 1, {{K::EnableX, 0}}},
    {31, nullptr, P::Unchanged, E::None, 1, {{K::EnableY, 0}}},
    {32, nullptr, P::Unchanged, E::None, 1, {{K::UnEnableX, 0}}},
    {33, nullptr, P::Unchanged, E::None, 1, {{K::UnEnableY, 0}}},
    {40, nullptr, P::Unchanged, E::None, 1, {{K::SelfTest, 0}}},
};
} // namespace

const CommonCmdCode *findCommonCmdCode(uint8_t code)
{
    // Codes are unique, so the first match is the only one. The result points into the static
    // table: it stays valid and must not be deleted.
    for (const CommonCmdCode &entry : table)
        if (entry.code == code)
            return &entry;
    return nullptr;
}

bool commonCmdHasRunEnd(uint8_t code)
{
    const CommonCmdCode *entry = findCommonCmdCode(code);
    // An unknown code counts as having a run end: 18 finds no entry and gives true, 12 has None
    // and gives false, 6 has TrackedRunEnd and gives true.
    return !entry || entry->end != CommonCmdEnd::None;
}

namespace commonCmdCodes {
const char *const trackingFailureText = "转台跟踪异常，取消标定!";
const char *const rotationFailureText = "转台跟踪异常，恒温转动已取消!";
} // namespace commonCmdCodes
