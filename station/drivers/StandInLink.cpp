/*
 * Opens a serial port on request, reports whether that worked, throws away what arrives and closes
 * the port again. m_port is null whenever no port object exists, and the other methods rely on
 * that.
 */
#include "StandInLink.h"

#include "LinkSerialPort.h"
#include "StationWorkerLifecycle.h"

#include <QDebug>
#include <QSerialPort>

StandInLink::StandInLink(const QString &portName, uint32_t baud) : m_portName(portName), m_baud(baud) {}

StandInLink::~StandInLink()
{
    closePort();
}

bool StandInLink::portIsOpen() const
{
    return m_port && m_port->isOpen();
}

void StandInLink::openSerialConnected()
{
    // A repeated open drops the earlier port first; otherwise its object would linger and could
    // still hold the device.
    closePort();
    if (m_portName.isEmpty() || m_baud == 0)
        return;
    // Made here, not in the constructor, so that the port belongs to the thread that runs this
    // slot.
    m_port = new QSerialPort(m_portName, this);
    connect(m_port, &QSerialPort::readyRead, this, [this] {
        if (m_port)
            m_port->readAll();
    });
    const bool open = LinkSerialPort::openLine(m_port, qint32(m_baud));
    qDebug() << "serialPort->isOpen()---> " << m_portName << "," << open;
    // Sent after a failed open too, with false.
    emit signal_connectIsSuccess(open);
}

void StandInLink::closePort()
{
    if (!m_port)
        return;
    LinkSerialPort::closeLine(m_port);
    delete m_port;
    m_port = nullptr;
}

StandInLink *createStandInLink(const QString &portName, uint32_t baud,
                               const std::function<void(StandInLink *)> &wire)
{
    return StationWorkerLifecycle::start(new StandInLink(portName, baud), &StandInLink::openSerialConnected, wire);
}
