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

private:
    TurntableProtocolQZ rx; // this worker's receiver
};
