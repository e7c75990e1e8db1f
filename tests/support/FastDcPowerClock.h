// A clock for the DC supply worker's tests: each wait passes at once in real
// time (about a millisecond) and moves the clock on by its length, so the
// minutes of a code run in moments on the real code. The test sees every wait
// through onWait, called in the worker's thread before the wait counts, and
// may move the clock on by itself (advance) to pass the alive watch's limits.
#pragma once
#include "DcPowerClock.h"

#include <QDateTime>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class FastDcPowerClock : public DcPowerClock
{
public:
    struct State {
        std::atomic<uint64_t> nowMs{uint64_t(QDateTime::currentMSecsSinceEpoch())};
        std::mutex mutex;
        std::vector<uint32_t> waits;
        // Worker's thread; n counts the waits from 1. Set before the worker starts.
        std::function<void(uint32_t ms, int n)> onWait;

        std::vector<uint32_t> waitList()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return waits;
        }
        void advance(uint32_t ms) { nowMs.fetch_add(ms); }
    };

    explicit FastDcPowerClock(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    bool wait(uint32_t ms, const std::function<bool()> &stopped) override
    {
        int n = 0;
        {
            std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->waits.push_back(ms);
            n = int(m_state->waits.size());
        }
        if (m_state->onWait)
            m_state->onWait(ms, n);
        QThread::msleep(1);
        if (stopped && stopped())
            return false;
        m_state->advance(ms);
        return true;
    }
    uint32_t nowSecs() const override { return uint32_t(m_state->nowMs.load() / 1000); }

private:
    std::shared_ptr<State> m_state;
};
