/*
 * Provides the real-time clock and the replaceable factory from which new workers get theirs.
 */
#include "DcPowerClock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutex>
#include <QThread>

#include <algorithm>

namespace {
QMutex factoryMutex;
// A local static is built on first use, so the factory can be set during static initialisation.
std::function<std::unique_ptr<DcPowerClock>()> &defaultFactory()
{
    static std::function<std::unique_ptr<DcPowerClock>()> factory;
    return factory;
}
} // namespace

std::unique_ptr<DcPowerClock> DcPowerClock::makeDefault()
{
    // Held while the factory runs too, so a factory must not call makeDefault or
    // setDefaultFactory: the mutex is not recursive.
    QMutexLocker lock(&factoryMutex);
    if (defaultFactory())
        return defaultFactory()();
    return std::make_unique<RealTimeDcPowerClock>();
}

void DcPowerClock::setDefaultFactory(std::function<std::unique_ptr<DcPowerClock>()> factory)
{
    QMutexLocker lock(&factoryMutex);
    defaultFactory() = std::move(factory);
}

bool RealTimeDcPowerClock::wait(uint32_t ms, const std::function<bool()> &stopped)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Checked before the time, so a stop wins even when ms is 0.
        if (stopped && stopped())
            return false;
        const qint64 left = qint64(ms) - clock.elapsed();
        if (left <= 0)
            return true;
        QThread::msleep(unsigned(std::min<qint64>(left, 50)));
    }
}

uint32_t RealTimeDcPowerClock::nowSecs() const
{
    return uint32_t(QDateTime::currentSecsSinceEpoch());
}
