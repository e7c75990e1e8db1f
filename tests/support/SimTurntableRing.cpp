/*
 * Models one ring as a mode, a position, a target and a rate. Commands only set this state; the
 * position travels when advance() is given elapsed seconds. There is no locking here, so the owner
 * has to serialize calls.
 */
#include "SimTurntableRing.h"

#include <cmath>

void SimTurntableRing::moveTo(double targetDeg, double rateDegS)
{
    if (!m_enabled)
        return;
    // Same angle, nearest turn.
    double p = std::fmod(m_position - targetDeg, 360.0);
    if (p > 180.0)
        p -= 360.0;
    if (p < -180.0)
        p += 360.0;
    // From 350° to a target of 10°, p becomes -20: the position is rewritten as -10° and the ring
    // travels 20° forward.
    m_position = targetDeg + p;
    m_target = targetDeg;
    m_rate = std::fabs(rateDegS);
    m_mode = m_rate > 0 ? Mode::Move : Mode::Hold;
}

void SimTurntableRing::turnAt(double rateDegS)
{
    if (!m_enabled)
        return;
    m_rate = rateDegS;
    m_mode = Mode::Turn;
}

void SimTurntableRing::stop()
{
    m_mode = Mode::Hold;
    m_rate = 0;
}

void SimTurntableRing::setEnabled(bool on)
{
    m_enabled = on;
    if (!on)
        stop();
}

void SimTurntableRing::setPosition(double deg)
{
    // The mode stays: a turn goes on from here, while a move ends at the next advance() because
    // its target is now reached.
    m_position = deg;
    m_target = deg;
}

void SimTurntableRing::advance(double seconds)
{
    if (seconds <= 0)
        return;
    if (m_mode == Mode::Turn) {
        m_position += m_rate * seconds;
    } else if (m_mode == Mode::Move) {
        const double left = m_target - m_position;
        const double step = m_rate * seconds;
        // Landing exactly on the target prevents overshoot when a step is longer than the way
        // left.
        if (std::fabs(left) <= step) {
            m_position = m_target;
            m_mode = Mode::Hold;
        } else {
            m_position += left > 0 ? step : -step;
        }
    }
}

double SimTurntableRing::rate() const
{
    switch (m_mode) {
    case Mode::Turn:
        return m_rate;
    case Mode::Move:
        // A move stores only the magnitude, so the sign comes from the direction to the target.
        return m_target >= m_position ? m_rate : -m_rate;
    case Mode::Hold:
        break;
    }
    return 0;
}
