// A programmable DC supply for the tests, on a SimModbusServer (Modbus RTU,
// slave 0x11): set voltage 0x0003, current limit 0x0004, output 0x0005, and
// the measured voltage 0x0000 and current 0x0001, which follow the set
// voltage and a load current while the output is on, unless pinned.
#pragma once
#include "SimModbusServer.h"

class SimModbusDcSupply : public SimModbusServer
{
public:
    // Full scales of the model (set voltage, set current, measured voltage,
    // measured current); loadAmps is drawn while the output is on.
    SimModbusDcSupply(float setVoltageFs = 31, float setCurrentFs = 31, float measuredVoltageFs = 34,
                      float measuredCurrentFs = 34, float loadAmps = 1.5f);
    ~SimModbusDcSupply() override { stop(); }

    bool outputOn() const;
    uint16_t setVoltageRaw() const;
    uint16_t setCurrentRaw() const;
    // Measured raw values shown whatever the output (until unpinned).
    void pinMeasured(uint16_t voltageRaw, uint16_t currentRaw);
    void unpinMeasured();

protected:
    void beforeReply() override;

private:
    const float m_fs[4];
    const float m_load;
    bool m_pinned = false;
    uint16_t m_pinV = 0, m_pinI = 0;
};
