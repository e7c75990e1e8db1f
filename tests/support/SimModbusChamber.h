// A temperature chamber for the tests, on a SimModbusServer: the serial kind
// (Modbus RTU, slave 1, temperatures in tenths, slope in hundredths) or the
// network kind (Modbus TCP on port 3000, temperatures in tenths, slope in
// whole °C/min). Once running it ramps its temperature to the set-point at the
// slope, speedUp times faster than real time.
#pragma once
#include "SimModbusServer.h"

class SimModbusChamber : public SimModbusServer
{
public:
    enum class Kind { Serial, Network };
    // Serial: startRtu(); network: startTcp(address, 3000).
    explicit SimModbusChamber(Kind kind, double speedUp = 1.0);
    ~SimModbusChamber() override { stop(); }

    // Registers and coils of both kinds.
    struct Map {
        int current, targetRead, setpoint, slope;
        double slopeUnit; // register value per °C/min
    };
    static Map mapOf(Kind kind);
    static constexpr int kSerialRunCoil = 0x04B0;
    static constexpr int kSerialPollCoil = 0x04B3;
    static constexpr int kNetworkRunRegister = 0x2F;

    double temperature() const; // °C
    void setTemperature(double celsius);
    double setpoint() const;    // °C, as last written
    void setSetpoint(double celsius); // as if written from the chamber's own panel
    double slope() const;       // °C/min, as last written
    bool running() const;
    // How often the run coil or register was written on, and how often off.
    int starts() const;
    int stops() const;

protected:
    void beforeReply() override;
    void afterReply(const uint8_t *request, int length) override;
    void tick(double realSeconds) override;

private:
    const Kind m_kind;
    const Map m_map;
    const double m_speedUp;
    double m_temp = 25.0;
    int m_starts = 0, m_stops = 0;
};
