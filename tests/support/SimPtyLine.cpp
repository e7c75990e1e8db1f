/*
 * Carries bytes between a pty master and a simulated device on one thread. Each round reads what
 * the host wrote, passes it to the device with the current line speed, ticks the device, then
 * writes out whatever has come due. The device's output passes through m_pending and then m_out,
 * both without a lock, so the device must send from its callbacks on that thread.
 */
#include "SimPtyLine.h"

#include "SimPty.h"
#include "SimPtySpeed.h"

#include <poll.h>
#include <unistd.h>

SimPtyLine::SimPtyLine(SimLineDevice *device) : m_device(device)
{
    m_device->setOutput([this](const QByteArray &bytes, int delayMs) {
        // Delays add up, so the bytes keep their order.
        auto due = Clock::now() + std::chrono::milliseconds(delayMs);
        // Bytes sent undelayed right after a 50 ms send inherit its due time.
        if (!m_pending.empty() && m_pending.back().due > due)
            due = m_pending.back().due;
        m_pending.push_back({due, bytes});
    });
}

SimPtyLine::~SimPtyLine()
{
    stop();
}

bool SimPtyLine::start()
{
    QString name;
    int master = -1, slave = -1;
    if (!openRawPty(&master, &slave, &name))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_master = master;
        // Holding the slave open keeps master reads from failing with EIO while no host has the
        // port open.
        m_slave = slave;
        m_portName = name;
    }
    m_quit = false;
    m_thread = std::thread(&SimPtyLine::run, this);
    return true;
}

void SimPtyLine::stop()
{
    if (!m_thread.joinable())
        return;
    m_quit = true;
    // Joined before locking, since run() takes the same mutex and uses the descriptor closed
    // below.
    m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    ::close(m_master);
    ::close(m_slave);
    m_master = m_slave = -1;
}

QString SimPtyLine::portName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_portName;
}

uint32_t SimPtyLine::hostBaud() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_master >= 0 ? ptyLineSpeed(m_master) : 0;
}

QByteArray SimPtyLine::hostBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hostBytes;
}

void SimPtyLine::run()
{
    uint8_t buf[4096];
    while (!m_quit) {
        // POLLOUT is requested only with output waiting; an idle writable pty would otherwise end
        // every poll at once.
        pollfd fd = {m_master, short(POLLIN | (m_out.isEmpty() ? 0 : POLLOUT)), 0};
        poll(&fd, 1, 5);
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            const QByteArray bytes(reinterpret_cast<const char *>(buf), int(n));
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_hostBytes += bytes;
            }
            m_device->onHostBytes(bytes, ptyLineSpeed(m_master));
        }
        m_device->onTick();
        const auto now = Clock::now();
        for (size_t i = 0; i < m_pending.size();) {
            if (m_pending[i].due <= now) {
                m_out += m_pending[i].bytes;
                m_pending.erase(m_pending.begin() + long(i));
            } else {
                ++i;
            }
        }
        while (!m_out.isEmpty()) {
            const ssize_t w = ::write(m_master, m_out.constData(), size_t(m_out.size()));
            // When the pty is full, the rest stays in m_out for the next round.
            if (w <= 0)
                break;
            m_out.remove(0, int(w));
        }
    }
}
