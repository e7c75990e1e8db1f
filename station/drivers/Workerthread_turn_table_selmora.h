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

public slots:
    void openSerialConnected() override;
    void readDate() override;
    void setPortName(QString str, QString str2) override;
    void send(uint8_t *p, uint count) override;
    void send2(uint8_t *p, uint count) override;
    void closePort() override;
    void enableTurnTableX() override;
    void enableTurnTableY() override;
    void unEnableTurnTableX() override;
    void unEnableTurnTableY() override;
    void turn_table_msgParse(uint8_t c) override;
    void turn_table_msgParse2(uint8_t c) override;
    void RxChecksum(uint8_t c) override;
    void data_extraction1() override;
    void send_turn_table_cmd(uint8_t function, float param, uint8_t cmd_id, int32_t param1, uint8_t param2,
                             uint32_t param3) override;
    void turn_table_return_to_zero() override;
    void send_turn_table_cmd_general(uint8_t cmd_id, float param1, float param2, float param3) override;

    // Sum of bytes 1 to 5 of a command frame.
    uint8_t checksum_cmd(const uint8_t *Buf);

public:
    QSerialPort *serialPort2 = nullptr; // the outer ring's drive

private:
    void frameDone(int port, const char *label);

    TurntableProtocolSelmora rx1; // first port (inner ring drive)
    TurntableProtocolSelmora rx2; // second port (outer ring drive)
    TurntableProtocolSelmora::DriveStatus latest[2];
    uint32_t goodFrames = 0;      // of both ports; one status per 50
};
