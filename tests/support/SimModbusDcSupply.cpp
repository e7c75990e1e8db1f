/*
 * Works out the measured voltage and current registers afresh before each reply, from the set
 * values, the output switch and the load, or from pinned readings. A raw value of 65535 stands for
 * the full scale of its quantity.
 */
#include "SimModbusDcSupply.h"

#include <algorithm>
#include <cmath>

SimModbusDcSupply::SimModbusDcSupply(float setVoltageFs, float setCurrentFs, float measuredVoltageFs,
                                     float measuredCurrentFs, float loadAmps)
    : SimModbusServer(0x11, 8, 8), m_fs{setVoltageFs, setCurrentFs, measuredVoltageFs, measuredCurrentFs},
      m_load(loadAmps)
{
}

bool SimModbusDcSupply::outputOn() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return const_cast<SimModbusDcSupply *>(this)->reg(5) == 1;
}

uint16_t SimModbusDcSupply::setVoltageRaw() const
{
    // holding() takes the lock itself, so it must not be held here.
    return holding(3);
}

uint16_t SimModbusDcSupply::setCurrentRaw() const
{
    return holding(4);
}

void SimModbusDcSupply::pinMeasured(uint16_t voltageRaw, uint16_t currentRaw)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pinned = true;
    m_pinV = voltageRaw;
    m_pinI = currentRaw;
}

void SimModbusDcSupply::unpinMeasured()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pinned = false;
}

void SimModbusDcSupply::beforeReply()
{
    // Checked first, so pinned values show even with the output off.
    if (m_pinned) {
        reg(0) = m_pinV;
        reg(1) = m_pinI;
        return;
    }
    if (reg(5) != 1) {
        reg(0) = reg(1) = 0;
        return;
    }
    const double volts = reg(3) * double(m_fs[0]) / 65535.0;
    const double amps = std::min(double(m_load), reg(4) * double(m_fs[1]) / 65535.0);
    // Set and measured scales differ: with the defaults, a set value of 25368 (12 V of 31) is
    // measured as 23130 (12 V of 34). The clamp stops larger results from wrapping in 16 bits.
    reg(0) = uint16_t(std::clamp(std::lround(volts * 65535.0 / m_fs[2]), 0L, 65535L));
    reg(1) = uint16_t(std::clamp(std::lround(amps * 65535.0 / m_fs[3]), 0L, 65535L));
}
