// The chamber-and-turntable run of the tab "带转台温箱-自动" as a state machine
// of one-second ticks. Seven temperature levels: at each the chamber drives to
// an overshoot set-point and soaks there, then settles at the level itself and
// soaks again, and the turntable then runs its constant-heat rotation. A
// calibration-and-retest run goes through the levels twice, first with the
// calibration tables, then with the retest tables. A calibration or a retest
// alone ends at 50 °C, where the chamber is left for 30 minutes before it is
// switched off.
//
// Every time is measured on a monotonic clock of the caller (milliseconds), so
// a tick that is held up neither lengthens a soak nor lets one end early.
// Beyond the plain plan a run gives up: each approach to a set-point or a
// level has a time limit (twice its planned ramp plus 30 min), and so has each
// rotation (twice the level's turntable time plus 10 min).
//
// Each tick returns what the page has to do, in order; the page owns the
// timer, the widgets and the signals to the chamber and the turntable.
#pragma once
#include <QString>
#include <QVector>
#include <array>
#include <cstdint>

// The run kind, as advancedCalibType carries it to the turntable worker.
enum class AdvancedCalibType : uint8_t { Calib = 1, Retest = 2, CalibRetest = 3 };

// The station's dwell settings in seconds: move, accelerometer, gyro, gyro
// nonlinearity, accelerometer nonlinearity.
struct AdvancedDwell {
    uint32_t move = 10, accel = 45, gyro = 45, gyroNonlinear = 50, accelNonlinear = 45;
};

class AdvancedRun
{
public:
    static constexpr int kLevels = 7;
    struct Tables {
        std::array<float, kLevels> setTemps;  // the overshoot set-points
        std::array<float, kLevels> leadTemps; // the levels
    };
    static const Tables &calibTables();
    static const Tables &retestTables();

    // The turntable's run time per level (s): gyro and 12 positions; for a
    // retest also both nonlinearity runs.
    static uint32_t calibTurntableSeconds(const AdvancedDwell &d);
    static uint32_t retestTurntableSeconds(const AdvancedDwell &d);
    // The whole run's estimate (s).
    static uint32_t totalEstimate(AdvancedCalibType type, const AdvancedDwell &d);
    // Each soak at level k (s): 30 minutes at the first level, 15 afterwards.
    static int32_t soakSeconds(int step) { return step == 0 ? 1800 : 900; }

    static constexpr int kFastSlope = 10;          // °C/min, set at each start
    static constexpr int kEndTemperature = 50;     // °C, after the last rotation
    static constexpr int64_t kEndWaitMs = 1800000; // at 50 °C before the chamber goes off
    static constexpr int kRoomTemperature = 25;    // °C, where a stopped run leaves the chamber

    enum Phase : uint8_t {
        ToSetPoint = 0,
        SoakSetPoint = 1,
        ToLevel = 2,
        SoakLevel = 3,
        Rotating = 4, // the turntable's constant-heat rotation
        EndWait = 5,  // at 50 °C until the chamber goes off
        Over = 6,
    };

    struct Action {
        enum Kind {
            SetTarget,   // value: °C
            Log,         // text: a line of the run's log
            Rotate,      // start the turntable's constant-heat rotation
            RetestHalf,  // the calibration half is over: start the retest half
            StopChamber, // switch the chamber off
            Finished,    // the run is over
            Failed,      // text: why the run gave up
        };
        Kind kind;
        int value = 0;
        QString text;
        bool operator==(const Action &o) const { return kind == o.kind && value == o.value && text == o.text; }
    };

    struct Inputs {
        bool hasTemperature = false; // the chamber has shown a reading
        float temperature = 0.0f;    // °C, as the page shows it
        int64_t nowMs = 0;           // the monotonic clock
        AdvancedDwell dwell;         // the dwell settings now
    };

    // coolingRate: °C/min, the station's planned cooling (heating is planned
    // at kFastSlope).
    AdvancedRun(AdvancedCalibType type, float coolingRate);

    // The kind the turntable is to run now (3 turns into 2 at the half).
    AdvancedCalibType kind() const { return m_kind; }
    AdvancedCalibType startedAs() const { return m_type; }
    const Tables &tables() const { return *m_tables; }
    // Step 0, phase 0 of the current tables; returns the first set-point as
    // sent (cut to an integer).
    int16_t restartLevels();
    // The retest half of a calibration-and-retest run: the retest tables and kind 2.
    void enterRetestHalf();

    QVector<Action> tick(const Inputs &in);
    // The turntable's signal that its rotation is over.
    QVector<Action> rotationDone(int64_t nowMs);
    // Stopped by the operator or a lost link: nothing more happens.
    void stop() { m_phase = Over; }

    bool isRunning() const { return m_phase != Over; }
    uint8_t step() const { return m_step; }
    uint8_t phase() const { return m_phase; }
    uint32_t runSeconds() const { return m_runSeconds; }
    // Milliseconds on the run's clock when step k reached its set-point and its level.
    int64_t reachedSetPointMs(int k) const { return m_phaseStart[0][size_t(k)]; }
    int64_t reachedLevelMs(int k) const { return m_phaseStart[1][size_t(k)]; }
    // The limit of the phase under way (s), 0 when it has none.
    uint32_t phaseLimitSeconds() const { return m_limitSecs; }

    static QString number(float x); // 'g', 6 significant digits

private:
    void planRamp(float from, float to, int64_t nowMs);
    void fail(QVector<Action> &out, const QString &why);
    uint32_t levelTurntableSeconds(const AdvancedDwell &d) const;

    AdvancedCalibType m_type;
    AdvancedCalibType m_kind;
    const Tables *m_tables;
    float m_coolingRate;
    uint8_t m_step = 0;
    uint8_t m_phase = ToSetPoint;
    uint32_t m_runSeconds = 0;
    std::array<std::array<int64_t, kLevels>, 2> m_phaseStart{};
    bool m_planned = false;    // the phase under way has its start and limit
    int64_t m_enteredMs = 0;   // when the phase under way began
    uint32_t m_limitSecs = 0;
    float m_lastTarget = 25.0f; // where the chamber was sent last
    bool m_targetKnown = false;
};
