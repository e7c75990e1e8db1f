// The station settings that the drivers read: the dwell times of the
// turntable scripts and the other process-wide options of the settings
// dialog. Written only in the GUI thread (the dialog's OK and its
// construction); read by the turntable scripts and the instrument workers in
// their threads. Each value is one byte or one float, stored in one step, so a
// reader sees a change at its next read.
#pragma once
#include <atomic>
#include <cstdint>

extern std::atomic<uint8_t> turnTableMoveTime;       // s
extern std::atomic<uint8_t> accelDwellTime;          // s
extern std::atomic<uint8_t> gyroDwellTime;           // s
extern std::atomic<uint8_t> gyroNonlinearDwellTime;  // s
extern std::atomic<uint8_t> accelNonlinearDwellTime; // s
extern std::atomic<float> calibTargetRate;
extern std::atomic<uint8_t> staticRetestCountdown; // min
extern std::atomic<float> chamberCoolingRate;      // °C/min
extern std::atomic<uint8_t> imuPlotEnabled;
extern std::atomic<uint8_t> tempCyclingMode;
extern std::atomic<uint8_t> dualComputerMode;
extern std::atomic<uint8_t> dcSupplyType;
