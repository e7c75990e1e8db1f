// The normal chamber run's parameters and its time plan: how long the ramps,
// the soaks and the whole run take, in whole seconds, from the form's values,
// the chamber's temperature at the start and the station's cooling rate.
#pragma once
#include <QString>
#include <cstdint>

// The form's five whole numbers, copied at the start of a run.
struct ChamberRunParams {
    int loops = 2;
    int startTemp = -40;   // °C
    int stopTemp = 85;     // °C
    int startSoakMin = 60;
    int stopSoakMin = 60;
};

struct ChamberTimePlan {
    float startTemp = 25.0f; // the chamber's temperature when the plan was made
    float heatRate = 1.0f;   // °C/min, the form's slope
    float coolingRate = 2.0f;
    uint32_t loopTime = 0;    // s, one loop from the start temperature and back
    uint32_t totalEstimate = 0; // s, the whole run with the final 25 °C soak

    // startTempText empty: the chamber reads nothing yet and 25 °C is taken.
    static ChamberTimePlan make(const ChamberRunParams &p, const QString &startTempText, float heatRate,
                                float coolingRate);

    // Seconds planned from the start temperature to the loop's first soak.
    float firstRampSeconds(const ChamberRunParams &p) const;
    float heatingSeconds(const ChamberRunParams &p) const; // start to stop temperature
};

// "H小时M分钟" of whole seconds (negative counts as 0).
QString hoursMinutesText(int64_t seconds);

// The final soak at 25 °C after the last loop (s).
constexpr uint32_t kChamberFinalSoakSeconds = 1800;
constexpr int kChamberRoomTemperature = 25;
