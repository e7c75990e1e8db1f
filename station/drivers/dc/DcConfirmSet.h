// Which IMUs a step of the DC worker waits for: the page passes it by value
// with each code, so shielded IMUs and boards that have not reported alive are
// not waited for. Row b is board b + 1, bit i of a row is IMU i + 1. Besides
// being in the set, an IMU is waited for only while it streams (time_ms not 0).
#pragma once
#include <QMetaType>
#include <array>
#include <cstdint>

struct DcConfirmSet {
    static constexpr int kBoards = 16;
    static constexpr int kImus = 16;
    std::array<uint16_t, kBoards> rows{};

    // Every IMU of every board.
    static DcConfirmSet everyImu();
    // The IMUs of alive boards that are not shielded.
    static DcConfirmSet of(const std::array<bool, kBoards> &boardAlive,
                           const std::array<std::array<bool, kImus>, kBoards> &shielded);

    bool waitsFor(int row, int imu) const { return (rows[size_t(row)] >> imu) & 1u; }
    bool operator==(const DcConfirmSet &other) const { return rows == other.rows; }
};
Q_DECLARE_METATYPE(DcConfirmSet)
