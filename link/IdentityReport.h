// What every link kind makes of a module's identity frame: the log line
// "<board>_<software version>_<sn0><sn1><sn2>" and the version signal.
#pragma once
#include "LogLabel.h"
#include "MessageLayouts.h"

#include <QString>

inline QString identityLogLine(int board, const DeviceVersionInfo &v)
{
    return QStringLiteral("%1_%2_%3%4%5")
        .arg(board)
        .arg(v.softwareVersion)
        .arg(v.snWord0)
        .arg(v.snWord1)
        .arg(v.snWord2);
}

// Worker has the signal signal_sendVersionValue of the links.
template <typename Worker>
void emitVersionValue(Worker *worker, const DeviceVersionInfo &v)
{
    emit worker->signal_sendVersionValue(v.softwareVersion, v.hardwareVersion, v.snWord0, v.snWord1, v.snWord2,
                                         v.boardVersionWord, v.model, v.configFaultCode, v.calibFaultCode,
                                         v.masterSlave);
}

// The whole report, for a worker with the public log(label, text) of the board
// links. False, and nothing reported, for a short payload: no stale serial
// number in the log line.
template <typename Worker>
bool reportIdentity(Worker *worker, int board, const uint8_t *payload, size_t length)
{
    DeviceVersionInfo v;
    if (!readIdentity(payload, length, v))
        return false;
    worker->log(LogLabel::IdentityLine, identityLogLine(board, v));
    emitVersionValue(worker, v);
    return true;
}
