// The serial line of a polled station device (the chamber, the DC supply): a
// plain QSerialPort on the common line, asked by a timer that runs whatever the
// open state (a tick without an open port writes nothing).
#pragma once
#include "LinkSerialPort.h"

#include <QSerialPort>
#include <QTimer>

// Makes `port` on `name` and opens it, then starts a new `pollTimer` calling
// `poll` every `intervalMs`. True when the port is open.
template <typename Worker>
bool openPolledLine(Worker *worker, QSerialPort *&port, QTimer *&pollTimer, const QString &name, qint32 baud,
                    void (Worker::*poll)(), int intervalMs)
{
    port = new QSerialPort(name, worker);
    const bool open = LinkSerialPort::openLine(port, baud);
    pollTimer = new QTimer(worker);
    QObject::connect(pollTimer, &QTimer::timeout, worker, poll);
    pollTimer->start(intervalMs);
    return open;
}

// Stops the poll, closes the line and deletes the port; nothing without a port.
inline void closePolledLine(QSerialPort *&port, QTimer *pollTimer)
{
    if (!port)
        return;
    if (pollTimer)
        pollTimer->stop();
    LinkSerialPort::closeLine(port);
    delete port;
    port = nullptr;
}
