// A pseudo-terminal with a simulated device behind it, for the upgrade tests:
// the host opens portName() with its real serial link; what it writes goes to
// the device together with the line speed it was sent at, what the device
// sends comes back, at once or after a delay.
#pragma once
#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A device on the line (or behind another device). Methods are called on the
// line's thread only.
class SimLineDevice
{
public:
    using Output = std::function<void(const QByteArray &bytes, int delayMs)>;
    virtual ~SimLineDevice() = default;
    // baud: the host's line speed when the bytes were taken in; 0 when they did
    // not come over a serial line (passed on by an adapter).
    virtual void onHostBytes(const QByteArray &bytes, uint32_t baud) = 0;
    // About every 5 ms.
    virtual void onTick() {}
    void setOutput(Output out) { m_out = std::move(out); }

protected:
    void send(const QByteArray &bytes, int delayMs = 0)
    {
        if (m_out)
            m_out(bytes, delayMs);
    }

private:
    Output m_out;
};

class SimPtyLine
{
public:
    explicit SimPtyLine(SimLineDevice *device);
    ~SimPtyLine();
    SimPtyLine(const SimPtyLine &) = delete;
    SimPtyLine &operator=(const SimPtyLine &) = delete;

    bool start();
    void stop();
    QString portName() const;
    uint32_t hostBaud() const;
    // Everything the host wrote, in order.
    QByteArray hostBytes() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        Clock::time_point due;
        QByteArray bytes;
    };
    void run();

    SimLineDevice *m_device;
    mutable std::mutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    int m_master = -1;
    int m_slave = -1;
    QString m_portName;
    QByteArray m_hostBytes;
    std::vector<Pending> m_pending; // line thread only
    QByteArray m_out;               // due bytes not yet written; line thread only
};
