// A clock for end-to-end tests of the DC supply worker: each wait passes a
// hundred times faster in real time, so the boards still answer within a
// confirmation wait, and the alive watch keeps real seconds.
#pragma once
#include "DcPowerClock.h"

#include <QDateTime>
#include <QThread>

class ScaledDcPowerClock : public DcPowerClock
{
public:
    static constexpr uint32_t kSpeedUp = 100;

    bool wait(uint32_t ms, const std::function<bool()> &stopped) override
    {
        for (uint32_t left = ms / kSpeedUp + 1; left > 0;) {
            if (stopped && stopped())
                return false;
            const uint32_t slice = left < 10 ? left : 10;
            QThread::msleep(slice);
            left -= slice;
        }
        return !(stopped && stopped());
    }
    uint32_t nowSecs() const override { return uint32_t(QDateTime::currentSecsSinceEpoch()); }
};
