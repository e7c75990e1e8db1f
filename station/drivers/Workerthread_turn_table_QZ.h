// Turntable worker of the QZ controller (turntable types 0 and 3, and any type
// outside the table): one port at 115200 baud, every command of the
// vocabulary passed through as the command byte of a 14-byte frame, 22-byte
// status frames decoded and published as they come.
#pragma once
#include "TurntableProtocolQZ.h"
#include "WorkerThread_turn_table.h"

class Workerthread_turn_table_QZ : public WorkerThread_turn_table
{
    Q_OBJECT
public:
    explicit Workerthread_turn_table_QZ(QObject *parent = nullptr);
    ~Workerthread_turn_table_QZ() override;

    TURN_TABLE_MAKE_OPERATIONS

private:
    TurntableProtocolQZ rx; // this worker's receiver
};
