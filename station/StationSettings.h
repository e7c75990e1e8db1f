// The station settings: timing and equipment options that the settings dialog
// sets and every station piece reads directly. Written only in the GUI thread
// (the dialog's OK and its construction); read by the turntable scripts and the
// instrument workers in their threads. Each value is one byte or one float,
// stored in one step, so a reader sees a change at its next read.
#pragma once
#include <QString>
#include <atomic>
#include <cstdint>

class QSettings;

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
// The supply model's index in the dialog's selector (DcType); it preselects
// the model there.
extern std::atomic<uint8_t> dcSupplyType;

// Full scales of the supply's raw register range: set voltage, set current,
// measured voltage, measured current.
struct DcFullScale {
    float setVoltage;
    float setCurrent;
    float measuredVoltage;
    float measuredCurrent;
};
DcFullScale dcSupplyFullScale();
void setDcSupplyFullScale(const DcFullScale &scale);

namespace StationSettingsKeys {
extern const char *const TurnTableType;  // "turnTableType/type"
extern const char *const DcType;         // "main_index/DC_type"
extern const char *const CoolingRate;    // "main_index/global_hot_house_temperature_down_speed"
extern const char *const DualComputer;   // "main_index/global_dual_computer_temp_calib_flag"
extern const char *const DcMaxVoltage;   // "main_index/DC_Max_VOLTAGE_NOW"
extern const char *const DcMaxCurrent;   // "main_index/DC_Max_CURRENT_NOW"
// Installation values: the MES server's host (empty: no report is sent) and
// port. The network chamber's LAN address is its worker's
// (WorkerThread_hothouse.h).
extern const char *const MesHost; // "mes/host"
extern const char *const MesPort; // "mes/port"
} // namespace StationSettingsKeys

constexpr int kMesDefaultPort = 1080;

// The supply models of the dialog's model selector, by item index.
struct DcSupplyModel {
    const char *itemText;  // the selector's item
    const char *labelText; // the DC page's "电源型号：…" label
    const char *debugLine; // written when the model is applied
    DcFullScale scale;
};
constexpr int kDcSupplyModels = 4;
// Index 0 ("UNKNOWN") keeps the full scales in force: its scale is not used.
const DcSupplyModel &dcSupplyModel(int index);
bool dcSupplyModelHasScale(int index);

// The defaults of the dwell times and target rate for a turntable type (types
// 3 and 4 are the turntables with chamber).
struct DwellDefaults {
    uint8_t accel, gyro, gyroNonlinear, accelNonlinear;
    float targetRate;
};
DwellDefaults dwellDefaults(int turnTableType);

// Field readers of the dialog. A dwell time or countdown is a whole number
// from 0 to 255; a cooling rate is a number above 0; a target rate is a number.
bool parseByteSetting(const QString &text, uint8_t &out);
bool parseCoolingRate(const QString &text, float &out);
bool parseTargetRate(const QString &text, float &out);
// Shortest of fixed or exponent notation with 6 significant digits ("2", "60").
QString settingNumberText(float value);

// The 13-byte set-point request: address 0x11, function 0x10, register 3,
// three registers, six bytes, voltage and current raw (high byte first), output
// off. Raw = value × 65535 ÷ the set full scale, in single precision, truncated
// (a value outside the range is held at its ends).
void buildDcSetpointFrame(float voltage, float current, const DcFullScale &scale, uint8_t out[13]);
