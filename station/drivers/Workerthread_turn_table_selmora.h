// Turntable worker of the SELMORA turntable (turntable type 1): the inner
// ring's drive on the first port, the outer ring's on the second, both at
// 230400 baud; 8-byte commands, 12-byte status frames per drive, one status
// of both rings published per 50 good frames.
#pragma once
#include "TurntableProtocolSelmora.h"
#include "WorkerThread_turn_table.h"

class Workerthread_turn_table_selmora : public WorkerThread_turn_table
{
    Q_OBJECT
public:
    explicit Workerthread_turn_table_selmora(QObject *parent = nullptr);
    ~Workerthread_turn_table_selmora() override;

    TURN_TABLE_MAKE_OPERATIONS

protected:
    bool ringStopStopsBoth() const override { return true; }

public:

    // Sum of bytes 1 to 5 of a command frame.
    uint8_t checksum_cmd(const uint8_t *Buf);

    QSerialPort *serialPort2 = nullptr; // the outer ring's drive

private:
    void frameDone(int port, const char *label);

    TurntableProtocolSelmora rx1; // first port (inner ring drive)
    TurntableProtocolSelmora rx2; // second port (outer ring drive)
    TurntableProtocolSelmora::DriveStatus latest[2];
    uint32_t goodFrames = 0;      // of both ports; one status per 50
    bool reading = false;
};
