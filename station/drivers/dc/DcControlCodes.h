// The codes the DC supply worker runs (dcControlCodes): power the boards on or
// off, start their streams, and send the temperature calibration and retest
// steps until the IMUs confirm them. The chamber run and the Allan retest send
// them; WorkerThread_DC_power::rev_dc_control carries out each one's steps.
#pragma once
#include <cstdint>

namespace dcControlCodes {
constexpr uint16_t PowerOn = 101;
constexpr uint16_t PowerOff = 102;
constexpr uint16_t TempCalibPrepare = 103;
constexpr uint16_t TempRetestPrepare = 104;
constexpr uint16_t TempCalibStart = 56001;
constexpr uint16_t TempCalibStop = 56003;
constexpr uint16_t TempRetestStart = 58001;
constexpr uint16_t TempRetestStop = 58003;
constexpr uint16_t EndAt25 = 65530;

// True for a code of the table; any other code is only noted.
bool isKnown(uint16_t code);
// The debug line a code writes before its steps ("开启电源命令" …), empty
// when it writes none.
const char *firstDebugLine(uint16_t code);
} // namespace dcControlCodes
