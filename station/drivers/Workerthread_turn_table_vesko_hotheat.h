// Turntable worker of the VK turntable built with a chamber (turntable type
// 4): one port at 115200 baud, 17-byte commands with drive switches, 24-byte
// status frames with positions and rates, every second one published.
#pragma once
#include "TurntableProtocolVeskoHotheat.h"
#include "WorkerThread_turn_table.h"

class Workerthread_turn_table_vesko_hotheat : public WorkerThread_turn_table
{
    Q_OBJECT
public:
    explicit Workerthread_turn_table_vesko_hotheat(QObject *parent = nullptr);
    ~Workerthread_turn_table_vesko_hotheat() override;

    TURN_TABLE_MAKE_OPERATIONS

protected:
    bool ringStopStopsBoth() const override { return true; }

public:

    // Sum of bytes 2 to 15 of a command record.
    uint8_t checksum_cmd(const CMMD_STRUCT_VESKO &cmd);

private:
    TurntableProtocolVeskoHotheat rx; // this worker's receiver
    uint32_t goodFrames = 0;          // every second good frame is published
};
