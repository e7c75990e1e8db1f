// One script call of a turntable worker, and the times and texts the
// scripts share, for the worker's own script files.
#pragma once
#include "StationSettings.h"
#include "WorkerThread_turn_table.h"

namespace turnTableScripts {
// The operator's times, in seconds, as a script step reads them.
inline uint32_t moveSecs() { return turnTableMoveTime.load(); }
inline uint32_t accelSecs() { return accelDwellTime.load(); }
inline uint32_t gyroSecs() { return gyroDwellTime.load(); }
inline uint32_t gyroNonlinearSecs() { return gyroNonlinearDwellTime.load(); }
inline uint32_t accelNonlinearSecs() { return accelNonlinearDwellTime.load(); }

// A script's text for its mode: 0 calibration, 1 retest, others rotation only.
inline const char *byMode(uint8_t mode, const char *calib, const char *retest, const char *rotate)
{
    return mode == 0 ? calib : mode == 1 ? retest : rotate;
}
} // namespace turnTableScripts

// Nests: only the outermost script of a call chain resets the run's abort
// state on entry and, on exit, ends an aborted run.
class TurnTableScriptScope
{
public:
    explicit TurnTableScriptScope(WorkerThread_turn_table *w) : worker(w)
    {
        if (worker->scriptDepth++ == 0)
            worker->beginScript();
    }
    ~TurnTableScriptScope()
    {
        if (--worker->scriptDepth == 0)
            worker->endScript();
    }
    TurnTableScriptScope(const TurnTableScriptScope &) = delete;
    TurnTableScriptScope &operator=(const TurnTableScriptScope &) = delete;

private:
    WorkerThread_turn_table *worker;
};
