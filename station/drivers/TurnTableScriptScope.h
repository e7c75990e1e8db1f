// One script call of a turntable worker, for the worker's own script files.
#pragma once
#include "WorkerThread_turn_table.h"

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
