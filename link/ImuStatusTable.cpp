#include "ImuStatusTable.h"

ImuStatusTable::Board ImuStatusTable::board(int row) const
{
    return inspect(row, [](const Board &b) { return b; });
}

ImuStatusRecord ImuStatusTable::record(int row, int imu) const
{
    return inspect(row, [imu](const Board &b) { return b.imu[imu]; });
}

std::array<int32_t, ImuStatusTable::kImus> ImuStatusTable::counters(int row) const
{
    return inspect(row, [](const Board &b) {
        std::array<int32_t, kImus> c{};
        for (int i = 0; i < kImus; ++i)
            c[size_t(i)] = b.counters[i];
        return c;
    });
}

uint64_t ImuStatusTable::generation(int row) const
{
    return m_rows[row].generation.load(std::memory_order_acquire);
}
