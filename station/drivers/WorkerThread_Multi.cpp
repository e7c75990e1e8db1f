#include "WorkerThread_Multi.h"

#include "BoardFieldRule.h"
#include "CommandIds.h"
#include "FrameCodec.h"
#include "Helpers.h"
#include "IdentityReport.h"
#include "LinkSerialPort.h"
#include "LinkState.h"
#include "LogLabel.h"
#include "MessageLayouts.h"
#include "PortLatency.h"
#include "StationWorkerLifecycle.h"

#include <QDebug>
#include <QSerialPort>
#include <QThread>

WorkerThread_Multi *createMultiWorker(QString portName, uint32_t baud, int boardIndex,
                                      const std::function<void(WorkerThread_Multi *)> &wire)
{
    auto *worker = new WorkerThread_Multi(portName, baud, boardIndex);
    return StationWorkerLifecycle::start(worker, &WorkerThread_Multi::openSerialConnected,
                                         [&wire](WorkerThread_Multi *w) {
                                             // In this thread, where the announcements arrive; it goes
                                             // with the thread object, after the worker. Connected
                                             // first: the gate opens before any receiver reads the row.
                                             auto *gate = new StatusGate(w->thread());
                                             w->attachStatusGate(gate);
                                             QObject::connect(w, &WorkerThread_Multi::signal_send_835e_calib, gate,
                                                              &StatusGate::arrived);
                                             if (wire)
                                                 wire(w);
                                         });
}

void WorkerThread_Multi::attachStatusGate(StatusGate *gate)
{
    m_gate = gate->state();
}

WorkerThread_Multi::WorkerThread_Multi(const QString &portName, uint32_t baud, int boardIndex)
    : m_portName(portName), m_baud(baud), m_boardIndex(boardIndex), m_rx(FrameReceiver::LengthRule::BelowBound)
{
}

WorkerThread_Multi::~WorkerThread_Multi()
{
    m_recorder.stop();
}

bool WorkerThread_Multi::portIsOpen() const
{
    return m_port && m_port->isOpen();
}

void WorkerThread_Multi::log(uint8_t label, QString logstr)
{
    emit signal_log(label, logstr);
}

void WorkerThread_Multi::auto_log_imu(uint8_t)
{
}

// --- open and close ---------------------------------------------------------

void WorkerThread_Multi::openSerialConnected()
{
    closePort();
    m_rx.reset();
    if (m_portName.isEmpty() || m_baud == 0)
        return;

    PortLatency::applyForLink(m_portName, latencySetting.load(), this);

    // A plain QSerialPort: the board links' failed writes are theirs, not the
    // main link's linkErrorCount that the production pages watch.
    m_port = new QSerialPort(m_portName, this);
    connect(m_port, &QSerialPort::readyRead, this, &WorkerThread_Multi::readDate);
    connect(m_port, &QSerialPort::errorOccurred, this, &WorkerThread_Multi::onPortError);

    LinkSerialPort::openLine(m_port, qint32(m_baud));
    const bool open = portIsOpen(); // (a port lost at once is already gone)
    qDebug() << "serialPort->isOpen()---> " << m_boardIndex + 1 << "," << open;

    emit signal_connectIsSuccess(m_boardIndex, open);
    if (!open)
        return;

    for (int i = 0; i < 10; ++i) {
        QThread::msleep(10);
        Send_CMD_LONG(CommandIds::Identity, 0, 0, 0, 0, 0, 0);
    }
}

bool WorkerThread_Multi::leavesPortUnusable(int error)
{
    // A vanished adapter or a hung-up line shows as any of these, depending on
    // what the system said last; each repeats at every read or write after.
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError
        || error == QSerialPort::WriteError;
}

void WorkerThread_Multi::onPortError(int error)
{
    QSerialPort *port = m_port;
    if (!port)
        return;
    if (error == QSerialPort::WriteError || (error == QSerialPort::ResourceError && port->bytesToWrite() > 0))
        ++m_writeFailures;
    if (!leavesPortUnusable(error) || !port->isOpen())
        return;
    // Closed at once, whether the link was reading or writing: a hung-up port
    // would otherwise be read in a loop, and the board judged on stale rows.
    // The page's toggle makes a new link when the board is back.
    qDebug() << "board" << boardNumber() << "port lost:" << port->errorString();
    const QString why = LinkSerialPort::lossReason(error);
    m_port = nullptr;
    port->disconnect(this);
    port->close();
    port->deleteLater();
    emit signal_connectIsSuccess(m_boardIndex, false);
    log(LogLabel::PortLost, QStringLiteral("底板%1串口%2已断开（%3），连接已关闭").arg(boardNumber()).arg(m_portName, why));
}

void WorkerThread_Multi::closePort()
{
    // A port object that failed to open goes too.
    if (!m_port)
        return;
    // A repeated command may be waiting below this call; it looks the port up
    // again after its wait, so dropping the pointer here is enough.
    QSerialPort *port = m_port;
    m_port = nullptr;
    LinkSerialPort::closeLine(port);
    port->deleteLater();
}

// --- receiving --------------------------------------------------------------

void WorkerThread_Multi::readDate()
{
    if (!portIsOpen())
        return;
    takeChunk(m_port->readAll());
}

void WorkerThread_Multi::takeChunk(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return;
    feedReceiver(reinterpret_cast<const uint8_t *>(chunk.constData()), size_t(chunk.size()));
    recordChunk(chunk);
}

void WorkerThread_Multi::feedReceiver(const uint8_t *data, size_t count)
{
    m_rx.feed(data, count, [this] { data_extraction(); });
}

void WorkerThread_Multi::imu_rx(uchar data)
{
    if (m_rx.push(data))
        data_extraction();
}

void WorkerThread_Multi::data_extraction()
{
    const uint16_t id = m_rx.id();
    const uint8_t *p = m_rx.payload();
    const size_t n = m_rx.length();
    if (id == MsgId::Identity) {
        reportIdentity(this, boardNumber(), p, n);
        return;
    }
    // A frame short of its message's full payload is not decoded: the bytes it
    // did not bring would be an earlier frame's, shown as fresh.
    if (!BoardFieldRule::handles(id) || n < requiredPayloadLength(id) || !hasRow())
        return;
    BoardFieldRule::Result result = BoardFieldRule::Result::Ignored;
    const bool carriesStatus = id == MsgId::Board46774 || id == MsgId::Board46776 || id == MsgId::BoardImu1911;
    imuStatusTable.update(tableRow(), [&](ImuStatusTable::Board &row) {
        result = BoardFieldRule::apply(id, p, n, row);
        // calib_status as this link last received it (46772/46773 do not carry it).
        if (result != BoardFieldRule::Result::Ignored && carriesStatus)
            m_acks.note(row, result == BoardFieldRule::Result::FirstImu ? 1 : ImuStatusTable::kImus);
    });
    if (result == BoardFieldRule::Result::Ignored)
        return;
    ++m_statusFrames;
    // 1911 only refreshes IMU 1; the page sees it with the next status message.
    // While an announcement is on its way it covers this row too.
    if (result == BoardFieldRule::Result::StatusRow && (!m_gate || StatusGate::claim(*m_gate)))
        emit signal_send_835e_calib();
}

// --- recording --------------------------------------------------------------

void WorkerThread_Multi::do_file_recording(QString path, int on, int startDelaySecs, int durationSecs)
{
    if (on == 0) {
        qDebug() << "关闭文件" << m_boardIndex + 1;
        m_recorder.stop();
        return;
    }
    const QString name = BoardRecorder::recordingPath(path, m_boardIndex);
    qDebug() << "创建文件" << m_boardIndex + 1 << name;
    if (!m_recorder.start(path, m_boardIndex, startDelaySecs, durationSecs, currentSecs())) {
        qDebug() << "Open file failed." << m_recorder.errorString();
        log(LogLabel::RecordFailed, QStringLiteral("底板%1无法打开记录文件: %2 (%3)")
                                        .arg(boardNumber())
                                        .arg(name, m_recorder.errorString()));
    }
}

void WorkerThread_Multi::recordChunk(const QByteArray &chunk)
{
    if (recordingActive.load() != 1)
        return;
    if (m_recorder.write(chunk, currentSecs()) != BoardRecorder::Write::Failed)
        return;
    // Full disk or a vanished drive: this board's recording stops here and the
    // operator is told; the link itself goes on.
    qDebug() << "board" << boardNumber() << "record write failed:" << m_recorder.errorString();
    log(LogLabel::RecordFailed, QStringLiteral("底板%1记录文件写入失败，记录已停止: %2 (%3)")
                                    .arg(boardNumber())
                                    .arg(m_recorder.fileName(), m_recorder.errorString()));
}

// --- sending ----------------------------------------------------------------

void WorkerThread_Multi::writeToPort(const QByteArray &bytes, bool flushWhenWhole)
{
    if (!portIsOpen())
        return;
    const qint64 n = m_port->write(bytes);
    if (n == bytes.size()) {
        if (flushWhenWhole)
            m_port->flush();
    } else {
        ++m_writeFailures;
    }
}

void WorkerThread_Multi::Send_CMD_LONG(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4,
                                       int32_t cm5, int32_t cm6)
{
    const auto frame = FrameCodec::longCommand(cmd_id, cm1, cm2, cm3, cm4, cm5, cm6);
    writeToPort(QByteArray(reinterpret_cast<const char *>(frame.data()), int(frame.size())), true);
}

void WorkerThread_Multi::Send_CMD_LONG_times(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4,
                                             int32_t cm5, int32_t cm6)
{
    qDebug() << "Send_CMD_LONG_times:" << cmd_id;
    const bool earlyStop = StationAckWatch::watches(cmd_id) && hasRow();
    StationAckWatch::Since since;
    if (earlyStop)
        since = imuStatusTable.inspect(tableRow(), [&](const ImuStatusTable::Board &b) { return m_acks.begin(cmd_id, b); });

    for (int pass = 0; pass < 10; ++pass) {
        if (StationWorkerLifecycle::endRequested())
            return;
        Send_CMD_LONG(cmd_id, cm1, cm2, cm3, cm4, cm5, cm6);
        delayMs(500);
        if (StationWorkerLifecycle::endRequested())
            return;
        if (portIsOpen())
            takeChunk(m_port->readAll());
        if (!earlyStop)
            continue;
        for (int i = 0; i < ImuStatusTable::kImus; ++i)
            qDebug() << "Send_CMD_LONG_times," << m_boardIndex << "," << m_acks.lastStatus(i);
        if (m_acks.acknowledged(since))
            return;
    }
}

void WorkerThread_Multi::Send_QString_times(QString str)
{
    const QByteArray bytes = str.toLatin1();
    for (int i = 0; i < 3; ++i) {
        if (StationWorkerLifecycle::endRequested())
            return;
        writeToPort(bytes, false);
        delayMs(1000);
    }
}
