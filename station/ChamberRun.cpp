/*
 * Runs the chamber through its ramps and soaks by turning each second's inputs into an ordered
 * list of actions for the caller to carry out. tick() advances the counters first, then steps()
 * checks for failures and walks through the state blocks in order, so a state entered in one block
 * can act in a later block of the same tick. m_stateSeconds restarts at each change of state and
 * drives the soaks and set-points. m_elapsed is a separate estimate, pulled back onto the time
 * plan at milestones, while m_runSeconds keeps the real running time.
 */
#include "ChamberRun.h"

#include <cmath>

namespace {
// A ramp gives up after twice its planned time and this much more (s).
constexpr uint32_t kRampMargin = 1800;
constexpr int kFastSlope = 10; // °C/min, between the soaks
constexpr float kReachedBand = 1.0f;

ChamberRun::Action act(ChamberRun::Action::Kind kind, int value = 0, const QString &text = QString())
{
    return ChamberRun::Action{kind, value, text};
}
ChamberRun::Action say(ChamberRun::Action::Kind kind, const QString &text)
{
    return ChamberRun::Action{kind, 0, text};
}
} // namespace

ChamberRun::ChamberRun(const ChamberRunParams &params, const ChamberTimePlan &plan)
    : m_params(params), m_plan(plan)
{
}

void ChamberRun::advance()
{
    // Counting comes before the steps, so the first full tick of a state sees 1; 0 is seen only
    // when a state is entered earlier in the same tick.
    ++m_stateSeconds;
    ++m_elapsed;
    ++m_runSeconds;
}

QVector<ChamberRun::Action> ChamberRun::tick(const Inputs &in)
{
    advance();
    return steps(in);
}

bool ChamberRun::reached(float T, float x) const
{
    // The band includes its edges: for a target of 60, both 59.0 and 61.0 count as reached.
    return std::fabs(T - x) <= kReachedBand;
}

// Planned seconds from the run's start to the start soak of the current loop. With a first ramp of
// 1500 s and a loop time of 10800 s, loop 1 gives 12300.
float ChamberRun::P() const
{
    return m_plan.firstRampSeconds(m_params) + float(m_plan.loopTime) * float(m_loop);
}

uint16_t ChamberRun::loopCode(bool start) const
{
    // Even loops calibrate and odd loops retest, so a loop 2, if there is one, uses the 56001 and
    // 56003 codes again.
    const bool retest = m_loop % 2 == 1;
    if (start)
        return retest ? 58001 : 56001;
    return retest ? 58003 : 56003;
}

void ChamberRun::enterRamp(float fromTemp, float toTemp, float ratePerMin)
{
    // From 25 to 85 °C at 1 °C/min the plan is 3600 s and the limit 9000 s. A rate of zero or less
    // cannot be divided by, so the margin alone remains.
    const float planned = ratePerMin > 0.0f ? std::fabs(toTemp - fromTemp) / ratePerMin * 60.0f : 0.0f;
    m_rampLimit = uint32_t(2.0f * planned) + kRampMargin;
    m_rampPlanned = true;
}

void ChamberRun::fail(QVector<Action> &out, const QString &why)
{
    // This makes later calls of steps() return an empty list, so the failure is reported once and
    // Finished cannot follow it.
    m_over = true;
    out << say(Action::Debug, why) << say(Action::Failed, why);
}

void ChamberRun::handOverToRoom(QVector<Action> &out, bool fromSoakEnd)
{
    if (fromSoakEnd)
        out << say(Action::Debug, QStringLiteral("设定温度:25"));
    // The target goes out here at once, not at second 2 as in the other ramps. Both callers have
    // already queued the fast slope, so the slope precedes the target.
    out << act(Action::TargetField, kChamberRoomTemperature);
    m_state = ToRoom;
    m_rampPlanned = false;
    out << act(Action::SetTarget, kChamberRoomTemperature);
    out << say(Action::Status, QStringLiteral("设定温度:25"));
    // Set whatever the number of loops was, so loopText() shows "2" from here to the end. Callers
    // must compare m_loop with the loop count before this.
    m_loop = 2;
}

QVector<ChamberRun::Action> ChamberRun::steps(const Inputs &in)
{
    QVector<Action> out;
    if (m_over)
        return out;
    const float T = in.temperature;
    const int S = m_params.startTemp;
    const int E = m_params.stopTemp;
    const uint32_t a = uint32_t(m_params.startSoakMin) * 60;
    const uint32_t z = uint32_t(m_params.stopSoakMin) * 60;
    const QString sText = QString::number(S);
    const QString eText = QString::number(E);

    // Checked before the states, so an outdated temperature cannot complete a ramp.
    if (in.chamberSilent) {
        fail(out, QStringLiteral("温箱无温度回复，温补+复测已停止"));
        return out;
    }
    if (m_state == ToStart || m_state == ToStop || m_state == ToRoom) {
        // The limit is worked out once per ramp, from the temperature at that moment; doing it
        // again while the chamber nears its target would shrink the limit under way.
        if (!m_rampPlanned) {
            if (m_state == ToStart)
                enterRamp(T, float(S), m_plan.coolingRate);
            else if (m_state == ToStop)
                enterRamp(T, float(E), m_plan.heatRate);
            else
                enterRamp(T, float(kChamberRoomTemperature), m_plan.coolingRate);
        }
        // The limit comes before the arrival test, so reaching the target on a tick past the limit
        // still fails the run.
        if (m_stateSeconds > m_rampLimit) {
            fail(out, QStringLiteral("温箱在%1s内没有到达目标温度，温补+复测已停止").arg(m_rampLimit));
            return out;
        }
    }

    if (m_state == ToStart) {
        // The equality sends the set-points once per ramp instead of every second.
        if (m_stateSeconds == 2) {
            out << act(Action::SetSlope, kFastSlope) << say(Action::Status, QStringLiteral("前往：") + sText)
                << act(Action::TargetField, S) << act(Action::SetTarget, S);
        }
        if (reached(T, float(S))) {
            // Replaces the estimate with the planned time for this point, so a ramp faster or
            // slower than planned does not distort the remaining time for the rest of the run.
            m_elapsed = uint32_t(P());
            out << say(Action::Debug, QStringLiteral("开始保温:") + sText);
            m_stateSeconds = 0;
            m_state = SoakStart;
            m_rampPlanned = false;
            m_rampLimit = 0;
        }
    }
    if (m_state == SoakStart) {
        out << say(Action::Status, QStringLiteral("保温：%1。剩余：%2s").arg(S).arg(int64_t(a) - int64_t(m_stateSeconds)));
        // A start soak of 0 minutes ends in the tick that enters it, since both sides are then 0.
        if (m_stateSeconds == a) {
            out << say(Action::Debug, QStringLiteral("保温结束:") + sText)
                << say(Action::Status, QStringLiteral("保温结束：") + sText);
            m_elapsed = uint32_t(int64_t(P())) + a;
            // The tables are cleared before the start code, so the new step begins with empty
            // ones.
            out << act(Action::ClearTables);
            if (!in.tempCycling)
                out << act(Action::DcCode, loopCode(true));
            m_stateSeconds = 0;
            m_state = ToStop;
            m_rampPlanned = false;
        }
    }
    if (m_state == ToStop) {
        // Needed when the soak above ended in this same tick, after the ramp planning at the top
        // was passed.
        if (!m_rampPlanned)
            enterRamp(T, float(E), m_plan.heatRate);
        if (m_stateSeconds == 2) {
            out << say(Action::Status, QStringLiteral("前往：") + eText) << act(Action::TargetField, E)
                << act(Action::SetSlope, in.slope) << act(Action::SetTarget, E)
                << say(Action::Debug, QStringLiteral("前往：") + eText);
        }
        if (reached(T, float(E))) {
            m_elapsed = uint32_t(float(int64_t(P())) + float(a) + m_plan.heatingSeconds(m_params));
            out << say(Action::Debug, QStringLiteral("达到温度%1,开始保温").arg(E));
            m_stateSeconds = 0;
            m_state = SoakStop;
            m_rampPlanned = false;
            m_rampLimit = 0;
        }
    }
    if (m_state == SoakStop) {
        out << say(Action::Status, QStringLiteral("保温：%1。剩余：%2s").arg(E).arg(int64_t(z) - int64_t(m_stateSeconds)));
        // An empty std::function would throw when called, so it is tested first. This branch also
        // wins when the soak time runs out on the same tick.
        if (in.allImusPastStop && in.allImusPastStop()) {
            // Every live IMU is past the stop temperature: the soak ends early.
            out << say(Action::Debug, QStringLiteral("每个IMU模块都达到温度%1发送结束命令").arg(E))
                << act(Action::SetSlope, kFastSlope);
            if (!in.tempCycling)
                out << act(Action::DcCode, loopCode(false));
            // ToStart stands until the loop count is checked; after the last loop handOverToRoom()
            // replaces it. m_elapsed is not corrected here but at the next milestone.
            m_state = ToStart;
            m_stateSeconds = 0;
            m_rampPlanned = false;
            ++m_loop;
            if (m_loop == uint32_t(m_params.loops))
                handOverToRoom(out, false);
        } else if (m_stateSeconds == z) {
            stopSoakEnd(out, in);
        }
    }
    if (m_state == ToRoom) {
        if (!m_rampPlanned)
            enterRamp(T, float(kChamberRoomTemperature), m_plan.coolingRate);
        if (reached(T, float(kChamberRoomTemperature))) {
            out << say(Action::Debug, QStringLiteral("保温温度:25")) << say(Action::Status, QStringLiteral("保温温度:25"));
            m_stateSeconds = 0;
            m_state = SoakRoom;
            m_rampLimit = 0;
        }
    }
    if (m_state == SoakRoom) {
        out << say(Action::Status,
                   QStringLiteral("保温：25。剩余：%1s").arg(int64_t(kChamberFinalSoakSeconds) - int64_t(m_stateSeconds)));
        if (m_stateSeconds == kChamberFinalSoakSeconds) {
            m_over = true;
            // Brings the remaining time to zero even if the run was shorter or longer than
            // planned.
            m_elapsed = m_plan.totalEstimate;
            out << act(Action::Finished);
        }
    }
    return out;
}

void ChamberRun::stopSoakEnd(QVector<Action> &out, const Inputs &in)
{
    const QString eText = QString::number(m_params.stopTemp);
    out << say(Action::Status, QStringLiteral("保温结束：") + eText)
        << say(Action::Debug, QStringLiteral("保温结束：") + eText) << act(Action::SetSlope, kFastSlope);
    if (!in.tempCycling)
        out << act(Action::DcCode, loopCode(false));
    const uint32_t a = uint32_t(m_params.startSoakMin) * 60;
    const uint32_t z = uint32_t(m_params.stopSoakMin) * 60;
    // Planned time at the end of this stop soak. It must be taken before m_loop goes up, because
    // P() depends on the loop.
    m_elapsed = uint32_t(int64_t(float(int64_t(P())) + float(a) + m_plan.heatingSeconds(m_params))) + z;
    ++m_loop;
    m_stateSeconds = 0;
    m_rampPlanned = false;
    if (m_loop == uint32_t(m_params.loops)) {
        handOverToRoom(out, true);
    } else {
        m_state = ToStart;
    }
}

QString ChamberRun::runTimeText() const
{
    return QStringLiteral("运行时间：") + hoursMinutesText(m_runSeconds);
}

QString ChamberRun::leftTimeText() const
{
    // The difference is signed because a slow ramp can push the estimate past the total;
    // hoursMinutesText() then shows zero.
    return QStringLiteral("剩余时间：") + hoursMinutesText(int64_t(m_plan.totalEstimate) - int64_t(m_elapsed));
}

QString ChamberRun::loopText() const
{
    if (m_loop == 0)
        return QStringLiteral("温补");
    if (m_loop == 1)
        return QStringLiteral("复测");
    return QString::number(m_loop);
}

bool allLiveImusPastStop(const ImuStatusTable &table, const std::array<bool, 16> &linked, float stopTemp,
                         bool peerHeard)
{
    // With a peer present the answer is no, so the stop soak runs its full time.
    if (peerHeard)
        return false;
    bool seen = false;
    for (int b = 0; b < ImuStatusTable::kBoards; ++b) {
        if (!linked[size_t(b)])
            continue;
        const ImuStatusTable::Board board = table.board(b);
        for (const ImuStatusRecord &r : board.imu) {
            if (r.time_ms == 0)
                continue;
            // With a stop temperature of 60, an IMU in 56001 at 60.0 holds the soak and at 60.1
            // releases it. One whose status lies outside the range counts as seen whatever its
            // temperature.
            if (r.calib_status >= 56001 && r.calib_status <= 58003 && r.temp <= stopTemp)
                return false;
            seen = true;
        }
    }
    return seen;
}
