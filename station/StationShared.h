// Station values the command page shares with the station page (GUI thread).
#pragma once
#include <cstdint>

// calib_flag_h every unshielded IMU must show after the last finished run; 0: none.
extern uint32_t expectedCalibFlag;
// Whole UTC seconds of the last turntable status; 0 until the first.
extern uint32_t lastTurntableRxTime;
