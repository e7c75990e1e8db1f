// Runs the event loop until done() or the time limit. Unlike QTRY_*, which
// sleep 10 ms between looks, this lets a run's shortened tick come at its pace.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

inline bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return done();
}
