// Device commands the station broadcasts to every bottom board, and the
// calibration flags a finished run leaves in the IMUs.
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
