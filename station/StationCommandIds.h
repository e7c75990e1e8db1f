// Device commands the station broadcasts to every bottom board (their ids,
// and the table stationCommandIds of each one's arguments and trigger), and
// the calibration flags a finished run leaves in the IMUs.
#pragma once
#include "CommandIds.h"

#include <QDate>
#include <cstdint>

namespace StationCmd {
constexpr uint16_t CalibDate = 30007;       // cm3 = today's date, yyMMdd
constexpr uint16_t RetestDate = 30014;      // cm3 = a date, yyMMdd
constexpr uint16_t AdvancedCalib = CommandIds::StationStep1;
constexpr uint16_t AdvancedRetest = CommandIds::StationStep2;
constexpr uint16_t TempCalibPrepare = 56000;
constexpr uint16_t TempCompStart = 56001;
constexpr uint16_t TempCompStop = 56003;
constexpr uint16_t AccelCalib = 56004;
constexpr uint16_t GyroCalib = 56007;
constexpr uint16_t GyroNonlinCalib = 56010;
constexpr uint16_t AccelNonlinCalib = 56013;
constexpr uint16_t ClearCalibFlag = 57000;
constexpr uint16_t SingleImuMode = 57011;
constexpr uint16_t TempRetestPrepare = 58000;
constexpr uint16_t TempRetestStart = 58001;
constexpr uint16_t TempRetestStop = 58003;
constexpr uint16_t AccelRetest = 58004;
constexpr uint16_t GyroRetest = 58007;
constexpr uint16_t GyroNonlinRetest = 58010;
constexpr uint16_t AccelNonlinRetest = 58013;
constexpr uint16_t AllanStatic = 58016;
constexpr uint16_t AllanDone = 58017; // calib_status of an IMU that finished an Allan run
constexpr uint16_t Allan4h = 58416;
constexpr uint16_t AllanImu32 = 58616;
constexpr uint16_t Reset = 59999;
} // namespace StationCmd

// The date argument of 30007 and 30014: yyMMdd read as a decimal number
// (2023-06-20 gives 230620).
inline uint32_t stationDateWord(const QDate &date)
{
    return uint32_t(date.toString(QStringLiteral("yyMMdd")).toUInt());
}

// What a broadcast carries besides its id; every argument not named is 0.
enum class StationCmdArgument : uint8_t {
    None,
    Today,         // cm3 = today's date (stationDateWord)
    StreamRequest, // the stream request's own arguments, sent once by its senders
};

// One device command the station broadcasts to every board.
struct StationCommandId {
    uint16_t id;
    StationCmdArgument argument;
    uint8_t triggerLabel; // the worker label that broadcasts it; 0: sent by a page or a run
    int waitBeforeMs;     // pause (with events) before it among its label's broadcasts
};

// stationCommandIds: every broadcast, in id order; a label's broadcasts go
// out in this order. Senders besides the labels are named per row.
inline constexpr StationCommandId stationCommandIds[] = {
    {3, StationCmdArgument::StreamRequest, 0, 0},          // stream start: start button, DC power-on
    {StationCmd::CalibDate, StationCmdArgument::Today, 46, 0}, // also the acc. start button, the chamber calibration
    {StationCmd::RetestDate, StationCmdArgument::Today, 0, 0}, // command page "加表陀螺复测"
    {StationCmd::AdvancedCalib, StationCmdArgument::None, 48, 0}, // also the chamber calibration
    {StationCmd::AdvancedRetest, StationCmdArgument::None, 49, 0}, // also the chamber retest
    {StationCmd::TempCalibPrepare, StationCmdArgument::None, 0, 0}, // DC supply code 103
    {StationCmd::TempCompStart, StationCmdArgument::None, 0, 0},    // command page, DC supply
    {StationCmd::TempCompStop, StationCmdArgument::None, 0, 0},     // command page, DC supply
    {StationCmd::AccelCalib, StationCmdArgument::None, 46, 100},    // 100 ms after 30007
    {StationCmd::GyroCalib, StationCmdArgument::None, 47, 0},       // also the gyro start button
    {StationCmd::GyroNonlinCalib, StationCmdArgument::None, 50, 0},
    {StationCmd::AccelNonlinCalib, StationCmdArgument::None, 51, 0},
    {StationCmd::ClearCalibFlag, StationCmdArgument::None, 0, 0},     // command page
    {StationCmd::SingleImuMode, StationCmdArgument::None, 0, 0},      // command page
    {StationCmd::TempRetestPrepare, StationCmdArgument::None, 0, 0},  // DC supply code 104
    {StationCmd::TempRetestStart, StationCmdArgument::None, 0, 0},    // command page, DC supply
    {StationCmd::TempRetestStop, StationCmdArgument::None, 0, 0},     // command page, DC supply
    {StationCmd::AccelRetest, StationCmdArgument::None, 65, 0},
    {StationCmd::GyroRetest, StationCmdArgument::None, 66, 0},
    {StationCmd::GyroNonlinRetest, StationCmdArgument::None, 67, 0},
    {StationCmd::AccelNonlinRetest, StationCmdArgument::None, 68, 0},
    {StationCmd::AllanStatic, StationCmdArgument::None, 0, 0}, // command page, static Allan retest
    {StationCmd::Allan4h, StationCmdArgument::None, 0, 0},     // command page, advanced Allan run
    {StationCmd::AllanImu32, StationCmdArgument::None, 0, 0},  // command page
    {StationCmd::Reset, StationCmdArgument::None, 0, 0},       // command page
};

// The row of a broadcast id; nullptr for an id the station does not broadcast.
inline const StationCommandId *findStationCommandId(uint16_t id)
{
    for (const StationCommandId &row : stationCommandIds)
        if (row.id == id)
            return &row;
    return nullptr;
}

// The third argument of a broadcast of row on the given day.
inline uint32_t stationCommandCm3(const StationCommandId &row, const QDate &today)
{
    return row.argument == StationCmdArgument::Today ? stationDateWord(today) : 0;
}
