// The judgement rules of the screening table: what each row shows and when a
// module's value in it fails, at a given tick count of the run.
#pragma once
#include "ScreeningRecord.h"

#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>

// What the modules are judged against. The version texts are the operator's;
// the other three are settings and may be unset, in which case nothing is
// judged against them.
struct ScreeningReferences {
    QString softwareVer;
    QString hardwareVer;
    QString boardVer;
    std::optional<uint32_t> streamMode;
    std::optional<uint32_t> sysClk;
    std::optional<float> bias2Limit;

    // A whole number in decimal; empty or anything else is unset.
    static std::optional<uint32_t> wholeNumber(const QString &text);
    // A finite positive number; empty or anything else is unset.
    static std::optional<float> limit(const QString &text);
};

class ScreeningJudge
{
public:
    static constexpr int kRows = 32;       // rows of the table
    static constexpr int kFilledRows = 28; // rows 0..27 carry values
    enum Row {
        FirstWord = 0,
        SoftwareVer = 1,
        HardwareVer = 2,
        BoardVer = 3,
        Sn = 4,
        GyroNum = 5,
        AccelNum = 6,
        LpType = 7,
        StreamMode = 8,
        CalibFlag = 9,
        ImuFCode = 10,
        ConfigFCode = 11,
        CalibParamFCode = 12,
        SlaveStatus = 13,
        AccNorm = 14,
        SysClk = 15,
        State82 = 16,
        State99 = 17, // 17..20
        State103 = 21,
        Bias1 = 22, // 22..24
        Bias2 = 25, // 25..27
    };
    using Records = std::array<ScreeningRecord, ScreeningRecord::kModules>;
    using Failures = std::array<std::bitset<kRows>, ScreeningRecord::kModules>;

    static QString rowTitle(int row);
    // The row's value as shown: integers in unsigned decimal, floats with six
    // significant digits, the board version as its characters.
    static QString cellText(const ScreeningRecord &r, int row);
    // A kept row is written only while its cell is not marked, so a failed
    // value stays on screen.
    static bool isKept(int row);
    // Rows whose value every present module must share.
    static bool isUniformityRow(int row);
    static uint32_t rowValue(const ScreeningRecord &r, int row);

    // The limits and references of one row of one module at a tick count
    // (uniformity aside).
    static bool ownCheckFails(const ScreeningRecord &r, int row, uint32_t tick, const ScreeningReferences &refs);
    // Every present module's failing rows. A uniformity row passes when every
    // present module shows the same value; otherwise the modules that differ
    // from the value most of them share are marked, and when no value is
    // shared by more modules than any other, every present module is. Values
    // compare exactly. Absent modules are not judged.
    static Failures judge(const Records &records, uint32_t tick, const ScreeningReferences &refs);
};
