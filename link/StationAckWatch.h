// Whether a board acknowledged the station's repeated 51000 or 52000, for
// the main link (board 1) and the board links alike. The repetition stops
// early only on an acknowledgement new to this command: one a status message
// decoded after the first send shows on an IMU that showed it neither in the
// board's row nor in the link's last message before. An acknowledgement left
// from an earlier run (in the row, or still streamed by the board) would
// otherwise end the repetition of a command the board never got.
//
// Used in the link's own thread only.
#pragma once
#include "ImuStatusTable.h"

#include <array>
#include <cstdint>

class StationAckWatch
{
public:
    // 51000 and 52000 stop early; every other command goes out ten times.
    static bool watches(uint16_t cmd);
    // The states by which an IMU acknowledges 51000 (52000): the command
    // itself, or the step it started.
    static bool acknowledges(uint16_t cmd, int32_t calibStatus);

    // A message carrying calib_status was decoded into the row (imus: 16 for
    // a status message, 1 for the single status image of IMU 1).
    void note(const ImuStatusTable::Board &row, int imus = ImuStatusTable::kImus);
    // What one repetition compares with (repetitions nest in the link's waits).
    struct Since {
        uint16_t cmd = 0;
        uint64_t noted = 0;
        std::array<bool, ImuStatusTable::kImus> shownBefore{};
    };
    // The command's first send, with the row as it is now.
    Since begin(uint16_t cmd, const ImuStatusTable::Board &row) const;
    // After a pass: an IMU shows the acknowledgement new.
    bool acknowledged(const Since &since) const;
    int32_t lastStatus(int imu) const { return m_last[size_t(imu)]; }

private:
    std::array<int32_t, ImuStatusTable::kImus> m_last{};
    uint64_t m_noted = 0;
};
