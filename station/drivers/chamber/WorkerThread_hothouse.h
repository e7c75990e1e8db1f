// The temperature chamber worker: the signals and slots the station page uses
// for either kind of chamber, so the page drives both the same way. One
// chamber worker exists at a time, in a thread of its own
// (StationWorkerLifecycle); every slot runs in that thread. It polls the
// chamber every 2000 ms and publishes what it reads: current and target
// temperature in °C, slope in °C/min.
//
// Kinds: WorkerThread_hothouse1 (serial port, Modbus RTU) and
// WorkerThread_hothouse2 (network, Modbus TCP), chosen by
// "turnTableType/type" when createHothouseWorker makes the worker.
#pragma once
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

class WorkerThread_hothouse : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~WorkerThread_hothouse() override;

    // Period of the poll of workers made from now on (tests shorten it).
    static void setPollIntervalMs(int ms);
    static int pollIntervalMs();

signals:
    void signal_connectIsSuccess(bool open);
    void deleteObjAndNewNext();
    void signal_log(uint8_t label, QString text);
    void signal_show_target_temp(float temp);
    void signal_show_temp_slope(float slope);
    void signal_show_current_temp(float temp);

public slots:
    virtual void openPortConnected() = 0;
    virtual void closePort() = 0;
    virtual void hothouse_set_temp_slope(uint8_t slope_value) = 0;
    virtual void hothouse_read_temp_slope() = 0;
    virtual void hothouse_read_target_temp() = 0;
    // 1 starts the chamber, any other value stops it.
    virtual void hothouse_generate_start_stop_cmd(uint8_t cmd) = 0;
    // Whole degrees Celsius.
    virtual void hothouse_set_target_temp(int16_t value) = 0;
    virtual void setPortName(QString str, int str2) = 0;
    // The poll tick.
    virtual void ask_heat_now() = 0;
    // Waits up to timeout ms for the reply to the request in flight and parses it.
    virtual void receiveData(uint timeout) = 0;

    void log(uint8_t label, QString logstr);

protected:
    // Stores and publishes a current temperature: chamberCurrentTemp, the
    // display signal and the heartbeat label 37 "hothouse_0_0".
    void publishCurrentTemp(float temp);
    // True once the worker's teardown was requested: a wait returns at once.
    static bool stopRequested();
};

// Makes the chamber worker of the kind "turnTableType/type" names (3: the
// network chamber at "hothouse/lan_address", anything else: the serial one on
// portName), in a started thread of its own; the thread's start opens the
// link. `wire`, when given, makes the caller's connections first, so nothing
// the opening emits goes unheard. GUI thread (reads the settings).
WorkerThread_hothouse *createHothouseWorker(QString portName, uint baud,
                                            const std::function<void(WorkerThread_hothouse *)> &wire = nullptr);

namespace StationSettingsKeys {
// The network chamber's LAN address; its port is always 3000.
extern const char *const HothouseLanAddress; // "hothouse/lan_address"
} // namespace StationSettingsKeys
