// One ring of a simulated turntable: holds, moves to a target at a rate, or
// turns at a constant rate. Instant accelerations; the position is kept
// unwrapped (turns add up), each simulator reports it in its controller's form.
#pragma once

class SimTurntableRing
{
public:
    enum class Mode { Hold, Move, Turn };

    // A move starts from the current position taken within half a turn of the
    // target, as a controller with a slip ring takes the short way.
    void moveTo(double targetDeg, double rateDegS);
    void turnAt(double rateDegS);
    void stop();
    void setEnabled(bool on);
    void setPosition(double deg);
    void advance(double seconds);

    double position() const { return m_position; }
    // Current signed rate in deg/s.
    double rate() const;
    Mode mode() const { return m_mode; }
    bool enabled() const { return m_enabled; }
    double target() const { return m_target; }

private:
    Mode m_mode = Mode::Hold;
    bool m_enabled = true;
    double m_position = 0;
    double m_target = 0;
    double m_rate = 0; // move: magnitude; turn: signed
};
