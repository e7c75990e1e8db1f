// Station settings: process-wide timing and equipment options of the
// calibration station, and the run state that the chamber automation shares
// with the turntable worker.
//
// Thread contract: every value here is written only in the GUI thread (the
// settings dialog, the chamber automation) and read at any time by the
// turntable, chamber and DC-supply workers. Each is one atomic of one byte or
// one float, so a reader sees either the old or the new value; readers load a
// value afresh at each use, so a change takes effect at the next step that
// reads it. Values without a settings key start from these defaults at every
// program start; the dialog applies the defaults of turntable types 3 and 4.
#pragma once
#include <atomic>
#include <cstdint>

// Dwell times of the turntable scripts, whole seconds.
inline std::atomic<uint8_t> turnTableMoveTime{10};       // every move, re-centring and trigger wait
inline std::atomic<uint8_t> accelDwellTime{45};          // rest at each 12-position accelerometer position
inline std::atomic<uint8_t> gyroDwellTime{45};           // each hold of the gyro rate run
inline std::atomic<uint8_t> gyroNonlinearDwellTime{50};  // each rate step of gyro nonlinearity and scale factor
inline std::atomic<uint8_t> accelNonlinearDwellTime{45}; // rest at each accelerometer nonlinearity position

inline std::atomic<float> calibTargetRate{100.0f};       // deg/s, kept and shown by the dialog only
inline std::atomic<uint8_t> staticRetestCountdown{10};   // minutes, Allan static retest
inline std::atomic<float> chamberCoolingRate{2.0f};      // °C/min, chamber run estimate
inline std::atomic<uint8_t> imuPlotEnabled{0};
inline std::atomic<uint8_t> tempCyclingMode{0};
inline std::atomic<uint8_t> dualComputerMode{0};
inline std::atomic<uint8_t> dcSupplyType{0};
// Set-voltage, set-current, measured-voltage and measured-current full scales
// of the DC supply (the 3030 model by default).
inline std::atomic<float> dcSupplyFullScale[4]{{31.0f}, {31.0f}, {34.0f}, {34.0f}};

// Run kind of the chamber automation, read by the constant-heat rotation:
// 1 or 3 gyro and 12 positions, 2 those and both nonlinearity runs, other
// values no motion.
inline std::atomic<uint8_t> advancedCalibType{0};
