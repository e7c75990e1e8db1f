/*
 * Predicts the run's length from temperatures, rates and soak times, for ChamberRun to correct its
 * estimate against. Both rates are divisors and must not be zero, and the stop temperature is
 * taken to lie above the start temperature.
 */
#include "ChamberTimePlan.h"

#include <cmath>

ChamberTimePlan ChamberTimePlan::make(const ChamberRunParams &p, const QString &startTempText, float heatRate,
                                      float coolingRate)
{
    ChamberTimePlan plan;
    plan.startTemp = startTempText.isEmpty() ? 25.0f : startTempText.toFloat();
    plan.heatRate = heatRate;
    plan.coolingRate = coolingRate;
    const int S = p.startTemp;
    const int E = p.stopTemp;
    const float c = coolingRate;
    const float a = float(p.startSoakMin * 60);
    const float z = float(p.stopSoakMin * 60);
    const float h = float(E - S) / heatRate * 60.0f;
    const float k = float(E - S) / c * 60.0f;
    plan.loopTime = uint32_t(int64_t(z + float(int64_t(a + h)) + k));
    // From 25 °C with S = 0, E = 60, both rates 1 °C/min, 30-minute soaks and two loops: B starts
    // at 1500, is 12300 after the first loop and 21600 on reaching room temperature.
    int64_t B = int64_t(std::fabs(plan.startTemp - float(S)) / c * 60.0f);
    for (int n = 0; n < p.loops - 1; ++n)
        B = int64_t(z + float(int64_t(a + float(B) + h)) + k);
    B = int64_t(z + float(int64_t(a + float(B) + h)) + float(E - kChamberRoomTemperature) / c * 60.0f);
    plan.totalEstimate = uint32_t(B + kChamberFinalSoakSeconds);
    return plan;
}

float ChamberTimePlan::firstRampSeconds(const ChamberRunParams &p) const
{
    return std::fabs(startTemp - float(p.startTemp)) / coolingRate * 60.0f;
}

float ChamberTimePlan::heatingSeconds(const ChamberRunParams &p) const
{
    return float(p.stopTemp - p.startTemp) / heatRate * 60.0f;
}

QString hoursMinutesText(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    // 12300 s gives 3 hours and 25 minutes; leftover seconds are dropped.
    return QStringLiteral("%1小时%2分钟").arg(seconds / 3600).arg(seconds % 3600 / 60);
}
