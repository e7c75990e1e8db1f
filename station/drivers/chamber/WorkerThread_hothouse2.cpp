/*
 * Drives the network chamber over one TCP socket, a frame and its reply at a time.
 * expectedReplyKind is set first, then sendFrame writes the frame and blocks in receiveData, where
 * the kind decides the value's scale and the signal that carries it. Opening connects, starts the
 * poll timer and sends the start-up frames. While the socket is absent or not connected, sendFrame
 * drops what it is given, so the slots may be called at any time in the worker's thread.
 */
#include "WorkerThread_hothouse2.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {
std::atomic<uint32_t> g_networkTicks{0};
constexpr int kSliceMs = 20;
constexpr uint8_t kLabelChamberState = 38;
} // namespace

WorkerThread_hothouse2::WorkerThread_hothouse2(const QString &address, QObject *parent)
    : WorkerThread_hothouse(parent), m_address(address)
{
}

WorkerThread_hothouse2::~WorkerThread_hothouse2()
{
    // The socket and the timer are children of this object, so QObject deletes them; abort only
    // ends the connection at once, without waiting for unsent data.
    if (m_socket)
        m_socket->abort();
}

uint32_t WorkerThread_hothouse2::pollTicks()
{
    return g_networkTicks.load();
}

void WorkerThread_hothouse2::openPortConnected()
{
    m_socket = new QTcpSocket(this);
    m_socket->abort();
    m_socket->connectToHost(m_address, ChamberTcpProtocol::kPort, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    const bool connected = m_socket->waitForConnected(kConnectTimeoutMs);
    if (!connected) {
        qDebug() << "温箱通信连接失败" << m_address << m_socket->errorString();
        log(kLabelChamberState, QStringLiteral("温箱通信连接失败"));
    } else {
        qDebug() << "温箱通信连接成功" << m_address;
        log(kLabelChamberState, QStringLiteral("温箱通信连接成功"));
    }
    // Emitted for a failure too. The poll starts in both cases, but after a failed connect
    // sendFrame skips its frames and no tick tries to connect again.
    emit signal_connectIsSuccess(connected);
    m_pollTimer = new QTimer(this);
    connect(m_pollTimer, &QTimer::timeout, this, &WorkerThread_hothouse2::ask_heat_now);
    m_socket->readAll();
    m_pollTimer->start(pollIntervalMs());
    // Must come before the coil frames: it leaves expectedReplyKind at NoReply, so their answers
    // are read but not published.
    hothouse_set_temp_slope(10);
    sendFrame(ChamberTcpProtocol::firstCoilFrame());
    sendFrame(ChamberTcpProtocol::secondCoilFrame());
}

void WorkerThread_hothouse2::sendFrame(const ChamberTcpProtocol::Frame &frame)
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        // A reply that came after its wait is not taken for this frame's.
        m_socket->waitForReadyRead(0);
        m_socket->readAll();
        m_socket->write(reinterpret_cast<const char *>(frame.data()), qint64(frame.size()));
        m_socket->flush();
        // Waiting here keeps frames and replies in step: the next frame is not written until this
        // reply has come or its time is up.
        receiveData(kReplyTimeoutMs);
    }
}

void WorkerThread_hothouse2::receiveData(uint timeout)
{
    if (!m_socket)
        return;
    // The wait reads the socket only (no event loop), so no queued call to
    // this worker runs inside it and the kind of the reply stays this read's.
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Reads in two stages. While frameLength gives 0 only the rest of the header is asked for,
        // then only the rest of the frame. With 6 bytes held and a length of 11, for example, 5
        // more are read, so bytes of a following frame stay in the socket.
        if (m_socket->bytesAvailable() > 0) {
            const size_t whole = ChamberTcpProtocol::frameLength(reinterpret_cast<const uint8_t *>(reply.constData()),
                                                                 size_t(reply.size()));
            const qint64 wanted = whole > 0 ? qint64(whole) - reply.size()
                                            : qint64(ChamberTcpProtocol::kHeaderSize) - reply.size();
            reply.append(m_socket->read(std::max<qint64>(wanted, 0)));
        }
        // Worked out again because the bytes just added may have completed the header or the
        // frame.
        const size_t whole = ChamberTcpProtocol::frameLength(reinterpret_cast<const uint8_t *>(reply.constData()),
                                                             size_t(reply.size()));
        if (whole > 0 && size_t(reply.size()) >= whole)
            break;
        // Bytes already buffered are taken without waiting, typically the body after its header.
        if (m_socket->bytesAvailable() > 0)
            continue;
        // The time left counts from the start of the call, so a reply that trickles in cannot
        // stretch the wait.
        const qint64 left = qint64(timeout) - clock.elapsed();
        // A partial reply is dropped here and nothing is published; the display keeps its last
        // value.
        if (left <= 0 || stopRequested() || m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        // Waits in slices of at most 20 ms, so a requested stop is noticed soon even with a long
        // timeout.
        m_socket->waitForReadyRead(int(std::min<qint64>(left, kSliceMs)));
    }
    int16_t raw = 0;
    if (!ChamberTcpProtocol::parseReadReply(reinterpret_cast<const uint8_t *>(reply.constData()), size_t(reply.size()),
                                            &raw))
        return;
    const float v = ChamberTcpProtocol::valueOf(expectedReplyKind, raw);
    switch (expectedReplyKind) {
    case ChamberTcpProtocol::CurrentTemp:
        publishCurrentTemp(v);
        break;
    case ChamberTcpProtocol::Slope:
        emit signal_show_temp_slope(v);
        break;
    case ChamberTcpProtocol::TargetTemp:
        emit signal_show_target_temp(v);
        break;
    case ChamberTcpProtocol::NoReply:
        break;
    }
}

void WorkerThread_hothouse2::readRegister(uint16_t address)
{
    // Set before sending, since sendFrame returns only after the reply has been handled.
    expectedReplyKind = ChamberTcpProtocol::kindOfRead(address);
    sendFrame(ChamberTcpProtocol::readRegister(address));
}

void WorkerThread_hothouse2::ask_heat_now()
{
    const uint32_t tick = ++g_networkTicks;
    // The timer rests during the reads, which can take up to 1000 ms each, so the next period
    // counts from their end and ticks do not pile up.
    if (m_pollTimer)
        m_pollTimer->stop();
    readRegister(ChamberTcpProtocol::kCurrentTempRegister);
    // Ticks 3, 6, 9 and so on make three reads, the others just one.
    if (tick % 3 == 0) {
        readRegister(ChamberTcpProtocol::kTargetTempRegister);
        readRegister(ChamberTcpProtocol::kSlopeRegister);
    }
    // After closePort the socket is null, so a late tick does not set the poll going again.
    if (m_pollTimer && m_socket)
        m_pollTimer->start(pollIntervalMs());
}

void WorkerThread_hothouse2::hothouse_read_target_temp()
{
    readRegister(ChamberTcpProtocol::kTargetTempRegister);
}

void WorkerThread_hothouse2::hothouse_read_temp_slope()
{
    readRegister(ChamberTcpProtocol::kSlopeRegister);
}

void WorkerThread_hothouse2::hothouse_generate_start_stop_cmd(uint8_t cmd)
{
    expectedReplyKind = ChamberTcpProtocol::NoReply;
    sendFrame(ChamberTcpProtocol::startStop(cmd));
}

void WorkerThread_hothouse2::hothouse_set_target_temp(int16_t value)
{
    // One kind serves all three frames. Each waits for its own answer, so the call can block for
    // about 3 s.
    expectedReplyKind = ChamberTcpProtocol::NoReply;
    sendFrame(ChamberTcpProtocol::firstCoilFrame());
    sendFrame(ChamberTcpProtocol::secondCoilFrame());
    sendFrame(ChamberTcpProtocol::setTargetTemp(value));
}

void WorkerThread_hothouse2::hothouse_set_temp_slope(uint8_t slope_value)
{
    expectedReplyKind = ChamberTcpProtocol::NoReply;
    sendFrame(ChamberTcpProtocol::setSlope(slope_value));
    // Setting a slope therefore also starts a chamber that was stopped.
    hothouse_generate_start_stop_cmd(1);
}

void WorkerThread_hothouse2::setPortName(QString str, int str2)
{
    Q_UNUSED(str)
    Q_UNUSED(str2)
}

void WorkerThread_hothouse2::closePort()
{
    if (m_socket) {
        // Stopped before the socket goes, so no new timeout fires for a closed link.
        if (m_pollTimer)
            m_pollTimer->stop();
        m_socket->readAll();
        m_socket->close();
        delete m_socket;
        // sendFrame, receiveData and ask_heat_now test this pointer, so it must not keep the
        // deleted address.
        m_socket = nullptr;
    }
    log(kLabelChamberState, QStringLiteral("关闭温箱线程"));
}
