// The summary layout of the totals table, plain and without a window: per
// board its calib_flag_h (with the flag's text), calib_status, 6pos_count and
// temperature rows, their marks, the list of IMUs whose flag is not the one the
// last run should have left, and the pass statistics.
#pragma once
#include "BoardJudgement.h"

#include <QString>
#include <QStringList>

constexpr int kSummaryRows = 84;      // rows of the summary layout
constexpr int kSummaryNamedRows = 66; // 4 × 16 board rows, version, serial
constexpr int kSummaryVersionRow = 64;
constexpr int kSummarySerialRow = 65;
// Column 0 of the named rows: "calib_flag_h-1" … "temp-16", "底板版本号", "底板序列号".
QStringList summaryRowNames();

struct SummaryBoard {
    bool linked = false; // its link is up
    bool alive = false;  // it answered the version request
    ImuStatusTable::Board data{};
    ShieldRow shielded{};
};

struct TotalsSummary {
    // Rows 0 to 63; a row of a board without link is not written.
    QString text[64][ImuStatusTable::kImus];
    CellMark mark[64][ImuStatusTable::kImus] = {};
    bool rowWritten[64] = {};
    QString ngList; // "底板b-i; " per IMU whose flag differs
    int ngCount = 0;
    // Statistics, written only while an expected flag is set.
    bool statsWritten = false;
    QString okNum, ngNum, okPercent;
};

// Unshielded IMUs that have reported (time_ms not 0) on linked boards.
int countAliveImus(const SummaryBoard boards[16]);
TotalsSummary summarizeTotals(const SummaryBoard boards[16], uint32_t expectedFlag, int aliveImuTotal);
// 100 − ng ÷ alive × 100 in single precision, two decimals and "%"; "N/A"
// without an alive IMU.
QString passRateText(int aliveImuTotal, int ng);
