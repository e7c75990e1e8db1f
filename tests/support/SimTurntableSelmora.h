// The SELMORA turntable (type 1): two drives, the inner ring's on the first
// port and the outer ring's on the second, each taking 8-byte commands and
// streaming 12-byte status frames (every 4 ms) with its multi-turn position
// and rate in 1/5 120 000 of a revolution. A move runs at the speed of the
// last A5 setting (20° in the zero sequence, 100° before a move).
#pragma once
#include "SimTurntable.h"

class SimTurntableSelmora : public SimTurntable
{
public:
    SimTurntableSelmora();
    ~SimTurntableSelmora() override;

protected:
    void onHostBytes(int port, const QByteArray &bytes) override;
    QByteArray statusFrame(int port) override;

private:
    double m_moveSpeed[2] = {20.0, 20.0}; // deg/s per drive
};
