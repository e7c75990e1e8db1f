#include "WorkerThread.h"

#include "Crc.h"
#include "FrameCodec.h"
#include "Helpers.h"
#include "IdentityReport.h"
#include "LinkSerialPort.h"
#include "LinkState.h"
#include "LogLabel.h"
#include "MessageLayouts.h"
#include "ParamExchange.h"
#include "PortLatency.h"

#include <QDebug>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <cstring>

const uint32_t WorkerThread::kProbeRates[10] = {921600, 230400, 460800, 1500000, 57600,
                                                38400,  9600,   2000000, 500000, 256000};

WorkerThread *createWorkerThread(const QString &portName, uint32_t baud)
{
    // Its queued signals carry uint8_t and the sample types: without their
    // names a queued call is dropped, and the link answers from the first ms.
    registerLinkMetaTypes();
    auto *thread = new QThread;
    auto *worker = new WorkerThread(portName, baud);
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, &WorkerThread::openSerialConnected);
    QObject::connect(thread, &QThread::finished, thread, &QThread::quit);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(worker, &WorkerThread::deleteObjAndNewNext, thread, &QThread::quit);
    // Deleted when its thread has finished, never earlier: the teardown request
    // can arrive while a slot waits in a nested event loop, and a deleteLater()
    // made there would run in the slot's next wait, under the slot's feet.
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    // Marked at once, from whichever thread emits: the loops of a sequence
    // that is still running end at their next check and send nothing more.
    QObject::connect(worker, &WorkerThread::deleteObjAndNewNext, worker, [worker] { worker->markTornDown(); },
                     Qt::DirectConnection);
    // The gate lives in this (the GUI) thread, where the live values arrive,
    // and goes with the thread object, after the worker.
    auto *flow = new LiveFlow(thread);
    worker->attachLiveFlow(flow);
    return worker;
}

WorkerThread::WorkerThread(const QString &portName, uint32_t baud)
    : m_portName(portName), m_baud(baud), m_rx(FrameReceiver::LengthRule::NonZero, &badFrameCount),
      m_params(new ParamExchange(*this))
{
}

WorkerThread::~WorkerThread()
{
    if (recordFile)
        recordFile->close();
    delete m_params;
}

bool WorkerThread::portIsOpen() const
{
    return serialPort && serialPort->isOpen();
}

bool WorkerThread::waitMs(int ms)
{
    if (!delayMs(ms))
        markTornDown(); // the thread is quitting: no loop may run any more
    return linkUsable();
}

// --- live values ------------------------------------------------------------

void WorkerThread::attachLiveFlow(LiveFlow *flow)
{
    m_flow = flow->state();
    m_flowGate = flow;
    connect(flow, &LiveFlow::drained, this, &WorkerThread::flushLive, Qt::QueuedConnection);
}

void WorkerThread::postArrivals(bool now)
{
    // The gate lives as long as this worker (it is deleted after it).
    if (!m_flowGate)
        return;
    int most = 0;
    for (int n : m_unacked)
        most = std::max(most, n);
    // Values not yet covered never hold anything back while fewer than the
    // flow allows on their way: the call to the gate can wait for a few more.
    if (most == 0 || (!now && most < LiveFlow::kAckEvery))
        return;
    LiveFlow *gate = m_flowGate;
    const quint64 counts = LiveFlow::pack(m_unacked);
    m_unacked.fill(0);
    QMetaObject::invokeMethod(gate, [gate, counts] { gate->arrivedAll(counts); }, Qt::QueuedConnection);
}

bool WorkerThread::mayEmitLive(LiveFlow::Kind kind)
{
    if (!m_flow)
        return true;
    if (LiveFlow::claim(*m_flow, kind)) {
        dropKeptBack(kind); // older than the value going out now
        ++m_unacked[kind];
        return true;
    }
    return false;
}

void WorkerThread::keepBack(LiveFlow::Kind kind)
{
    m_held[kind] = true;
    m_flow->keptBack[kind] = true;
    // Everything on its way is now covered by a call to the gate, and the
    // ones before may have arrived in the meantime.
    postArrivals(true);
    flushLive(kind);
}

void WorkerThread::dropKeptBack(LiveFlow::Kind kind)
{
    m_held[kind] = false;
    if (m_flow)
        m_flow->keptBack[kind] = false;
}

void WorkerThread::emitAhrs(const AhrsSample &s)
{
    if (mayEmitLive(LiveFlow::Ahrs)) {
        emit signal_sendAHRSValue(s);
        return;
    }
    m_heldAhrs = s;
    keepBack(LiveFlow::Ahrs);
}

void WorkerThread::emitAhrsMag(const AhrsMagSample &m)
{
    if (mayEmitLive(LiveFlow::AhrsMag)) {
        emit signal_sendMavAHRSValue_MAG(m);
        return;
    }
    m_heldMag = m;
    keepBack(LiveFlow::AhrsMag);
}

void WorkerThread::emitNine(const AhrsSample &s)
{
    if (mayEmitLive(LiveFlow::Nine)) {
        emit signal_send9IMU(s);
        return;
    }
    m_heldNine = s;
    keepBack(LiveFlow::Nine);
}

void WorkerThread::emitGnss(const GnssInsValues &v)
{
    if (mayEmitLive(LiveFlow::Gnss)) {
        emitGnssNow(v);
        return;
    }
    m_heldGnss = v;
    keepBack(LiveFlow::Gnss);
}

void WorkerThread::emitGnssNow(const GnssInsValues &v)
{
    emit signal_gps_from_worker(v.pps_time_us, v.revc_time_us, v.itow, v.fixtype, v.numSV, v.lat, v.lon, v.alt,
                                v.vn, v.ve, v.vd, v.gspeed, v.headMot, v.hacc, v.sacc, v.diff_age, v.drtk_itow,
                                v.drtk_fixtype, v.drtk_heading, v.drtk_heading_std, v.drtk_pitch,
                                v.drtk_pitch_std);
}

void WorkerThread::emitRaw(LiveFlow::Kind kind, const QByteArray &bytes)
{
    // Raw bytes are never replaced: what waits grows by the new chunk and
    // leaves as one chunk.
    QByteArray &held = m_heldRaw[kind == LiveFlow::RawIn ? 0 : 1];
    if (m_held[kind]) {
        held += bytes;
        flushLive(kind);
        return;
    }
    if (mayEmitLive(kind)) {
        if (kind == LiveFlow::RawIn)
            emit signal_sendSerialPortData(bytes);
        else
            emit signal_sendWriteToSerialPortData(bytes);
        return;
    }
    held = bytes;
    keepBack(kind);
}

void WorkerThread::flushLive(int kind)
{
    if (kind < 0 || kind >= LiveFlow::KindCount || !m_held[kind] || !m_flow)
        return;
    if (!LiveFlow::claim(*m_flow, LiveFlow::Kind(kind)))
        return;
    dropKeptBack(LiveFlow::Kind(kind));
    ++m_unacked[kind];
    struct PostAfter {
        WorkerThread *w;
        ~PostAfter() { w->postArrivals(false); }
    } post{this};
    switch (kind) {
    case LiveFlow::Ahrs: emit signal_sendAHRSValue(m_heldAhrs); break;
    case LiveFlow::AhrsMag: emit signal_sendMavAHRSValue_MAG(m_heldMag); break;
    case LiveFlow::Nine: emit signal_send9IMU(m_heldNine); break;
    case LiveFlow::Gnss: emitGnssNow(m_heldGnss); break;
    case LiveFlow::RawIn:
    case LiveFlow::RawOut: {
        QByteArray &held = m_heldRaw[kind == LiveFlow::RawIn ? 0 : 1];
        const QByteArray out = held;
        held.clear();
        if (kind == LiveFlow::RawIn)
            emit signal_sendSerialPortData(out);
        else
            emit signal_sendWriteToSerialPortData(out);
        break;
    }
    default: break;
    }
}

void WorkerThread::log(uint8_t label, QString logstr)
{
    emit signal_log(label, logstr);
}

void WorkerThread::auto_log_imu(uint8_t)
{
}

// --- parameter exchange (sequences in ParamExchange) ----------------------

void WorkerThread::on_send_commond(int cmd_id, QString m_filePath)
{
    switch (cmd_id) {
    case 3: m_params->retestRequest(); return;
    case 4: m_params->exportRequest(false); return;
    case 5: m_params->screeningFlags(); break;
    case 6: m_params->exportRequest(true); return;
    default: break;
    }
    on_send_commond_user(cmd_id, m_filePath);
}

void WorkerThread::on_send_commond_user(int cmd_id, QString)
{
    if (cmd_id == 1)
        m_params->userWrite();
    else if (cmd_id == 2)
        m_params->userRead();
}

void WorkerThread::set_user_param(QList<float> params)
{
    m_params->writeTable(params);
}

uint8_t WorkerThread::read_normal_param_one_param(uint32_t index)
{
    return m_params->readOne(index);
}

uint8_t WorkerThread::set_normal_param_one_param(float param, uint32_t index)
{
    return m_params->setOne(param, index);
}

uint8_t WorkerThread::set_normal_param_one_param_by_ui(float param, uint32_t index)
{
    return m_params->setOneByUi(param, index);
}

void WorkerThread::gyro_calib_result_read()
{
    m_params->gyroCalibRead();
}

void WorkerThread::data_extraction_param()
{
    m_params->handleFrame(m_rx.id(), m_rx.payload(), m_rx.length());
}

void WorkerThread::setPortReadsByEvent(bool on)
{
    if (!serialPort)
        return;
    if (on)
        connect(serialPort, &QSerialPort::readyRead, this, &WorkerThread::readDate, Qt::UniqueConnection);
    else
        disconnect(serialPort, &QSerialPort::readyRead, this, &WorkerThread::readDate);
}


// --- firmware upgrade -----------------------------------------------------

LinkSerialPort *WorkerThread::upgradePort() const
{
    return portIsOpen() ? serialPort : nullptr;
}

void WorkerThread::passOnUpgradeRead(const QByteArray &chunk)
{
    // Through the live gate: never ahead of a chunk it holds back.
    emitRaw(LiveFlow::RawIn, chunk);
    feedReceiver(reinterpret_cast<const uint8_t *>(chunk.constData()), size_t(chunk.size()));
}

void WorkerThread::attachUpgrade(std::unique_ptr<LinkUpgrade> upgrade)
{
    m_upgrade = std::move(upgrade);
}

void WorkerThread::runUpgradeStep(const std::function<void()> &step)
{
    // The steps read the port themselves; the decoder's reader stays off
    // meanwhile and is back for whatever follows.
    const bool attached = serialPort
        && disconnect(serialPort, &QSerialPort::readyRead, this, &WorkerThread::readDate);
    step();
    if (attached && serialPort)
        connect(serialPort, &QSerialPort::readyRead, this, &WorkerThread::readDate, Qt::UniqueConnection);
}

void WorkerThread::upload(QString baud, QString filePath)
{
    if (!m_upgrade) {
        qWarning() << "upload: no firmware upgrade attached to the link";
        return;
    }
    runUpgradeStep([&] { m_upgrade->upload(baud, filePath); });
}

void WorkerThread::set_usb_to_can_baudrate(uint32_t baud)
{
    if (!m_upgrade) {
        qWarning() << "set_usb_to_can_baudrate: no firmware upgrade attached to the link";
        return;
    }
    runUpgradeStep([&] { m_upgrade->set_usb_to_can_baudrate(baud); });
}

// --- open, detect, close --------------------------------------------------

void WorkerThread::openSerialConnected()
{
    serialPort = nullptr;
    upgradeRunning = 0;
    m_rx.reset();
    if (m_portName.isEmpty())
        return;

    portLatency = PortLatency::applyForLink(m_portName, latencySetting.load(), this);

    serialPort = new LinkSerialPort(m_portName, this);
    connect(serialPort, &QSerialPort::readyRead, this, &WorkerThread::readDate);
    connect(serialPort, &QSerialPort::errorOccurred, this, &WorkerThread::onPortError);
    m_rx.reset();

    if (m_baud != 0) {
        serialPort->setBaudRate(qint32(m_baud));
    } else {
        serialPort->setBaudRate(115200);
        log(LogLabel::BaudStatus, QStringLiteral("查询波特率115200"));
        autoBaudActive = 1;
        baudProbeIndex = 0;
        m_rx.reset();
        autoBaudTimer = new QTimer(this);
        connect(autoBaudTimer, &QTimer::timeout, this, &WorkerThread::_ackTimeout);
        autoBaudTimer->start(1000);
    }
    serialPort->setDataBits(QSerialPort::Data8);
    serialPort->setParity(QSerialPort::NoParity);
    serialPort->setStopBits(QSerialPort::OneStop);
    serialPort->setFlowControl(QSerialPort::NoFlowControl);
    serialPort->open(QIODevice::ReadWrite);
    if (!serialPort->isOpen())
        qDebug().noquote() << "open" << m_portName << "failed:" << serialPort->errorString();

    emit signal_connectIsSuccess(serialPort->isOpen());

    for (int i = 0; i < 10 && !m_tornDown; ++i) {
        waitMs(20);
        Send_CMD_LONG(1, 0, 0, 0, 0, 0, 0);
    }
    m_ahrsFrameCount = 0;
}

void WorkerThread::_ackTimeout()
{
    if (!portIsOpen())
        return;
    if (autoBaudActive.load() == 1) {
        const uint32_t rate = kProbeRates[baudProbeIndex];
        serialPort->setBaudRate(qint32(rate));
        log(LogLabel::BaudStatus, QStringLiteral("查询波特率") + QString::number(rate));
        baudProbeIndex = baudProbeIndex >= 9 ? 0 : uint8_t(baudProbeIndex + 1);
        for (int i = 0; i < 10; ++i) {
            Send_CMD_LONG(1, 0, 0, 0, 0, 0, 0);
            if (!waitMs(10))
                return;
        }
        for (int i = 0; i < 20; ++i)
            if (!waitMs(10))
                return;
        return;
    }
    const QString rate = QString::number(serialPort->baudRate());
    log(LogLabel::BaudDetected, rate);
    log(LogLabel::BaudStatus, QStringLiteral("已检测到波特率") + rate);
}

void WorkerThread::closePort()
{
    if (!portIsOpen())
        return;
    // Waits elsewhere may be running below this call: every user of the port
    // looks it up again after a wait, so dropping the pointer here is enough.
    LinkSerialPort *port = serialPort;
    serialPort = nullptr;
    port->readAll();
    port->close();
    port->deleteLater();
}

// --- receiving ------------------------------------------------------------

void WorkerThread::readDate()
{
    if (!portIsOpen())
        return;
    const QByteArray chunk = serialPort->readAll();
    if (chunk.isEmpty())
        return;
    emitRaw(LiveFlow::RawIn, chunk);
    feedReceiver(reinterpret_cast<const uint8_t *>(chunk.constData()), size_t(chunk.size()));
    recordChunk(chunk);
}

void WorkerThread::feedReceiver(const uint8_t *data, size_t count)
{
    m_rx.feed(data, count, [this] { data_extraction(); });
    postArrivals(false);
}

void WorkerThread::imu_rx(uchar data)
{
    if (m_rx.push(data))
        data_extraction();
    postArrivals(false);
}

void WorkerThread::recordChunk(const QByteArray &chunk)
{
    if (recordingActive.load() != 1 || !recordFile || !recordFile->isOpen())
        return;
    const double now = currentSecs();
    const bool started = recordStartSecs == 0 || now > double(recordStartSecs);
    const bool ended = recordEndSecs != 0 && now >= double(recordEndSecs);
    if (started && !ended) {
        const qint64 written = recordFile->write(chunk);
        if (written != chunk.size()) {
            // A full disk or a lost drive: what was written stays in the file,
            // and the operator learns that the recording has stopped.
            stopRecordingAfterFailure(QStringLiteral("记录文件写入失败，记录已停止：%1 (%2)，已保存 %3 字节")
                                          .arg(m_recordPath, recordFile->errorString())
                                          .arg(recordFile->size()));
            return;
        }
    }
    if (recordEndSecs != 0 && now > double(recordEndSecs)) {
        recordingActive = 0;
        log(LogLabel::RecordEnded, QStringLiteral("1"));
    }
}

void WorkerThread::do_file_recording(QString path, int on, int startDelaySecs, int durationSecs)
{
    if (on == 0) {
        qDebug() << "关闭文件";
        if (recordFile)
            recordFile->close();
        return;
    }
    qDebug() << "创建文件:" << path;
    if (recordFile) {
        recordFile->close();
        delete recordFile;
    }
    recordFile = new QFile(path, this);
    m_recordPath = path;
    // Unbuffered: every chunk read goes to the file at once, so the file always
    // holds what was received and a crash loses nothing already read.
    if (!recordFile->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        qDebug() << "Open file failed." << recordFile->errorString();
        // Nothing could be written: say so and leave the recording state off, so
        // the window does not show a recording that does not exist.
        log(LogLabel::RecordFailed, QStringLiteral("无法打开记录文件: %1 (%2)").arg(path, recordFile->errorString()));
        recordingActive = 0;
        log(LogLabel::RecordEnded, QStringLiteral("1"));
        return;
    }
    const uint64_t now = uint64_t(currentSecs());
    recordStartSecs = startDelaySecs >= 1 ? now + uint64_t(startDelaySecs) : 0;
    // A duration counts from the start of the window; without one the recording
    // runs until it is stopped.
    recordEndSecs = durationSecs >= 1 ? (recordStartSecs ? recordStartSecs : now) + uint64_t(durationSecs) : 0;
}

// --- sending --------------------------------------------------------------

void WorkerThread::stopRecordingAfterFailure(const QString &why)
{
    if (recordFile)
        recordFile->close();
    recordingActive = 0;
    // Without a why the caller tells the cause itself.
    if (!why.isEmpty())
        log(LogLabel::RecordFailed, why);
    log(LogLabel::RecordEnded, QStringLiteral("1"));
}

void WorkerThread::onPortError(QSerialPort::SerialPortError error)
{
    // A vanished device or a hung-up line: the port cannot come back, and
    // every write to it would fail at once. Keep what it still holds, stop a
    // recording, close the link and say so.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError && error != QSerialPort::WriteError)
        return;
    if (m_portLost || !serialPort)
        return;
    m_portLost = true;
    // Counted like a refused write: the production pages watch this counter
    // to notice an unplugged adapter.
    linkErrorCount.fetch_add(1, std::memory_order_relaxed);
    qDebug() << "port lost:" << serialPort->errorString();
    const QString why = LinkSerialPort::lossReason(error);
    readDate();
    if (recordingActive.load() == 1 && recordFile && recordFile->isOpen())
        stopRecordingAfterFailure(QString()); // the port-lost line says why
    closePort();
    log(LogLabel::PortLost, QStringLiteral("串口%1已断开（%2），连接已关闭").arg(m_portName, why));
}

void WorkerThread::sendFrame(const uint8_t *frame, int size)
{
    if (m_tornDown)
        return;
    const QByteArray bytes(reinterpret_cast<const char *>(frame), size);
    emitRaw(LiveFlow::RawOut, bytes);
    postArrivals(false);
    if (portIsOpen() && serialPort->write(bytes) == size)
        serialPort->flush();
}

void WorkerThread::Send_CMD_LONG(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5,
                                 int32_t cm6)
{
    const auto frame = FrameCodec::longCommand(cmd_id, cm1, cm2, cm3, cm4, cm5, cm6);
    sendFrame(frame.data(), int(frame.size()));
}

void WorkerThread::Send_CMD_ACK(uint16_t cmd_id, uint16_t ack_id, uint16_t result)
{
    const auto frame = FrameCodec::ackFrame(cmd_id, ack_id, result);
    sendFrame(frame.data(), int(frame.size()));
}

void WorkerThread::writeBytes(const uint8_t *data, uint32_t count)
{
    if (count == 0)
        return;
    sendFrame(data, int(count));
}

void WorkerThread::writeByte(uint8_t value)
{
    if (linkUsable() && serialPort->write(reinterpret_cast<const char *>(&value), 1) == 1)
        serialPort->flush();
}

void WorkerThread::writeByteArray(const QByteArray &bytes)
{
    if (linkUsable())
        serialPort->write(bytes);
}

void WorkerThread::Send_CMD_LONG_times(uint16_t cmd_id, float cm1, float cm2, uint32_t cm3, uint32_t cm4,
                                       int32_t cm5, int32_t cm6)
{
    // Only an acknowledgement new to this command counts (StationAckWatch).
    const auto since = imuStatusTable.inspect(0, [&](const ImuStatusTable::Board &b) { return m_acks.begin(cmd_id, b); });
    for (int i = 0; i < 10 && linkUsable(); ++i) {
        Send_CMD_LONG(cmd_id, cm1, cm2, cm3, cm4, cm5, cm6);
        if (!waitMs(500))
            return; // port gone or teardown: nothing more goes out
        readDate();
        if (m_acks.acknowledged(since))
            return;
    }
}

void WorkerThread::Send_QString_times(QString str)
{
    for (int i = 0; i < 3 && linkUsable(); ++i) {
        writeByteArray(str.toLatin1());
        if (!waitMs(1000))
            return;
    }
}

// --- decoding -------------------------------------------------------------

void WorkerThread::data_extraction()
{
    data_extraction_param();
    const uint16_t id = m_rx.id();
    const uint8_t *p = m_rx.payload();
    const size_t n = m_rx.length();
    if (m_upgrade)
        m_upgrade->bootloaderReply(id, p, n);
    const size_t need = requiredPayloadLength(id);
    if (need == 0 || n < need)
        return; // unknown id, or a frame too short for its layout

    switch (id) {
    case MsgId::Identity:
        decodeIdentity(p, n);
        break;
    case MsgId::Ahrs: {
        AhrsSample s;
        readAhrs(p, n, s);
        if (++m_ahrsFrameCount > 10)
            autoBaudActive = 0;
        emitAhrs(s);
        break;
    }
    case MsgId::AhrsMag: {
        AhrsMagSample m;
        readAhrsMag(p, n, m);
        emitAhrsMag(m);
        break;
    }
    case MsgId::NineAxis: {
        uint8_t sel = nineImuSelect.load();
        if (sel > 32)
            sel = 0;
        float r[7];
        moduleRawFrame.update([&](ModuleRawFrame &f) {
            std::memcpy(f.record, p + 4, sizeof f.record);
            f.time = readLe<uint32_t>(p);
            std::memcpy(r, f.record[sel], sizeof r);
        });
        emitNine(AhrsSample{r[0], r[1], r[2], r[3], r[4], r[5], 0, 0, 0, r[6]});
        break;
    }
    case MsgId::Board46772:
    case MsgId::Board46773:
    case MsgId::Board46774:
    case MsgId::Board46776: {
        BoardMessageLayout layout;
        boardMessageLayout(id, layout);
        imuStatusTable.update(0, [&](ImuStatusTable::Board &b) {
            applyBoardMessage(layout, p, b);
            if (id == MsgId::Board46774 || id == MsgId::Board46776)
                m_acks.note(b);
        });
        emit signal_send_835e_calib();
        break;
    }
    case MsgId::Screening:
        screeningBlock.update([&](ScreeningBlock &b) { std::memcpy(b.bytes, p + 8, sizeof b.bytes); });
        emit signal_send_835e_imu_screening();
        break;
    case MsgId::FactoryK500:
        factoryK500TestRecord.update([&](FactoryK500TestRecord &r) { std::memcpy(r.bytes, p, sizeof r.bytes); });
        emit signal_send_k500_test();
        break;
    case MsgId::Factory835:
        factory835TestRecord.update([&](Factory835TestRecord &r) { std::memcpy(r.bytes, p, sizeof r.bytes); });
        emit signal_send_835e_test();
        break;
    case MsgId::FirmwareInfo:
        firmwareInfoRecord.update([&](FirmwareInfoRecord &r) { std::memcpy(r.bytes, p, sizeof r.bytes); });
        emit signal_send_firmware_info();
        break;
    case MsgId::BoardImu1911:
        imuStatusTable.update(0, [&](ImuStatusTable::Board &b) {
            std::memcpy(&b.imu[0], p, sizeof b.imu[0]);
            m_acks.note(b, 1);
        });
        emit signal_send_835e_calib();
        break;
    case MsgId::Ins134:
    case MsgId::Ins136: {
        GnssInsRecord rec;
        std::memcpy(rec.bytes, p, sizeof rec.bytes);
        gnssInsRecord.write(rec);
        emitGnss(readGnssInsValues(rec));
        break;
    }
    case MsgId::CalibExport:
        decodeExport(p, n, true);
        break;
    case MsgId::RetestExport:
        decodeExport(p, n, false);
        break;
    default:
        break;
    }
}

void WorkerThread::decodeIdentity(const uint8_t *p, size_t n)
{
    DeviceVersionInfo v;
    readIdentity(p, n, v);
    log(LogLabel::IdentityLine, identityLogLine(1, v));
    if (v.snWord0 != m_lastSlaveSn[0] && v.snWord1 != m_lastSlaveSn[1] && v.snWord2 != m_lastSlaveSn[2]
        && v.masterSlave == 0) {
        m_lastSlaveSn[0] = v.snWord0;
        m_lastSlaveSn[1] = v.snWord1;
        m_lastSlaveSn[2] = v.snWord2;
        log(LogLabel::SlaveInfo,
            QStringLiteral("获取到从机SN：%1%2%3").arg(v.snWord0).arg(v.snWord1).arg(v.snWord2));
    }
    emitVersionValue(this, v);
    autoBaudActive = 0;
}

void WorkerThread::decodeExport(const uint8_t *p, size_t, bool calib)
{
    const ParamExportLayout &L = calib ? kCalibExportLayout : kRetestExportLayout;
    const uint16_t ackId = calib ? MsgId::CalibExport : MsgId::RetestExport;
    const uint8_t doneLabel = calib ? LogLabel::CalibFileDone : LogLabel::RetestFileDone;
    const int detected = p[2144];
    qDebug() << "detected_imu_num" << detected;

    // Lines are emitted after the buffer's lock is released, so a receiver
    // connected directly may read the buffer.
    QVector<QPair<uint8_t, QString>> lines;
    auto say = [&lines](uint8_t label, const QString &text) { lines.append(qMakePair(label, text)); };
    auto storeAndCheck = [&](uint8_t *buffer) {
        int mismatches = 0;
        for (int i = 0; i < 16; ++i) {
            const uint8_t *slot = p + 134 * i;
            const uint32_t c = readLe<uint32_t>(slot + 128);
            const uint32_t w = readLe<uint16_t>(slot + 132);
            m_exportReceivedChunk = c;
            m_exportReceivedWords = w;
            // 64-bit bound: a wild chunk index must not wrap into the slot.
            const uint64_t at = uint64_t(128) * c;
            if (w <= 32 && c <= L.lastChunk && at + 4u * w <= L.slotStride)
                std::memcpy(buffer + size_t(L.slotStride) * size_t(i) + at, slot, 4u * w);
            if (c != m_exportExpectedChunk || w == 0)
                ++mismatches;
            if (c != 0)
                say(LogLabel::ParamTable, QStringLiteral("已收到以32位计数的IMU参数个数:%1").arg(at));
            if (m_exportExpectedChunk == L.lastChunk) {
                const uint8_t *file = buffer + size_t(L.slotStride) * size_t(i);
                const uint32_t crc = crc32Update(1, file, L.dataBytes);
                const uint32_t stored = readLe<uint32_t>(file + L.dataBytes);
                if (crc == stored) {
                    const QString len = QString::number(readLe<uint16_t>(file));
                    say(LogLabel::ExportFile, QStringLiteral("参数文件%1导出成功").arg(i + 1));
                    say(LogLabel::ParamTable,
                        QStringLiteral("已收到以32位计数的IMU参数个数:%1,IMU参数CRC校验通过").arg(len));
                    say(LogLabel::SlaveInfo, QStringLiteral("已获取IMU参数:%1,IMU参数CRC校验通过").arg(len));
                    say(doneLabel, QString::number(i));
                } else {
                    qDebug() << "crc failed" << i + 1;
                    say(LogLabel::ExportFile, QStringLiteral("参数文件%1导出失败。。。").arg(i + 1));
                }
            }
        }
        return mismatches;
    };

    int mismatches = 0;
    if (calib)
        calibParamExport.update([&](CalibParamExport &e) { mismatches = storeAndCheck(e.bytes); });
    else
        retestParamExport.update([&](RetestParamExport &e) { mismatches = storeAndCheck(e.bytes); });
    for (const auto &line : lines)
        log(line.first, line.second);

    if (mismatches == 16 - detected) {
        for (int k = 0; k < 10; ++k)
            Send_CMD_LONG(ackId, 1.0f, float(m_exportExpectedChunk), 0, 0, 0, 0);
        if (++m_exportExpectedChunk > L.lastChunk)
            m_exportExpectedChunk = 0;
    }
}
