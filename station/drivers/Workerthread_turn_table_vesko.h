// Turntable worker of the VK controller (turntable type 2): one port at
// 115200 baud, 16-byte commands, 13-byte status frames carrying positions
// only; the ring rates are derived from the positions and the frame counter.
// Its return to zero stops, zeroes and re-checks until both rings are near 0°.
#pragma once
#include "TurntableProtocolVesko.h"
#include "TurntableVeskoRateFilter.h"
#include "WorkerThread_turn_table.h"

class Workerthread_turn_table_vesko : public WorkerThread_turn_table
{
    Q_OBJECT
public:
    explicit Workerthread_turn_table_vesko(QObject *parent = nullptr);
    ~Workerthread_turn_table_vesko() override;

    TURN_TABLE_MAKE_OPERATIONS

protected:
    bool ringStopStopsBoth() const override { return true; }

public:

    // Sum of bytes 2 to 13 of a command frame.
    uint16_t checksum_cmd(const uint8_t *Buf);

private:
    bool awayFromZero() const;

    TurntableProtocolVesko rx;        // this worker's receiver
    TurntableVeskoRateFilter rates;   // and its rate filter
};
