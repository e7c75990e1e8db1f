/*
 * Carries bytes between the host and the two simulated rings. Host bytes collect in a port's
 * buffer, where the subclass has takeCommandFrames() cut them; good frames act on the rings and
 * enter the command log. In the other direction, a line tick gathers injected bytes and due status
 * frames, and the first port's tick also moves the rings on. One mutex guards rings, buffers, log
 * and stream settings, because ticks and host bytes arrive on line threads while callers use the
 * public methods. start() sets the schedule before a line runs, and stop() has to come before the
 * subclass part is destroyed.
 */
#include "SimTurntable.h"

#include <QCoreApplication>

#include <thread>

class SimTurntable::Port : public SimLineDevice
{
public:
    Port(SimTurntable *owner, int index) : owner(owner), index(index), line(this) {}
    void onHostBytes(const QByteArray &bytes, uint32_t) override
    {
        // The mutex is not recursive and stays held through the subclass's handler, so a handler
        // must use m_inner, m_outer and ring(), not locking accessors such as innerPosition().
        std::lock_guard<std::mutex> lock(owner->m_mutex);
        rx += bytes;
        owner->onHostBytes(index, bytes);
    }
    void onTick() override { owner->tick(index); }
    void emitBytes(const QByteArray &bytes) { send(bytes); }

    SimTurntable *owner;
    int index;
    SimPtyLine line;
    QByteArray rx;
    Clock::time_point nextStatus;
    int sent = 0;
    QByteArray injected;
};

SimTurntable::SimTurntable(int ports, int streamIntervalMs) : m_streamIntervalMs(streamIntervalMs)
{
    for (int i = 0; i < ports; ++i)
        m_ports.push_back(std::make_unique<Port>(this, i));
}

SimTurntable::~SimTurntable()
{
    // Subclasses call stop() in their destructors; this is the last guard.
    stop();
}

bool SimTurntable::start()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastAdvance = Clock::now();
        for (auto &p : m_ports)
            p->nextStatus = m_lastAdvance;
    }
    // Lines start with the lock released, as their callbacks take it. A failure returns at once
    // and leaves the earlier lines started until stop().
    for (auto &p : m_ports)
        if (!p->line.start())
            return false;
    return true;
}

void SimTurntable::stop()
{
    for (auto &p : m_ports)
        p->line.stop();
}

QString SimTurntable::portName(int port) const
{
    return port < int(m_ports.size()) ? m_ports[size_t(port)]->line.portName() : QString();
}

uint32_t SimTurntable::hostBaud(int port) const
{
    return port < int(m_ports.size()) ? m_ports[size_t(port)]->line.hostBaud() : 0;
}

void SimTurntable::tick(int port)
{
    QByteArray out;
    Port *p = m_ports[size_t(port)].get();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto now = Clock::now();
        // The first port's line keeps the rings' clock.
        const auto advanceTo = [&](Clock::time_point t) {
            // Time has a single keeper: the second port's frames show the rings where the first
            // port's last tick left them. An older t is ignored, so the rings never run backwards.
            if (port != 0 || t <= m_lastAdvance)
                return;
            const double dt = std::chrono::duration<double>(t - m_lastAdvance).count() * m_timeScale;
            m_lastAdvance = t;
            m_inner.advance(dt);
            m_outer.advance(dt);
        };
        // The swap empties the queue, so injected bytes go out once, ahead of this tick's status
        // frames and even with streaming off.
        out.swap(p->injected);
        if (m_streaming) {
            // Each frame shows the rings at its own time, however late the tick.
            int due = 0;
            // With a 4 ms interval and a tick 9 ms after nextStatus, frames go out for 0, 4 and 8
            // ms, and the next is due at 12 ms.
            while (p->nextStatus <= now && due < 50) {
                advanceTo(p->nextStatus);
                for (int i = 0; i < m_framesPerInterval; ++i) {
                    out += statusFrame(port);
                    ++p->sent;
                }
                p->nextStatus += std::chrono::milliseconds(m_streamIntervalMs);
                ++due;
            }
            // Still behind after 50 intervals: the remaining backlog is dropped and the schedule
            // restarts from now.
            if (p->nextStatus <= now)
                p->nextStatus = now;
        } else {
            // Keeps the schedule current while streaming is off, so switching it on does not
            // release a burst of overdue frames.
            p->nextStatus = now;
        }
        advanceTo(now);
    }
    // Sent after the lock is released; out is local, so nothing shared is touched here.
    if (!out.isEmpty())
        p->emitBytes(out);
}

QByteArray &SimTurntable::rxBuffer(int port)
{
    return m_ports[size_t(port)]->rx;
}

void SimTurntable::takeCommandFrames(int port, const QByteArray &header, int size,
                                     const std::function<bool(const QByteArray &)> &check,
                                     const std::function<void(SimTurntableCommand &)> &apply)
{
    QByteArray &rx = rxBuffer(port);
    for (;;) {
        // Without a match only the last header.size() - 1 bytes are kept: two for a three-byte
        // header, none for a one-byte header.
        const int at = rx.indexOf(header);
        if (at < 0) {
            // A header may be arriving in parts.
            rx = rx.right(header.size() - 1);
            return;
        }
        rx.remove(0, at);
        if (rx.size() < size)
            return;
        // check gets the whole buffer, which holds at least size bytes but may run on into later
        // frames, so it must index from the front and not rely on the length.
        if (!check(rx)) {
            countBadFrame();
            // Dropping one byte instead of size lets the search find a real header that lies
            // inside the rejected bytes.
            rx.remove(0, 1);
            continue;
        }
        SimTurntableCommand c;
        c.port = port;
        c.frame = rx.left(size);
        rx.remove(0, size);
        // apply fills in the command's fields, so it has to run before the command is logged.
        apply(c);
        record(c);
    }
}

void SimTurntable::record(SimTurntableCommand command)
{
    m_commands.append(std::move(command));
}

QVector<SimTurntableCommand> SimTurntable::commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

int SimTurntable::commandCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands.size();
}

void SimTurntable::clearCommands()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.clear();
}

int SimTurntable::badFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_badFrames;
}

bool SimTurntable::waitForCommands(int count, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Tested before the deadline, so commands already logged count even with a timeout of 0.
        if (commandCount() >= count)
            return true;
        if (Clock::now() >= end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

double SimTurntable::innerPosition() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inner.position();
}

double SimTurntable::outerPosition() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outer.position();
}

void SimTurntable::setPositions(double innerDeg, double outerDeg)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inner.setPosition(innerDeg);
    m_outer.setPosition(outerDeg);
}

bool SimTurntable::innerEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inner.enabled();
}

bool SimTurntable::outerEnabled() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outer.enabled();
}

void SimTurntable::setTimeScale(double scale)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timeScale = scale;
}

void SimTurntable::setStreaming(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streaming = on;
}

void SimTurntable::setStreamIntervalMs(int ms)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_streamIntervalMs = ms > 0 ? ms : 1;
}

void SimTurntable::setFramesPerInterval(int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_framesPerInterval = count > 0 ? count : 1;
}

int SimTurntable::statusFramesSent(int port) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return port < int(m_ports.size()) ? m_ports[size_t(port)]->sent : 0;
}

void SimTurntable::inject(const QByteArray &bytes, int port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (port < int(m_ports.size()))
        m_ports[size_t(port)]->injected += bytes;
}
