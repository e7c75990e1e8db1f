/*
 * Holds the station's timing and equipment options in atomics with usable start values, and
 * converts between dialog text, supply models and register words. The parse functions write their
 * output only on success, so a refused entry leaves the caller's value as it was. A model row
 * supplies full scales, setDcSupplyFullScale puts a set in force, and buildDcSetpointFrame scales
 * with the set it is handed, not with the stored one.
 */
#include "StationSettings.h"

#include <cmath>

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

namespace {
std::atomic<float> g_scale[4] = {{31.0f}, {31.0f}, {34.0f}, {34.0f}};

// The row position is the model index, and dcSupplyModelHasScale counts on row 0 being the one
// without a scale of its own.
const DcSupplyModel kModels[kDcSupplyModels] = {
    {"UNKNOWN", "电源型号：UNKNOWN", "", {31.0f, 31.0f, 34.0f, 34.0f}},
    {"3030（31V,31A）", "电源型号：3030（限压31V,限流31A）", "电源设置3030", {31.0f, 31.0f, 34.0f, 34.0f}},
    {"3020（31V,21A）", "电源型号：3020（限压31V,限流21A）", "电源设置3020", {31.0f, 21.0f, 34.0f, 24.0f}},
    {"4520（45.5V,20.5A）", "电源型号：4520（限压45.5V,限流20.5A）", "电源设置4520", {45.5f, 20.5f, 50.0f, 20.0f}},
};

// Scales a value to the 16-bit register range. The negated comparisons also catch NaN, which would
// slip past a plain "<= 0" test; converting NaN or an out-of-range float to uint16_t is undefined.
// Example: 12 V at a full scale of 31 V gives 25368.39, truncated to 25368 (0x6318).
uint16_t rawOf(float value, float fullScale)
{
    if (!(fullScale > 0.0f))
        return 0;
    const float raw = value * 65535.0f / fullScale;
    if (!(raw > 0.0f))
        return 0;
    if (raw >= 65535.0f)
        return 65535;
    return uint16_t(raw);
}
} // namespace

DcFullScale dcSupplyFullScale()
{
    return {g_scale[0].load(), g_scale[1].load(), g_scale[2].load(), g_scale[3].load()};
}

void setDcSupplyFullScale(const DcFullScale &scale)
{
    g_scale[0] = scale.setVoltage;
    g_scale[1] = scale.setCurrent;
    g_scale[2] = scale.measuredVoltage;
    g_scale[3] = scale.measuredCurrent;
}

namespace StationSettingsKeys {
const char *const TurnTableType = "turnTableType/type";
const char *const DcType = "main_index/DC_type";
const char *const CoolingRate = "main_index/global_hot_house_temperature_down_speed";
const char *const DualComputer = "main_index/global_dual_computer_temp_calib_flag";
const char *const DcMaxVoltage = "main_index/DC_Max_VOLTAGE_NOW";
const char *const DcMaxCurrent = "main_index/DC_Max_CURRENT_NOW";
const char *const MesHost = "mes/host";
const char *const MesPort = "mes/port";
} // namespace StationSettingsKeys

const DcSupplyModel &dcSupplyModel(int index)
{
    // An index outside the table falls back to row 0, so the returned reference is valid for every
    // int.
    return kModels[(index >= 0 && index < kDcSupplyModels) ? index : 0];
}

bool dcSupplyModelHasScale(int index)
{
    return index >= 1 && index < kDcSupplyModels;
}

DwellDefaults dwellDefaults(int turnTableType)
{
    if (turnTableType == 3 || turnTableType == 4)
        return {20, 20, 30, 20, 60.0f};
    return {45, 45, 50, 45, 100.0f};
}

bool parseByteSetting(const QString &text, uint8_t &out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    // The range is checked on the int, because the cast below would turn 256 into 0.
    if (!ok || v < 0 || v > 255)
        return false;
    out = uint8_t(v);
    return true;
}

bool parseCoolingRate(const QString &text, float &out)
{
    bool ok = false;
    const float v = text.trimmed().toFloat(&ok);
    // toFloat accepts "inf" and "nan" as numbers, so ok alone does not keep them out.
    if (!ok || !std::isfinite(v) || !(v > 0.0f))
        return false;
    out = v;
    return true;
}

bool parseTargetRate(const QString &text, float &out)
{
    bool ok = false;
    const float v = text.trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

QString settingNumberText(float value)
{
    return QString::number(double(value), 'g', 6);
}

void buildDcSetpointFrame(float voltage, float current, const DcFullScale &scale, uint8_t out[13])
{
    const uint16_t v = rawOf(voltage, scale.setVoltage);
    const uint16_t c = rawOf(current, scale.setCurrent);
    const uint8_t frame[13] = {0x11, 0x10, 0x00, 0x03, 0x00, 0x03, 0x06,
                               uint8_t(v >> 8), uint8_t(v), uint8_t(c >> 8), uint8_t(c), 0x00, 0x00};
    for (int i = 0; i < 13; ++i)
        out[i] = frame[i];
}
