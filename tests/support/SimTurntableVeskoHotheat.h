// The VK turntable built with a chamber (type 4): 17-byte commands with an
// 8-bit sum, drive switches, 24-byte status frames every 10 ms with positions
// within (-180°, 180°], rates and status words (bit 7: drive on).
#pragma once
#include "SimTurntable.h"

class SimTurntableVeskoHotheat : public SimTurntable
{
public:
    SimTurntableVeskoHotheat();
    ~SimTurntableVeskoHotheat() override;

protected:
    void onHostBytes(int port, const QByteArray &bytes) override;
    QByteArray statusFrame(int port) override;
};
