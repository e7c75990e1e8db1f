// The judgement of one bottom board's IMUs, plain and without a window: the
// texts of the board table's 33 rows, their colours and the board's count of
// failure marks, from one copy of the board's status row.
//
// Three rules judge each unshielded IMU:
// - agreement: in the compared rows every IMU whose value differs from the mean
//   of the row's unshielded values turns yellow (and counts, except row 10);
//   integer fields are compared exactly, floats are not compared;
// - expected flag: with an expected flag set, an IMU whose calib_flag_h differs
//   turns red and counts;
// - I2C loss: a loss counter that rose by more than 2 (unsigned difference)
//   since its last mark turns red, counts and becomes the new mark.
// A shielded IMU takes part in no rule and is grey in rows 0 to 28.
#pragma once
#include "ImuStatusTable.h"

#include <QString>
#include <array>
#include <cstdint>

enum class CellMark : uint8_t { Plain, Yellow, Red, Gray };

constexpr int kBoardTableRows = 33;   // named rows of a board table (of its 40)
constexpr int kTotalsQuantities = 30; // rows 0 to 29 can be shown in the totals
extern const char *const boardTableRowNames[kBoardTableRows];

using ShieldRow = std::array<bool, ImuStatusTable::kImus>;
using I2cMarks = std::array<uint32_t, ImuStatusTable::kImus>;

struct BoardTableRows {
    QString text[kBoardTableRows][ImuStatusTable::kImus];
    CellMark mark[kBoardTableRows][ImuStatusTable::kImus] = {};
    int failCount = 0;
};

// Fills the rows of one board; lastI2cLoss holds the IMUs' marks and moves at
// every red I2C mark.
BoardTableRows judgeBoard(const ImuStatusTable::Board &board, const ShieldRow &shielded, uint32_t expectedFlag,
                          I2cMarks &lastI2cLoss);

// The agreement rule over one row of values: marks yellow every unshielded
// value that differs from the mean of the unshielded values. Returns the number
// marked (0 when all agree or all are shielded).
int markDisagreement(const std::array<double, ImuStatusTable::kImus> &values, const ShieldRow &shielded,
                     CellMark marks[ImuStatusTable::kImus]);

// printf's %g of the value as a 32-bit float: 774 → "774", 16909060 → "1.69091e+07".
QString generalFormat(double value);
QString fixed4(float value);
// The 32 cpuid bytes as 64 lower-case hexadecimal digits in stored order.
QString cpuIdText(const uint8_t bytes[32]);

// The per-board state of the status summary (label 73): board number and
// "_unconnected" (never answered since the links were connected, or its link
// is down), "_fail" (marks in the last table refresh) or "_pass".
QString boardStateText(int boardNumber, bool alive, bool linkUp, int failCount);
