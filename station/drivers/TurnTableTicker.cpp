/*
 * Makes tickers from a replaceable process-wide factory or, when none is set, the real-time kind,
 * whose wait spends its second polling the worker's port.
 */
#include "TurnTableTicker.h"

#include "WorkerThread_turn_table.h"

#include <QElapsedTimer>
#include <QMutex>

namespace {
QMutex factoryMutex;
std::function<std::unique_ptr<TurnTableTicker>()> &defaultFactory()
{
    static std::function<std::unique_ptr<TurnTableTicker>()> factory;
    return factory;
}
} // namespace

std::unique_ptr<TurnTableTicker> TurnTableTicker::makeDefault()
{
    QMutexLocker lock(&factoryMutex);
    // The factory runs with the mutex held, so it must not call makeDefault or setDefaultFactory
    // itself.
    if (defaultFactory())
        return defaultFactory()();
    return std::make_unique<RealTimeTurnTableTicker>();
}

void TurnTableTicker::setDefaultFactory(std::function<std::unique_ptr<TurnTableTicker>()> factory)
{
    QMutexLocker lock(&factoryMutex);
    defaultFactory() = std::move(factory);
}

void RealTimeTurnTableTicker::waitOneSecond(WorkerThread_turn_table &worker)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Measured from the clock, so a slow poll does not add up: after 940 ms the last poll gets
        // 60. The 100 ms slices let a pending stop end the wait early.
        const qint64 left = 1000 - clock.elapsed();
        if (left <= 0 || worker.stopPending())
            return;
        worker.pollPort(int(std::min<qint64>(left, 100)));
    }
}
