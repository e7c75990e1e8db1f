// Values the station page, its dialogs and the station workers share.
//
// Thread contract (who writes, who reads):
// - turnTableConnectedFlag, netConnectedFlag, hothouseConnectedFlag,
//   dcPowerConnectedFlag: written by the station page when a link reports its
//   open result or is closed; read by the station pages. GUI thread only.
// - expectedCalibFlag: the calib_flag_h every unshielded IMU must show after
//   the last finished run, 0 while nothing is compared. Written by the run
//   ends (GUI thread); read by the results refresh (GUI thread). It counts its
//   settings, so that a run end that sets the flag the last one set (a second
//   Allan retest) is still seen as a new run end.
// - connectedDcModel: the supply model read at each DC connect or close;
//   written and read in the GUI thread.
// - dcSetpointFrame: the 13-byte set-point request of the DC supply. Built by
//   the page (GUI thread), read by the DC worker in its thread; every access
//   holds the table's lock.
// The station settings have their own header (StationSettings.h); the IMU
// status rows and the board link flags live with the links (LinkState.h).
#pragma once
#include "SharedTable.h"

#include <atomic>
#include <cstdint>

extern std::atomic<uint8_t> turnTableConnectedFlag;
extern std::atomic<uint8_t> netConnectedFlag;
extern std::atomic<uint8_t> hothouseConnectedFlag;
extern std::atomic<uint8_t> dcPowerConnectedFlag;
struct ExpectedCalibFlag {
    uint32_t load() const { return value.load(); }
    ExpectedCalibFlag &operator=(uint32_t v)
    {
        value = v;
        ++settings;
        return *this;
    }
    std::atomic<uint32_t> value{0};
    std::atomic<uint64_t> settings{0};
};
extern ExpectedCalibFlag expectedCalibFlag;
// Whole UTC seconds of the last turntable status, 0 until the first. Written
// by the station page as statuses arrive, read by the command page (GUI thread).
extern std::atomic<uint32_t> lastTurntableRxTime;
extern std::atomic<uint8_t> connectedDcModel; // 0 none chosen, 1 3030, 2 3020, 3 4520

struct DcSetpointFrame {
    uint8_t bytes[13];
};
extern SharedTable<DcSetpointFrame> dcSetpointFrame;
