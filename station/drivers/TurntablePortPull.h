// A script blocks its worker's event loop, so a port's buffer fills only
// through a wait on that port. Before a read, this pulls in whatever the
// system already holds for it, without waiting.
#pragma once
#include <QSerialPort>

inline void pullPendingBytes(QSerialPort *port)
{
    if (port && port->isOpen() && port->bytesAvailable() == 0)
        port->waitForReadyRead(0);
}
