#include "LinkSerialPort.h"

#include "LinkState.h"

LinkSerialPort::LinkSerialPort(const QString &name, QObject *parent) : QSerialPort(name, parent)
{
    connect(this, &QSerialPort::errorOccurred, this, &LinkSerialPort::onError);
}

qint64 LinkSerialPort::writeData(const char *data, qint64 maxSize)
{
    const qint64 written = QSerialPort::writeData(data, maxSize);
    if (written < 0)
        linkErrorCount.fetch_add(1, std::memory_order_relaxed);
    return written;
}

void LinkSerialPort::onError(QSerialPort::SerialPortError error)
{
    // Writes are handed to the system from the port's buffer; a refused one is
    // reported here. A lost device reports ResourceError, counted when it hit
    // a pending write.
    if (error == QSerialPort::WriteError || (error == QSerialPort::ResourceError && bytesToWrite() > 0))
        linkErrorCount.fetch_add(1, std::memory_order_relaxed);
}
