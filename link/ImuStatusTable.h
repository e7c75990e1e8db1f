// imuStatusTable: 16 boards × 16 IMUs of ImuStatusRecord, with the 16 I2C loss
// counters of each board (boardImuCounters). Board b (1..16) is row b - 1.
// Each board row has its own lock: the link that owns the row writes it whole
// per frame, readers get copies.
#pragma once
#include "ImuStatusRecord.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

class ImuStatusTable
{
public:
    static constexpr int kBoards = 16;
    static constexpr int kImus = 16;

    struct Board {
        ImuStatusRecord imu[kImus];
        int32_t counters[kImus]; // boardImuCounters
    };

    Board board(int row) const;
    ImuStatusRecord record(int row, int imu) const;
    std::array<int32_t, kImus> counters(int row) const;
    // Number of writes to the row so far; a reader can tell whether the row
    // changed after a given moment.
    uint64_t generation(int row) const;

    template <typename F>
    void update(int row, F &&change)
    {
        Slot &s = m_rows[row];
        std::lock_guard<std::mutex> lock(s.mutex);
        change(s.data);
        s.generation.fetch_add(1, std::memory_order_release);
    }
    template <typename F>
    auto inspect(int row, F &&look) const
    {
        const Slot &s = m_rows[row];
        std::lock_guard<std::mutex> lock(s.mutex);
        return look(static_cast<const Board &>(s.data));
    }

private:
    struct Slot {
        mutable std::mutex mutex;
        Board data{};
        std::atomic<uint64_t> generation{0};
    };
    Slot m_rows[kBoards];
};
