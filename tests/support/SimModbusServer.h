// A Modbus device for the tests, served by libmodbus: RTU on the master side
// of a pseudo-terminal (the program opens portName()), or TCP on an address
// of 127.0.0.0/8 and a port. It holds the device's coils and registers,
// records every request as it came over the line (RTU: address to CRC; TCP:
// header to last byte), and can spoil its next replies: none, short, with a
// bad CRC or header, from another address, or late.
//
// All public methods may be called from any thread while it runs.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

struct _modbus;
struct _modbus_mapping_t;

class SimModbusServer
{
public:
    enum class Fault {
        None,
        Silent,       // no reply
        Short,        // the reply without its last two bytes
        BadCrc,       // RTU: the CRC spoilt; TCP: the header's length spoilt
        WrongAddress, // RTU: from the next slave address; TCP: another unit
        Late,         // the right reply, lateMs after the request
    };

    SimModbusServer(int slave, int coils, int registers);
    // A subclass that overrides the hooks below calls stop() in its own
    // destructor: the server thread must not call them once it is gone.
    virtual ~SimModbusServer();
    SimModbusServer(const SimModbusServer &) = delete;
    SimModbusServer &operator=(const SimModbusServer &) = delete;

    bool startRtu();
    bool startTcp(const QString &address, int port);
    void stop();
    QString portName() const; // RTU: the path the program opens
    bool clientConnected() const;

    // --- What the program sent
    QList<QByteArray> requests() const;
    int requestCount() const;
    void clearRequests();
    // Waits (without an event loop) until count requests have come since the
    // last clearRequests().
    bool waitForRequests(int count, int timeoutMs) const;

    // --- The device's data
    uint16_t holding(int address) const;
    void setHolding(int address, uint16_t value);
    bool coil(int address) const;

    // Writes bytes to the line unasked (stray input for the program).
    void sendRaw(const QByteArray &bytes);

    // The next count replies get the fault (Late: sent lateMs after the request).
    void injectFault(Fault fault, int count = 1, int lateMs = 0);

    // The standard Modbus CRC, computed bit by bit (independent of the program's).
    static uint16_t crc16(const uint8_t *bytes, size_t count);

protected:
    // Server thread, lock held: before each reply, so the registers show the
    // model's state, and after it, with the request just served.
    virtual void beforeReply() {}
    virtual void afterReply(const uint8_t *request, int length) { (void)request, (void)length; }
    // Server thread, lock held, about every 10 ms.
    virtual void tick(double realSeconds) { (void)realSeconds; }

    // Lock held by the caller.
    uint16_t &reg(int address);
    uint8_t &bit(int address);
    mutable std::mutex m_mutex;

private:
    void run();
    void serve(int fd);
    void reply(const uint8_t *request, int length);
    QByteArray spoiltReply(const uint8_t *request, int length, Fault fault) const;

    const int m_slave;
    _modbus *m_ctx = nullptr;
    _modbus_mapping_t *m_map = nullptr;
    bool m_tcp = false;
    int m_master = -1, m_slaveFd = -1; // RTU
    int m_listen = -1, m_client = -1;  // TCP
    QString m_portName;
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    QList<QByteArray> m_requests;
    Fault m_fault = Fault::None;
    int m_faultCount = 0;
    int m_lateMs = 0;
};
