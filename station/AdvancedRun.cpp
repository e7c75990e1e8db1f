/*
 * Works out, tick by tick, what the chamber and turntable have to do next, and returns it as
 * actions without carrying any out. tick() leads a level from the approach to the set-point
 * through both soaks to the rotation; rotationDone() then moves on to the next level, the retest
 * half or the end wait. An approach starts with m_planned false and gets its start time and limit
 * on its first tick. Once the phase is Over, ticks return nothing.
 */
#include "AdvancedRun.h"

#include <cmath>

namespace {
// In °C, both ends included: a set-point of 95 counts as reached from 94 to 96.
constexpr float kReachedBand = 1.0f;
// An approach gives up after twice its planned ramp and this much more (s).
constexpr uint32_t kRampMargin = 1800;
// A rotation gives up after twice the level's turntable time and this much more (s).
constexpr uint32_t kRotationMargin = 600;

AdvancedRun::Action say(const QString &text)
{
    return AdvancedRun::Action{AdvancedRun::Action::Log, 0, text};
}
AdvancedRun::Action act(AdvancedRun::Action::Kind kind, int value = 0)
{
    return AdvancedRun::Action{kind, value, QString()};
}
} // namespace

// Entry k of both arrays belongs to level k: level 1 drives to 50 and then settles at 60. Keep the
// values whole, as SetTarget carries an int. The object is static, so m_tables can point to it.
const AdvancedRun::Tables &AdvancedRun::calibTables()
{
    static const Tables t{{95, 50, 30, 10, -10, -30, -30}, {80, 60, 40, 20, 0, -20, -40}};
    return t;
}

const AdvancedRun::Tables &AdvancedRun::retestTables()
{
    static const Tables t{{100, 55, 35, 15, -5, -20, -30}, {85, 70, 50, 30, 10, -10, -30}};
    return t;
}

// With the default dwell settings: 21 * 11 + 12 * 46 + 6 * 46 = 1059 s.
uint32_t AdvancedRun::calibTurntableSeconds(const AdvancedDwell &d)
{
    return 21 * (d.move + 1) + 12 * (d.accel + 1) + 6 * (d.gyro + 1);
}

// The default settings give 1059 + 352 + 1200 + 44 + 1196 = 3851 s.
uint32_t AdvancedRun::retestTurntableSeconds(const AdvancedDwell &d)
{
    return calibTurntableSeconds(d) + 32 * (d.move + 1) + 24 * d.gyroNonlinear + 44 + 26 * (d.accelNonlinear + 1);
}

uint32_t AdvancedRun::totalEstimate(AdvancedCalibType type, const AdvancedDwell &d)
{
    switch (type) {
    case AdvancedCalibType::Calib: return 19680 + 7 * calibTurntableSeconds(d);
    case AdvancedCalibType::Retest: return 19680 + 7 * retestTurntableSeconds(d);
    case AdvancedCalibType::CalibRetest:
        return 38280 + 7 * (calibTurntableSeconds(d) + retestTurntableSeconds(d));
    }
    return 0;
}

QString AdvancedRun::number(float x)
{
    return QString::number(double(x), 'g', 6);
}

AdvancedRun::AdvancedRun(AdvancedCalibType type, float coolingRate)
    : m_type(type), m_kind(type),
      m_tables(type == AdvancedCalibType::Retest ? &retestTables() : &calibTables()), m_coolingRate(coolingRate)
{
}

// Sends nothing itself: the caller has to pass the returned set-point to the chamber. The tick
// count is kept, so it runs on through both halves.
int16_t AdvancedRun::restartLevels()
{
    m_step = 0;
    m_phase = ToSetPoint;
    m_planned = false;
    m_targetKnown = false; // the first approach starts from where the chamber is
    return int16_t(m_tables->setTemps[0]);
}

// Changes m_kind but not m_type. rotationDone() tells by that difference that the second pass ends
// the run.
void AdvancedRun::enterRetestHalf()
{
    m_kind = AdvancedCalibType::Retest;
    m_tables = &retestTables();
    restartLevels();
}

uint32_t AdvancedRun::levelTurntableSeconds(const AdvancedDwell &d) const
{
    return m_kind == AdvancedCalibType::Retest ? retestTurntableSeconds(d) : calibTurntableSeconds(d);
}

// From 25 up to 95 at 10 °C/min is 420 s, so the limit is 2 * 420 + 1800 = 2640 s. Equal
// temperatures leave the margin alone. A cooling rate of 0 or less falls back to kFastSlope, which
// also avoids dividing by zero.
void AdvancedRun::planRamp(float from, float to, int64_t nowMs)
{
    const float rate = to > from ? float(kFastSlope) : (m_coolingRate > 0.0f ? m_coolingRate : float(kFastSlope));
    const float planned = std::fabs(to - from) / rate * 60.0f;
    m_limitSecs = uint32_t(2.0f * planned) + kRampMargin;
    m_enteredMs = nowMs;
    m_planned = true;
}

void AdvancedRun::fail(QVector<Action> &out, const QString &why)
{
    m_phase = Over;
    out << say(why) << Action{Action::Failed, 0, why};
}

QVector<AdvancedRun::Action> AdvancedRun::tick(const Inputs &in)
{
    QVector<Action> out;
    if (m_phase == Over)
        return out;
    ++m_runSeconds;
    // During the end wait m_step is already 7, one past the tables, hence the clamp.
    const int k = m_step < kLevels ? m_step : kLevels - 1;
    const float P = m_tables->setTemps[size_t(k)];
    const float L = m_tables->leadTemps[size_t(k)];
    const int64_t soakMs = int64_t(soakSeconds(k)) * 1000;
    const QString minutes = QString::number(soakSeconds(k) / 60);
    const QString T = number(in.temperature);
    // Without a reading nothing counts as reached, so the approach runs into its time limit.
    const auto reached = [&in](float x) { return in.hasTemperature && std::fabs(in.temperature - x) <= kReachedBand; };
    const auto overLimit = [&] { return in.nowMs - m_enteredMs > int64_t(m_limitSecs) * 1000; };

    switch (m_phase) {
    case ToSetPoint:
        if (!m_planned)
            planRamp(m_targetKnown ? m_lastTarget : (in.hasTemperature ? in.temperature : float(kRoomTemperature)), P,
                     in.nowMs);
        // Tested before the limit, so an arrival seen on a late tick still counts.
        if (reached(P)) {
            m_phaseStart[0][size_t(k)] = in.nowMs;
            out << say(QStringLiteral("超期控制到达%1度，目前温度：%2度，开始保温%3分钟。").arg(number(P), T, minutes));
            m_phase = SoakSetPoint;
            m_planned = false;
            m_limitSecs = 0;
        } else if (overLimit()) {
            fail(out, QStringLiteral("温箱在%1s内没有到达%2度，带温箱转台的自动运行已停止").arg(m_limitSecs).arg(number(P)));
        }
        break;
    case SoakSetPoint:
        // Measured from the arrival; leaving the band later does not restart the soak.
        if (in.nowMs - m_phaseStart[0][size_t(k)] >= soakMs) {
            out << say(QStringLiteral("超前控制%1度保温%2分钟结束，目前温度：%3度。").arg(number(P), minutes, T));
            out << act(Action::SetTarget, int(L));
            out << say(QStringLiteral("前往%1度。").arg(number(L)));
            m_lastTarget = P;
            m_targetKnown = true;
            m_phase = ToLevel;
        }
        break;
    case ToLevel:
        if (!m_planned)
            planRamp(P, L, in.nowMs);
        if (reached(L)) {
            m_phaseStart[1][size_t(k)] = in.nowMs;
            out << say(QStringLiteral("到达%1度，目前温度：%2度，开始保温%3分钟。").arg(number(L), T, minutes));
            m_phase = SoakLevel;
            m_planned = false;
            m_limitSecs = 0;
        } else if (overLimit()) {
            fail(out, QStringLiteral("温箱在%1s内没有到达%2度，带温箱转台的自动运行已停止").arg(m_limitSecs).arg(number(L)));
        }
        break;
    case SoakLevel:
        if (in.nowMs - m_phaseStart[1][size_t(k)] >= soakMs) {
            out << say(QStringLiteral("%1度保温%2分钟结束，目前温度：%3度。").arg(number(L), minutes, T));
            out << act(Action::Rotate);
            m_phase = Rotating;
            m_enteredMs = in.nowMs;
            // Fixed with the dwell settings of this moment; later changes don't move it. A
            // calibration level with the defaults gets 2 * 1059 + 600 = 2718 s.
            m_limitSecs = 2 * levelTurntableSeconds(in.dwell) + kRotationMargin;
            m_lastTarget = L;
        }
        break;
    case Rotating:
        if (overLimit())
            fail(out, QStringLiteral("转台恒温旋转在%1s内没有完成，带温箱转台的自动运行已停止").arg(m_limitSecs));
        break;
    case EndWait:
        // Counts from the end of the last rotation, not from reaching 50 °C.
        if (in.nowMs - m_enteredMs >= kEndWaitMs) {
            out << say(QStringLiteral("关闭温箱")) << act(Action::StopChamber) << act(Action::Finished);
            m_phase = Over;
        }
        break;
    default:
        break;
    }
    return out;
}

// Ignored outside Rotating, so a repeated or late signal can't skip a level or revive a stopped
// run.
QVector<AdvancedRun::Action> AdvancedRun::rotationDone(int64_t nowMs)
{
    QVector<Action> out;
    if (m_phase != Rotating)
        return out;
    ++m_step;
    m_phase = ToSetPoint;
    m_planned = false;
    m_limitSecs = 0;
    if (m_step < kLevels) {
        const float P = m_tables->setTemps[m_step];
        out << act(Action::SetTarget, int(P)) << say(QStringLiteral("恒温旋转完成,前往%1度。").arg(number(P)));
        m_targetKnown = true; // from the level just left
        return out;
    }
    // True only after the first pass. No SetTarget goes out here; the handler of RetestHalf has
    // the first retest set-point to deal with.
    if (m_type == AdvancedCalibType::CalibRetest && m_kind == AdvancedCalibType::CalibRetest) {
        enterRetestHalf();
        out << act(Action::RetestHalf);
        return out;
    }
    out << act(Action::SetTarget, kEndTemperature) << say(QStringLiteral("温度标定完毕，升温至常温状态！"));
    m_phase = EndWait;
    m_enteredMs = nowMs;
    m_limitSecs = 0;
    return out;
}
