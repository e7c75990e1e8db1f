#include "WorkerThread_net.h"

#include "LinkSerialPort.h"
#include "PeerFrame.h"
#include "StationSettings.h"
#include "StationWorkerLifecycle.h"

#include <QDebug>
#include <QSerialPort>
#include <QTimer>

namespace {
constexpr uint8_t kHeardLabel = 37;
constexpr uint8_t kOpenFailedLabel = 59;
} // namespace

WorkerThread_net *createNetWorker(QString portName, std::function<float()> chamberTemp,
                                  const std::function<void(WorkerThread_net *)> &wire)
{
    auto *worker = new WorkerThread_net(portName, std::move(chamberTemp));
    return StationWorkerLifecycle::start(worker, &WorkerThread_net::openSerialConnected, wire);
}

WorkerThread_net::WorkerThread_net(const QString &portName, std::function<float()> chamberTemp)
    : m_portName(portName), m_chamberTemp(std::move(chamberTemp))
{
}

WorkerThread_net::~WorkerThread_net()
{
    closePort();
}

bool WorkerThread_net::portIsOpen() const
{
    return m_port && m_port->isOpen();
}

bool WorkerThread_net::isSending() const
{
    return m_sendTimer && m_sendTimer->isActive();
}

void WorkerThread_net::setPortName(QString str)
{
    m_portName = str;
}

void WorkerThread_net::log(uint8_t label, QString logstr)
{
    emit signal_log(label, logstr);
}

void WorkerThread_net::openSerialConnected()
{
    closePort();
    m_rx.reset();
    qDebug() << "portName-net " << m_portName;
    m_port = new QSerialPort(m_portName, this);
    connect(m_port, &QSerialPort::readyRead, this, &WorkerThread_net::readDate_net);
    connect(m_port, &QSerialPort::errorOccurred, this, &WorkerThread_net::onPortError);
    const bool open = LinkSerialPort::openLine(m_port, kBaud);
    qDebug() << "serialPort-turntable_net->isOpen()---> " << open;

    // The timer runs whatever the open state; a tick without an open port
    // writes nothing.
    if (!m_sendTimer) {
        m_sendTimer = new QTimer(this);
        connect(m_sendTimer, &QTimer::timeout, this, &WorkerThread_net::_ackTimeout_net);
    }
    m_sendTimer->start(kSendIntervalMs);

    emit signal_connectIsSuccess(open);
    if (!open)
        log(kOpenFailedLabel, QStringLiteral("网络通信串口连接失败，请重新打开串口或重启软件!"));
}

void WorkerThread_net::onPortError(int error)
{
    // The adapter went away: closed once and said so, instead of the same
    // error on every tick. A new connect makes a new link.
    if (error != QSerialPort::ResourceError || !portIsOpen())
        return;
    qDebug() << "peer link port lost:" << m_port->errorString();
    closePort();
    emit signal_connectIsSuccess(false);
}

void WorkerThread_net::closePort()
{
    // Sending ends at every close, also of a port that never opened: a
    // closed link must not go on ticking.
    if (m_sendTimer)
        m_sendTimer->stop();
    if (!m_port)
        return;
    QSerialPort *port = m_port;
    m_port = nullptr;
    LinkSerialPort::closeLine(port);
    port->deleteLater();
}

void WorkerThread_net::_ackTimeout_net()
{
    send_net_temperature();
}

void WorkerThread_net::send_net_temperature()
{
    auto frame = PeerFrame::build(m_chamberTemp ? m_chamberTemp() : 0.0f);
    send_net(frame.data(), uint(frame.size()));
}

void WorkerThread_net::send_net(uint8_t *p, uint count)
{
    if (!portIsOpen())
        return;
    if (m_port->write(reinterpret_cast<const char *>(p), qint64(count)) == qint64(count))
        m_port->flush();
}

void WorkerThread_net::readDate_net()
{
    if (!portIsOpen())
        return;
    const QByteArray chunk = m_port->readAll();
    feedReceiver(reinterpret_cast<const uint8_t *>(chunk.constData()), size_t(chunk.size()));
}

void WorkerThread_net::feedReceiver(const uint8_t *data, size_t count)
{
    m_rx.feed(data, count, [this] { data_extraction_net(); });
}

void WorkerThread_net::net_rx(uint8_t data)
{
    if (m_rx.push(data))
        data_extraction_net();
}

void WorkerThread_net::data_extraction_net()
{
    log(kHeardLabel, QStringLiteral("net_0_0"));
    const PeerFrame::Heard h = PeerFrame::heard(m_rx.id(), m_rx.payload(), m_rx.length(), dualComputerMode.load() == 1);
    if (!h.hasTemperature)
        return;
    if (!h.usable) {
        qDebug() << "peer link: chamber temperature refused" << h.temperature;
        return;
    }
    emit signal_show_current_temp(h.temperature);
    log(kHeardLabel, QStringLiteral("hothouse_0_0"));
}
