// A turntable controller played on one or two pseudo-terminals (one per drive
// port). The make's subclass cuts the host's command frames, checks each
// frame's checksum, drives its two rings and streams status frames; this base
// keeps the rings, the clock, the streaming schedule and the log of commands.
//
// All public methods may be called from any thread while it runs.
#pragma once
#include "SimPtyLine.h"
#include "SimTurntableRing.h"
#include "TurnTableFrames.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <chrono>
#include <cmath>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// One command frame with a good checksum, as the controller understood it.
struct SimTurntableCommand {
    int port = 0;        // 0 the first port, 1 the second
    int code = 0;        // the make's command byte
    int ring = 0;        // 1 inner, 2 outer
    double value = 0;    // angle in degrees or rate in deg/s, as the frame carries it
    double moveRate = 0; // deg/s of a move, where the frame carries one
    int param2 = 0;      // QZ byte 8; unused elsewhere
    QByteArray frame;
};

// Fields of the makes' frames as the simulated controllers read and append them.
namespace SimTurntableFields {
using TurnTableFrames::appendBe24;
using TurnTableFrames::appendBe32;
using TurnTableFrames::appendLe32;
using TurnTableFrames::be24;
using TurnTableFrames::be32;
using TurnTableFrames::le32;
using TurnTableFrames::sum;

// A ring's position in 1e-4 degree within (-180°, 180°].
inline int32_t within180(double deg)
{
    double p = std::fmod(deg, 360.0);
    if (p > 180.0)
        p -= 360.0;
    if (p <= -180.0)
        p += 360.0;
    return int32_t(std::lround(p * 10000.0));
}
} // namespace SimTurntableFields

class SimTurntable
{
public:
    virtual ~SimTurntable();
    SimTurntable(const SimTurntable &) = delete;
    SimTurntable &operator=(const SimTurntable &) = delete;

    bool start();
    void stop();
    QString portName(int port = 0) const;
    uint32_t hostBaud(int port = 0) const;
    int portCount() const { return int(m_ports.size()); }

    // --- What the host sent
    QVector<SimTurntableCommand> commands() const;
    int commandCount() const;
    void clearCommands();
    int badFrames() const; // wrong checksum or trailer
    // Waits, processing the calling thread's Qt events, until count commands
    // have arrived since the last clearCommands().
    bool waitForCommands(int count, int timeoutMs);

    // --- The rings (degrees, unwrapped)
    double innerPosition() const;
    double outerPosition() const;
    void setPositions(double innerDeg, double outerDeg);
    bool innerEnabled() const;
    bool outerEnabled() const;

    // --- Time and stream
    // Simulated seconds per real second (moves of a fast-ticked script).
    void setTimeScale(double scale);
    void setStreaming(bool on);
    void setStreamIntervalMs(int ms);
    // Status frames sent back to back per interval (fast script clocks).
    void setFramesPerInterval(int count);
    int statusFramesSent(int port = 0) const;
    // Bytes sent on a port as they are (torn or corrupt frames).
    void inject(const QByteArray &bytes, int port = 0);

protected:
    SimTurntable(int ports, int streamIntervalMs);

    // Called on a port's line thread with the lock held.
    virtual void onHostBytes(int port, const QByteArray &bytes) = 0;
    virtual QByteArray statusFrame(int port) = 0;

    void record(SimTurntableCommand command); // lock held
    SimTurntableRing &ring(int which) { return which == 2 ? m_outer : m_inner; }
    // Frames found in a port's stream: the subclass appends to and cuts this buffer.
    QByteArray &rxBuffer(int port);
    // Cuts the port's buffer into the make's command frames: each begins with
    // header and is size bytes long; one that fails check costs its first byte
    // and counts as bad. apply() reads a good frame (command.frame, port filled
    // in) into the command and drives the rings; the command is then recorded.
    void takeCommandFrames(int port, const QByteArray &header, int size,
                           const std::function<bool(const QByteArray &frame)> &check,
                           const std::function<void(SimTurntableCommand &command)> &apply);
    void countBadFrame() { ++m_badFrames; }

    SimTurntableRing m_inner;
    SimTurntableRing m_outer;

private:
    using Clock = std::chrono::steady_clock;
    class Port;
    void tick(int port);

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Port>> m_ports;
    QVector<SimTurntableCommand> m_commands;
    int m_badFrames = 0;
    double m_timeScale = 1.0;
    bool m_streaming = true;
    int m_streamIntervalMs;
    int m_framesPerInterval = 1;
    Clock::time_point m_lastAdvance;
};
