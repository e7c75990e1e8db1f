#include "ModbusRtuExchange.h"

#include "ModbusCrc16.h"
#include "ModbusRtuFrame.h"

#include <QSerialPort>
#include <QThread>

#include <algorithm>

namespace {
// Slices of the waits: short enough that a stop request is seen soon.
constexpr int kSliceMs = 20;

// Waits up to ms for bytes on the port; a port that fails at once (a vanished
// adapter) is slept on instead, so the caller's loop does not spin.
void waitSlice(QSerialPort *port, qint64 ms)
{
    const int slice = int(std::clamp<qint64>(ms, 0, kSliceMs));
    if (!port->waitForReadyRead(slice) && port->error() != QSerialPort::NoError &&
        port->error() != QSerialPort::TimeoutError)
        QThread::msleep(unsigned(slice));
}

void discardPendingInput(QSerialPort *port)
{
    // What the system holds goes into the port's buffer first, then both go.
    port->readAll();
    port->waitForReadyRead(0);
    port->readAll();
    port->clear(QSerialPort::Input);
}

bool writeWhole(QSerialPort *port, const QByteArray &frame)
{
    if (port->write(frame) != frame.size())
        return false;
    port->flush();
    if (port->bytesToWrite() > 0)
        port->waitForBytesWritten(100);
    return port->bytesToWrite() == 0;
}
} // namespace

ModbusRtuExchange::Reply ModbusRtuExchange::transact(QSerialPort *port, const QByteArray &request, int timeoutMs,
                                                     const std::function<bool()> &stopped)
{
    Reply reply;
    if (!port || !port->isOpen() || request.isEmpty())
        return reply;
    if (m_sinceIncomplete.isValid()) {
        // A late reply to the last request may still be on its way.
        for (qint64 left = kSettleMs - m_sinceIncomplete.elapsed(); left > 0 && port->isOpen();
             left = kSettleMs - m_sinceIncomplete.elapsed()) {
            if (stopped && stopped())
                return reply;
            waitSlice(port, left);
            port->readAll();
        }
        m_sinceIncomplete.invalidate();
    }
    discardPendingInput(port);
    QByteArray frame = request;
    const uint16_t crc = modbusCrc16(request.constData(), request.size());
    frame.append(char(crc & 0xFFu));
    frame.append(char(crc >> 8));
    reply.sent = writeWhole(port, frame);
    if (!reply.sent)
        return reply;

    const auto *req = reinterpret_cast<const uint8_t *>(request.constData());
    const int expected = int(ModbusRtuFrame::replyLength(req, size_t(request.size())));
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (port->bytesAvailable() > 0)
            reply.bytes.append(port->read(expected > 0 ? expected - reply.bytes.size() : port->bytesAvailable()));
        const auto *got = reinterpret_cast<const uint8_t *>(reply.bytes.constData());
        if ((expected > 0 && reply.bytes.size() >= expected) ||
            ModbusRtuFrame::isExceptionReply(req, got, size_t(reply.bytes.size()))) {
            reply.complete = true;
            break;
        }
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || (stopped && stopped()) || !port->isOpen())
            break;
        waitSlice(port, left);
    }
    if (!reply.complete)
        m_sinceIncomplete.start();
    return reply;
}
