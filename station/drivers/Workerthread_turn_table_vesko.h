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

    // Sum of bytes 2 to 13 of a command frame.
    uint16_t checksum_cmd(const uint8_t *Buf);

private:
    bool awayFromZero() const;

    TurntableProtocolVesko rx;        // this worker's receiver
    TurntableVeskoRateFilter rates;   // and its rate filter
};
