/*
 * Talks to the serial chamber one blocking request at a time. The slots build a frame and hand it
 * to sendRequest, which sets chamberRequestTag, lets receiveData run the exchange and then frees
 * the tag. The reply itself does not say what was asked, so parseReply takes the meaning and the
 * scale from that tag. Opening the port also sets up the timer that drives ask_heat_now.
 */
#include "WorkerThread_hothouse1.h"

#include "ModbusRtuExchange.h"
#include "PolledSerialLine.h"

#include <QDebug>
#include <QSerialPort>
#include <QTimer>

std::atomic<uint8_t> chamberRequestTag{0};

namespace {
std::atomic<uint32_t> g_serialTicks{0};
constexpr qint32 kBaud = 9600;
constexpr uint8_t kLabelSetpointReadBack = 102;
} // namespace

WorkerThread_hothouse1::WorkerThread_hothouse1(QObject *parent) : WorkerThread_hothouse(parent) {}

WorkerThread_hothouse1::~WorkerThread_hothouse1()
{
    closePort();
}

uint32_t WorkerThread_hothouse1::pollTicks()
{
    return g_serialTicks.load();
}

void WorkerThread_hothouse1::openPortConnected()
{
    closePort();
    // Without a port name nothing is opened and signal_connectIsSuccess is not emitted either.
    if (m_portName.isEmpty())
        return;
    const bool open = openPolledLine(this, m_port, m_pollTimer, m_portName, kBaud,
                                     &WorkerThread_hothouse1::ask_heat_now, pollIntervalMs());
    qDebug() << "serialPort-hothouse->isOpen()---> " << open;
    emit signal_connectIsSuccess(open);
}

void WorkerThread_hothouse1::sendRequest(const ChamberRtuProtocol::Request &request, uint8_t tag)
{
    // The caller is not told of a dropped request; a polled value is simply asked for again in a
    // later tick.
    if (chamberRequestTag.load() != 0)
        return;
    chamberRequestTag = tag;
    m_request = QByteArray(reinterpret_cast<const char *>(request.data()), int(request.size()));
    // Blocks until the reply is parsed or the time is up. The tag may be cleared only after this,
    // because parseReply reads it.
    receiveData(kReplyTimeoutMs);
    chamberRequestTag = 0;
}

void WorkerThread_hothouse1::receiveData(uint timeout)
{
    if (m_request.isEmpty())
        return;
    const ModbusRtuExchange::Reply reply =
        m_exchange.transact(m_port, m_request, int(timeout), [] { return stopRequested(); });
    // Cleared whether or not a reply came, so a later direct call of receiveData does not send the
    // old request again.
    m_request.clear();
    if (reply.complete)
        parseReply(reply.bytes);
}

void WorkerThread_hothouse1::parseReply(const QByteArray &reply)
{
    int16_t raw = 0;
    if (!ChamberRtuProtocol::parseReply(reinterpret_cast<const uint8_t *>(reply.constData()), size_t(reply.size()),
                                        &raw))
        return;
    switch (chamberRequestTag.load()) {
    case ChamberRtuProtocol::kTagCurrentTemp:
        // The register counts tenths of a degree: raw 253 is 25.3, raw -100 is -10.0.
        publishCurrentTemp(float(raw) / 10.0f);
        break;
    case ChamberRtuProtocol::kTagTargetTemp:
        emit signal_show_target_temp(float(raw) / 10.0f);
        break;
    case ChamberRtuProtocol::kTagSlope:
        // The slope has two decimals, not one: raw 150 is 1.5.
        emit signal_show_temp_slope(float(raw) / 100.0f);
        break;
    case ChamberRtuProtocol::kTagSetpointReadBack:
        log(kLabelSetpointReadBack, QString::number(double(float(raw) / 10.0f), 'g', 6));
        break;
    default:
        break;
    }
}

void WorkerThread_hothouse1::ask_heat_now()
{
    if (chamberRequestTag.load() == 0)
        sendRequest(ChamberRtuProtocol::readCurrentTemp(), ChamberRtuProtocol::kTagCurrentTemp);
    // Counted before use, so the first tick is 1 and reads the slope, tick 2 writes the coil and
    // tick 3 reads the target. The current temperature is asked for before any of them.
    const uint32_t tick = ++g_serialTicks;
    switch (tick % 3) {
    case 0:
        sendRequest(ChamberRtuProtocol::readTargetTemp(), ChamberRtuProtocol::kTagTargetTemp);
        break;
    case 1:
        sendRequest(ChamberRtuProtocol::readSlope(), ChamberRtuProtocol::kTagSlope);
        break;
    default:
        sendRequest(ChamberRtuProtocol::pollCoilWrite(), ChamberRtuProtocol::kTagCoilWrite);
        break;
    }
}

void WorkerThread_hothouse1::hothouse_set_temp_slope(uint8_t slope_value)
{
    qDebug() << "设置温度斜率" << slope_value;
    // Tag 0 matches no case in parseReply, so the reply is read off the line but publishes
    // nothing.
    sendRequest(ChamberRtuProtocol::setSlope(slope_value), 0);
}

void WorkerThread_hothouse1::hothouse_read_temp_slope()
{
    sendRequest(ChamberRtuProtocol::readSlope(), ChamberRtuProtocol::kTagSlope);
}

void WorkerThread_hothouse1::hothouse_read_target_temp()
{
    // This answer goes to the log under label 102, not to signal_show_target_temp.
    sendRequest(ChamberRtuProtocol::readSetpoint(), ChamberRtuProtocol::kTagSetpointReadBack);
}

void WorkerThread_hothouse1::hothouse_generate_start_stop_cmd(uint8_t cmd)
{
    qDebug() << "开启温箱";
    sendRequest(ChamberRtuProtocol::startStop(cmd), 0);
}

void WorkerThread_hothouse1::hothouse_set_target_temp(int16_t value)
{
    // Sent with the target tag, so a value that parseReply accepts from the answer is shown as the
    // target at once.
    sendRequest(ChamberRtuProtocol::setTargetTemp(value), ChamberRtuProtocol::kTagTargetTemp);
}

void WorkerThread_hothouse1::setPortName(QString str, int str2)
{
    Q_UNUSED(str2)
    m_portName = str;
}

void WorkerThread_hothouse1::closePort()
{
    closePolledLine(m_port, m_pollTimer);
}
