#include "StandInLink.h"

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
    closePort();
    if (m_portName.isEmpty() || m_baud == 0)
        return;
    m_port = new QSerialPort(m_portName, this);
    connect(m_port, &QSerialPort::readyRead, this, [this] {
        if (m_port)
            m_port->readAll();
    });
    m_port->setBaudRate(qint32(m_baud));
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    const bool open = m_port->open(QIODevice::ReadWrite);
    qDebug() << "serialPort->isOpen()---> " << m_portName << "," << open;
    emit signal_connectIsSuccess(open);
}

void StandInLink::closePort()
{
    if (!m_port)
        return;
    if (m_port->isOpen()) {
        m_port->readAll();
        m_port->close();
    }
    delete m_port;
    m_port = nullptr;
}

StandInLink *createStandInLink(const QString &portName, uint32_t baud)
{
    return StationWorkerLifecycle::start(new StandInLink(portName, baud), &StandInLink::openSerialConnected);
}
