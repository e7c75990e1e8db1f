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

    // Sum of bytes 2 to 15 of a command record.
    uint8_t checksum_cmd(const CMMD_STRUCT_VESKO &cmd);

private:
    TurntableProtocolVeskoHotheat rx; // this worker's receiver
    uint32_t goodFrames = 0;          // every second good frame is published
};
