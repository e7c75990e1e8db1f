/*
 * Runs one thread that polls the line, advances the model through tick() and answers requests.
 * serve() receives a frame through libmodbus; reply() records it, draws any pending fault, and
 * lets libmodbus answer from m_map or sends bytes built by spoiltReply(). m_mutex guards the data
 * shared with callers and is held around the hooks; it is not recursive, so code that holds it
 * must use reg() and bit() and not the public accessors. stop() joins the thread before it closes
 * descriptors and frees the context.
 */
#include "SimModbusServer.h"

#include "SimPty.h"

#include <modbus.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

uint16_t be16(const uint8_t *p)
{
    return uint16_t((p[0] << 8) | p[1]);
}
} // namespace

SimModbusServer::SimModbusServer(int slave, int coils, int registers) : m_slave(slave)
{
    // Only coils and holding registers exist. Addresses run from 0 to the count minus 1, and
    // callers of the accessors have to stay in that range.
    m_map = modbus_mapping_new(coils, 0, registers, 0);
}

SimModbusServer::~SimModbusServer()
{
    stop();
    modbus_mapping_free(m_map);
}

uint16_t SimModbusServer::crc16(const uint8_t *bytes, size_t count)
{
    // Starts from all ones and works from the low bit up with the reflected polynomial 0xA001. No
    // bytes at all give 0xFFFF.
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

bool SimModbusServer::startRtu()
{
    QString name;
    int master = -1, slave = -1;
    if (!openRawPty(&master, &slave, &name))
        return false;
    // The device name is only a placeholder: the context is never connected, and works on the
    // pseudo-terminal's master set below.
    m_ctx = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    if (!m_ctx) {
        ::close(master);
        ::close(slave);
        return false;
    }
    modbus_set_slave(m_ctx, m_slave);
    modbus_set_socket(m_ctx, master);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_master = master;
        // Our own slave descriptor stays open so that the master sees no hang-up when the program
        // closes its port.
        m_slaveFd = slave;
        m_portName = name;
    }
    // Set before the thread starts, because run() reads it without the lock.
    m_tcp = false;
    m_quit = false;
    m_thread = std::thread(&SimModbusServer::run, this);
    return true;
}

bool SimModbusServer::startTcp(const QString &address, int port)
{
    m_ctx = modbus_new_tcp(address.toLatin1().constData(), port);
    if (!m_ctx)
        return false;
    const int s = modbus_tcp_listen(m_ctx, 1);
    if (s < 0) {
        modbus_free(m_ctx);
        m_ctx = nullptr;
        return false;
    }
    m_listen = s;
    m_tcp = true;
    m_quit = false;
    m_thread = std::thread(&SimModbusServer::run, this);
    return true;
}

void SimModbusServer::stop()
{
    if (!m_thread.joinable())
        return;
    // Seen within about 10 ms when the line is idle, the limit of the poll in run(); the wait for
    // a late reply checks it too.
    m_quit = true;
    m_thread.join();
    // Closed only now that the thread can no longer use them. The -1 makes clientConnected() and
    // sendRaw() see no connection.
    for (int *fd : {&m_master, &m_slaveFd, &m_listen, &m_client}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    modbus_free(m_ctx);
    m_ctx = nullptr;
}

QString SimModbusServer::portName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_portName;
}

bool SimModbusServer::clientConnected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_client >= 0;
}

QList<QByteArray> SimModbusServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int SimModbusServer::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

void SimModbusServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

bool SimModbusServer::waitForRequests(int count, int timeoutMs) const
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // The lock is taken only inside requestCount(), so the server thread can add requests between
    // two checks.
    while (requestCount() < count) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

uint16_t SimModbusServer::holding(int address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_map->tab_registers[address];
}

void SimModbusServer::setHolding(int address, uint16_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_map->tab_registers[address] = value;
}

bool SimModbusServer::coil(int address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_map->tab_bits[address] != 0;
}

void SimModbusServer::injectFault(Fault fault, int count, int lateMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces what was left of an earlier fault: asking for three and then for one leaves one.
    m_fault = fault;
    m_faultCount = count;
    m_lateMs = lateMs;
}

void SimModbusServer::sendRaw(const QByteArray &bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int fd = m_tcp ? m_client : m_master;
    if (fd < 0)
        return;
    // MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would end the
    // test program.
    if (m_tcp)
        ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    else
        (void)!::write(fd, bytes.constData(), size_t(bytes.size()));
}

uint16_t &SimModbusServer::reg(int address)
{
    return m_map->tab_registers[address];
}

uint8_t &SimModbusServer::bit(int address)
{
    return m_map->tab_bits[address];
}

void SimModbusServer::run()
{
    auto last = Clock::now();
    while (!m_quit) {
        pollfd fds[2];
        int n = 0;
        // Read without the lock, as no other thread changes these descriptors while this one runs.
        const int client = m_tcp ? m_client : m_master;
        if (client >= 0)
            fds[n++] = {client, POLLIN, 0};
        if (m_tcp)
            fds[n++] = {m_listen, POLLIN, 0};
        // The timeout keeps tick() going while nothing arrives.
        poll(fds, nfds_t(n), 10);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto now = Clock::now();
            // The time really elapsed is passed on, so the model's speed does not depend on how
            // often the loop wakes.
            tick(std::chrono::duration<double>(now - last).count());
            last = now;
        }
        for (int i = 0; i < n; ++i) {
            // Hang-ups and errors go on to serve() as well, where the failing receive drops a TCP
            // client.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // Told apart by descriptor, since the listening socket is first in the array while no
            // client is connected.
            if (m_tcp && fds[i].fd == m_listen) {
                int listen = m_listen;
                const int accepted = modbus_tcp_accept(m_ctx, &listen);
                if (accepted >= 0) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // One client at a time: a new connection replaces the old one.
                    if (m_client >= 0)
                        ::close(m_client);
                    m_client = accepted;
                }
            } else {
                serve(fds[i].fd);
            }
        }
    }
}

void SimModbusServer::serve(int fd)
{
    // The TCP limit is the larger of the two, so RTU frames fit as well.
    uint8_t req[MODBUS_TCP_MAX_ADU_LENGTH];
    modbus_set_socket(m_ctx, fd);
    const int rc = modbus_receive(m_ctx, req);
    // A result of 0 is an RTU frame for another slave, which gets no reply and is not recorded.
    if (rc > 0) {
        reply(req, rc);
        return;
    }
    // A malformed frame leaves the TCP connection open; other errors, such as the client closing
    // it, end it.
    if (rc < 0 && m_tcp && errno != EMBBADDATA && errno != EMBBADCRC) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ::close(m_client);
        m_client = -1;
    } else if (rc < 0 && !m_tcp) {
        // A torn frame: wait for the line to fall quiet, as a device does.
        uint8_t junk[256];
        while (::read(fd, junk, sizeof junk) > 0) {
        }
    }
}

QByteArray SimModbusServer::spoiltReply(const uint8_t *request, int length, Fault fault) const
{
    (void)length;
    // The normal reply, then the fault. Only reads of registers and writes are built.
    const int head = m_tcp ? 7 : 1; // bytes before the function code
    const uint8_t function = request[head];
    QByteArray pdu;
    pdu.append(char(function));
    if (function == 0x03) {
        const int start = be16(request + head + 1);
        const int count = be16(request + head + 3);
        // Byte count, then the registers high byte first: two registers give 4 and four data
        // bytes.
        pdu.append(char(count * 2));
        for (int i = 0; i < count; ++i) {
            const uint16_t v = m_map->tab_registers[start + i];
            pdu.append(char(v >> 8));
            pdu.append(char(v & 0xFF));
        }
    } else {
        // A write is confirmed by echoing its address and its value or register count, two bytes
        // each.
        pdu.append(reinterpret_cast<const char *>(request + head + 1), 4);
    }
    QByteArray out;
    if (m_tcp) {
        const uint8_t unit = uint8_t(request[6] + (fault == Fault::WrongAddress ? 1 : 0));
        // The length counts the unit byte and the PDU. TCP has no CRC, so BadCrc makes this one
        // too large: 8 instead of 7 for a six-byte PDU.
        const int len = pdu.size() + 1 + (fault == Fault::BadCrc ? 1 : 0);
        // Transaction and protocol numbers are repeated from the request so that the client can
        // match the reply.
        out.append(reinterpret_cast<const char *>(request), 4);
        out.append(char(len >> 8));
        out.append(char(len & 0xFF));
        out.append(char(unit));
        out.append(pdu);
    } else {
        out.append(char(request[0] + (fault == Fault::WrongAddress ? 1 : 0)));
        out.append(pdu);
        uint16_t crc = crc16(reinterpret_cast<const uint8_t *>(out.constData()), size_t(out.size()));
        if (fault == Fault::BadCrc)
            crc ^= 0xFFFF;
        // The CRC goes out low byte first, unlike the registers.
        out.append(char(crc & 0xFF));
        out.append(char(crc >> 8));
    }
    if (fault == Fault::Short)
        out.chop(2);
    return out;
}

void SimModbusServer::reply(const uint8_t *request, int length)
{
    Fault fault = Fault::None;
    int lateMs = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.append(QByteArray(reinterpret_cast<const char *>(request), length));
        // Each request uses up one fault, whether or not a reply is sent for it.
        if (m_faultCount > 0) {
            fault = m_fault;
            lateMs = m_lateMs;
            --m_faultCount;
        }
    }
    // Waits without the lock, so other threads can still use the accessors. tick() pauses
    // meanwhile and then gets the whole time in one step.
    if (fault == Fault::Late) {
        const auto due = Clock::now() + std::chrono::milliseconds(lateMs);
        while (Clock::now() < due && !m_quit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Held from beforeReply() to afterReply(), so no other thread changes the registers between
    // the model's update and the reply.
    std::lock_guard<std::mutex> lock(m_mutex);
    beforeReply();
    const int fd = m_tcp ? m_client : m_master;
    if (fault == Fault::None || fault == Fault::Late) {
        modbus_set_socket(m_ctx, fd);
        // This call also carries out writes. With any fault but Late it is skipped, and the
        // registers keep their values.
        modbus_reply(m_ctx, request, length, m_map);
    } else if (fault != Fault::Silent) {
        const QByteArray bytes = spoiltReply(request, length, fault);
        if (m_tcp)
            ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        else
            (void)!::write(fd, bytes.constData(), size_t(bytes.size()));
    }
    afterReply(request, length);
}
