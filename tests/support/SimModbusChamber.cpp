/*
 * Models a chamber whose set-point, slope and run state live in the base class's registers and
 * coils, with the exact temperature and the start and stop counts kept beside them. The server
 * thread calls tick() to move the temperature, beforeReply() to publish it and afterReply() to
 * react to writes. These hooks run with m_mutex held, so they use reg() and bit() and not the
 * public getters, which would lock it again.
 */
#include "SimModbusChamber.h"

#include <algorithm>
#include <cmath>

SimModbusChamber::SimModbusChamber(Kind kind, double speedUp)
    : SimModbusServer(1, 0x0500, 0x0800), m_kind(kind), m_map(mapOf(kind)), m_speedUp(speedUp)
{
}

SimModbusChamber::Map SimModbusChamber::mapOf(Kind kind)
{
    if (kind == Kind::Serial)
        return {0x0218, 0x0010, 0x074E, 0x0752, 100.0};
    return {0x0000, 0x0033, 0x002B, 0x0037, 1.0};
}

double SimModbusChamber::temperature() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_temp;
}

void SimModbusChamber::setTemperature(double celsius)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_temp = celsius;
}

double SimModbusChamber::setpoint() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The cast restores the sign: 0xFF9C is -100, which reads as -10.0 °C.
    return int16_t(const_cast<SimModbusChamber *>(this)->reg(m_map.setpoint)) / 10.0;
}

void SimModbusChamber::setSetpoint(double celsius)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    reg(m_map.setpoint) = uint16_t(int16_t(std::lround(celsius * 10.0)));
    // A set-point written by the client is copied to this register in afterReply() instead.
    reg(m_map.targetRead) = reg(m_map.setpoint);
}

double SimModbusChamber::slope() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int16_t(const_cast<SimModbusChamber *>(this)->reg(m_map.slope)) / m_map.slopeUnit;
}

bool SimModbusChamber::running() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto *self = const_cast<SimModbusChamber *>(this);
    return m_kind == Kind::Serial ? self->bit(kSerialRunCoil) != 0 : self->reg(kNetworkRunRegister) == 1;
}

int SimModbusChamber::starts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_starts;
}

int SimModbusChamber::stops() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stops;
}

void SimModbusChamber::beforeReply()
{
    reg(m_map.current) = uint16_t(int16_t(std::lround(m_temp * 10.0)));
}

void SimModbusChamber::afterReply(const uint8_t *request, int length)
{
    // Bytes before the function code: the slave address on RTU, the seven-byte header on TCP.
    const int head = m_kind == Kind::Serial ? 1 : 7;
    if (length < head + 5)
        return;
    const uint8_t function = request[head];
    const int address = (request[head + 1] << 8) | request[head + 2];
    if (function == 0x06 || function == 0x10) {
        if (address == m_map.setpoint)
            reg(m_map.targetRead) = reg(m_map.setpoint);
        // Counts writes, not changes: writing 1 twice gives two starts.
        if (m_kind == Kind::Network && address == kNetworkRunRegister)
            ++(reg(kNetworkRunRegister) == 1 ? m_starts : m_stops);
    }
    if (function == 0x05 && m_kind == Kind::Serial && address == kSerialRunCoil)
        ++(bit(kSerialRunCoil) ? m_starts : m_stops);
}

void SimModbusChamber::tick(double realSeconds)
{
    const bool on = m_kind == Kind::Serial ? bit(kSerialRunCoil) != 0 : reg(kNetworkRunRegister) == 1;
    if (!on)
        return;
    const double target = int16_t(reg(m_map.setpoint)) / 10.0;
    // The lower bound keeps a slope of zero or less from halting or reversing the ramp.
    const double rate = std::max(0.01, int16_t(reg(m_map.slope)) / m_map.slopeUnit); // °C/min
    // At 3 °C/min and a speedUp of 60, 0.01 s moves the temperature by 0.03 °C.
    const double step = rate / 60.0 * realSeconds * m_speedUp;
    // Lands exactly on the target, where a full step would swing around it.
    if (std::fabs(target - m_temp) <= step)
        m_temp = target;
    else
        m_temp += target > m_temp ? step : -step;
}
