#include "LinkSerialPort.h"

#include "LinkState.h"

LinkSerialPort::LinkSerialPort(const QString &name, QObject *parent) : QSerialPort(name, parent)
{
    connect(this, &QSerialPort::errorOccurred, this, &LinkSerialPort::onError);
}

bool LinkSerialPort::openLine(QSerialPort *port, qint32 baud)
{
    port->setBaudRate(baud);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    // Buffered: the serial layer refuses the unbuffered mode.
    return port->open(QIODevice::ReadWrite);
}

void LinkSerialPort::closeLine(QSerialPort *port)
{
    if (!port->isOpen())
        return;
    port->readAll();
    port->close();
}

QString LinkSerialPort::lossReason(int error)
{
    switch (error) {
    case QSerialPort::ResourceError:
        return QStringLiteral("设备已移除或不可用");
    case QSerialPort::ReadError:
        return QStringLiteral("读取出错");
    case QSerialPort::WriteError:
        return QStringLiteral("写入出错");
    default:
        return QStringLiteral("串口错误");
    }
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
