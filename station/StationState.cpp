/*
 * Defines the link flags, run flag and supply state shared across threads and pages; the numbers
 * start at zero.
 */
#include "StationState.h"

std::atomic<uint8_t> turnTableConnectedFlag{0};
std::atomic<uint8_t> netConnectedFlag{0};
std::atomic<uint8_t> hothouseConnectedFlag{0};
std::atomic<uint8_t> dcPowerConnectedFlag{0};
ExpectedCalibFlag expectedCalibFlag;
std::atomic<uint32_t> lastTurntableRxTime{0};
std::atomic<uint8_t> connectedDcModel{0};
SharedTable<DcSetpointFrame> dcSetpointFrame;
