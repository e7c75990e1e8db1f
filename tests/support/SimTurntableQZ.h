// The QZ turntable controller: 14-byte commands with an 8-bit sum, 22-byte
// status frames streamed unasked (every 20 ms unless set otherwise), ring
// positions reported within (-180°, 180°].
#pragma once
#include "SimTurntable.h"

class SimTurntableQZ : public SimTurntable
{
public:
    SimTurntableQZ();
    ~SimTurntableQZ() override;

protected:
    void onHostBytes(int port, const QByteArray &bytes) override;
    QByteArray statusFrame(int port) override;
};
