// A test make without a port: records every command it is asked to carry out
// in a trace and, while alive, takes one good frame and decodes one status
// at each read.
#pragma once
#include "TurnTableTrace.h"
#include "WorkerThread_turn_table.h"

#include <atomic>

class RecordingTurnTable : public WorkerThread_turn_table
{
public:
    explicit RecordingTurnTable(TurnTableTrace *trace = nullptr) : trace(trace) {}

    void setTrace(TurnTableTrace *t) { trace = t; }
    // A silent turntable decodes no status any more.
    std::atomic<bool> alive{true};
    // A return to zero that gives up raises the tracking error, as a make does.
    bool zeroFails = false;

    void openSerialConnected() override {}
    void readDate() override
    {
        if (!alive.load())
            return;
        countGoodFrame();
        emit signal_send_zhuantai_status(0, 0, 0, 0, 0, 0);
    }
    void setPortName(QString str, QString str2) override
    {
        portName = str;
        portName2 = str2;
    }
    void send(uint8_t *, uint) override {}
    void send2(uint8_t *, uint) override {}
    void closePort() override {}
    void enableTurnTableX() override { record("enableX"); }
    void enableTurnTableY() override { record("enableY"); }
    void unEnableTurnTableX() override { record("unEnableX"); }
    void unEnableTurnTableY() override { record("unEnableY"); }
    void turn_table_msgParse(uint8_t) override {}
    void turn_table_msgParse2(uint8_t) override {}
    void RxChecksum(uint8_t) override {}
    void data_extraction1() override {}
    void send_turn_table_cmd(uint8_t, float, uint8_t, int32_t, uint8_t, uint32_t) override {}
    void turn_table_return_to_zero() override
    {
        record("zero");
        if (zeroFails)
            trackingError = true;
    }
    void send_turn_table_cmd_general(uint8_t cmd_id, float param1, float, float param3) override
    {
        record(TurnTableTrace::command(cmd_id, param1, param3));
    }

    // The shared link pieces, for tests of them.
    using WorkerThread_turn_table::openTurntableLog;
    using WorkerThread_turn_table::writeTurntableLogLine;

private:
    void record(const QString &event)
    {
        if (trace)
            trace->add(event);
    }
    TurnTableTrace *trace;
};
