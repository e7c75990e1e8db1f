// The normal chamber run ("温补+复测") as a state machine of one-second ticks:
// ramp to the start temperature, soak, ramp to the stop temperature, soak, for
// each loop (loop 0 calibrates, odd loops retest), then 25 °C and a final soak.
// Each tick returns what the page has to do, in order: chamber set-points, the
// DC supply's control codes, status texts and debug lines. The page owns the
// timer and the widgets; this piece owns the counters and the time plan.
//
// Beyond the plain plan a run gives up: each ramp has a time limit (twice its
// planned time plus 30 min), and a chamber that has not reported for the
// silence limit ends the run. Either failure ends it without the flag and the
// report.
#pragma once
#include "ChamberTimePlan.h"

#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>

class ChamberRun
{
public:
    enum State : uint8_t { ToStart = 0, SoakStart = 1, ToStop = 2, SoakStop = 3, ToRoom = 4, SoakRoom = 5 };

    struct Action {
        enum Kind {
            SetSlope,    // value: °C/min
            SetTarget,   // value: °C
            DcCode,      // value: a dcControlCodes entry
            ClearTables, // the results tables start afresh
            Status,      // text: the status field
            TargetField, // value: the target field
            Debug,       // text: a debug line
            Finished,    // the 25 °C soak is over: the run's end
            Failed,      // text: why the run gave up
        };
        Kind kind;
        int value = 0;
        QString text;
        bool operator==(const Action &o) const { return kind == o.kind && value == o.value && text == o.text; }
    };

    struct Inputs {
        float temperature = 0.0f;  // the chamber's temperature as the page shows it
        int slope = 1;             // the form's slope now (set for each ramp to the stop temperature)
        bool tempCycling = false;  // no supply codes during the loops
        bool chamberSilent = false; // no reading for the silence limit
        // The early end of the stop soak: every live IMU is above the stop
        // temperature. Asked only in the stop soak.
        std::function<bool()> allImusPastStop;
    };

    ChamberRun(const ChamberRunParams &params, const ChamberTimePlan &plan);

    // Advances the counters by one second; the label texts below then hold.
    void advance();
    // The state steps of this tick, in the order 0 to 5.
    QVector<Action> steps(const Inputs &in);
    // advance() then steps().
    QVector<Action> tick(const Inputs &in);

    uint8_t state() const { return m_state; }
    uint32_t stateSeconds() const { return m_stateSeconds; }
    uint32_t runSeconds() const { return m_runSeconds; }
    uint32_t loop() const { return m_loop; }
    uint32_t elapsedEstimate() const { return m_elapsed; }
    const ChamberTimePlan &plan() const { return m_plan; }
    const ChamberRunParams &params() const { return m_params; }
    bool isOver() const { return m_over; }
    // The time limit of the ramp under way (s), 0 outside a ramp.
    uint32_t rampLimitSeconds() const { return m_rampLimit; }

    QString runTimeText() const;  // "运行时间：H小时M分钟"
    QString leftTimeText() const; // "剩余时间：H小时M分钟", never negative
    QString loopText() const;     // "温补", "复测" or the loop number

    // The loop field's text as the heat-box log carries it: a number, 0 for
    // the words.
    static int loopNumberOf(const QString &loopText) { return loopText.toInt(); }

private:
    bool reached(float T, float x) const;
    float P() const;
    void enterRamp(float fromTemp, float toTemp, float ratePerMin);
    void handOverToRoom(QVector<Action> &out, bool fromSoakEnd);
    void stopSoakEnd(QVector<Action> &out, const Inputs &in);
    uint16_t loopCode(bool start) const;
    void fail(QVector<Action> &out, const QString &why);

    ChamberRunParams m_params;
    ChamberTimePlan m_plan;
    uint8_t m_state = ToStart;
    uint32_t m_stateSeconds = 0;
    uint32_t m_runSeconds = 0;
    uint32_t m_loop = 0;
    uint32_t m_elapsed = 0;
    uint32_t m_rampLimit = 0;
    bool m_rampPlanned = false;
    bool m_over = false;
};

#include "ImuStatusTable.h"
#include <array>

// The early end of the stop soak: false while the peer station is heard, while
// no linked board has a live IMU, or while a live IMU that is in a temperature
// step (56001 to 58003) is at or below stopTemp.
bool allLiveImusPastStop(const ImuStatusTable &table, const std::array<bool, 16> &linked, float stopTemp,
                         bool peerHeard);
