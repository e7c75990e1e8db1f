/*
 * Detects a new acknowledgement by comparing IMU states around a command: begin takes the
 * snapshot, note records each decoded message, and acknowledged looks for an IMU that changed
 * since.
 */
#include "StationAckWatch.h"

#include "CommandIds.h"

bool StationAckWatch::watches(uint16_t cmd)
{
    return cmd == CommandIds::StationStep1 || cmd == CommandIds::StationStep2;
}

bool StationAckWatch::acknowledges(uint16_t cmd, int32_t calibStatus)
{
    if (cmd == CommandIds::StationStep1)
        return calibStatus == 51000 || calibStatus == 56007;
    if (cmd == CommandIds::StationStep2)
        return calibStatus == 52000 || calibStatus == 58007;
    return false;
}

void StationAckWatch::note(const ImuStatusTable::Board &row, int imus)
{
    // A count of 1 refreshes only the first IMU; the others keep their last state.
    for (int i = 0; i < imus && i < ImuStatusTable::kImus; ++i)
        m_last[size_t(i)] = row.imu[i].calib_status;
    ++m_noted;
}

StationAckWatch::Since StationAckWatch::begin(uint16_t cmd, const ImuStatusTable::Board &row) const
{
    Since since;
    since.cmd = cmd;
    since.noted = m_noted;
    // For StationStep1, an IMU already at 51000 is ruled out for this whole repetition, while one
    // going from 0 to 56007 counts.
    for (int i = 0; i < ImuStatusTable::kImus; ++i)
        since.shownBefore[size_t(i)] =
            acknowledges(cmd, row.imu[i].calib_status) || acknowledges(cmd, m_last[size_t(i)]);
    return since;
}

bool StationAckWatch::acknowledged(const Since &since) const
{
    if (!watches(since.cmd) || m_noted == since.noted)
        return false;
    for (int i = 0; i < ImuStatusTable::kImus; ++i)
        if (!since.shownBefore[size_t(i)] && acknowledges(since.cmd, m_last[size_t(i)]))
            return true;
    return false;
}
