// The VK turntable controller (type 2): 16-byte commands with a 16-bit
// big-endian sum, 13-byte status frames at 100 Hz carrying a frame counter
// (modulo 100) and the ring positions within [0°, 360°), no rates.
#pragma once
#include "SimTurntable.h"

#include <atomic>

class SimTurntableVesko : public SimTurntable
{
public:
    SimTurntableVesko();
    ~SimTurntableVesko() override;
    // Sent counter of the next status frame; tests repeat or skip values with it.
    void setNextCounter(uint8_t counter);

protected:
    void onHostBytes(int port, const QByteArray &bytes) override;
    QByteArray statusFrame(int port) override;

private:
    std::atomic<uint8_t> m_counter{0};
};
