/*
 * Defines the process-wide settings with the values that hold until others are stored; being
 * constant-initialised, they are in place before any dynamic initialisation can read them.
 */
#include "StationSettings.h"

std::atomic<uint8_t> turnTableMoveTime{10};
std::atomic<uint8_t> accelDwellTime{45};
std::atomic<uint8_t> gyroDwellTime{45};
std::atomic<uint8_t> gyroNonlinearDwellTime{50};
std::atomic<uint8_t> accelNonlinearDwellTime{45};
std::atomic<float> calibTargetRate{100.0f};
std::atomic<uint8_t> staticRetestCountdown{10};
std::atomic<float> chamberCoolingRate{2.0f};
std::atomic<uint8_t> imuPlotEnabled{0};
std::atomic<uint8_t> tempCyclingMode{0};
std::atomic<uint8_t> dualComputerMode{0};
std::atomic<uint8_t> dcSupplyType{0};
