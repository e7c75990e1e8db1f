#include "WorkerThread_Replay.h"

#include "BoardFieldRule.h"
#include "Helpers.h"
#include "IdentityReport.h"
#include "LinkState.h"
#include "LogLabel.h"
#include "MessageLayouts.h"
#include "ReplayProgress.h"
#include "StationWorkerLifecycle.h"

#include <QDebug>
#include <QFile>
#include <QThread>

namespace {
constexpr uint8_t kProgressLabel = 85;
constexpr int kBoard1Row = 0;

// Clears a flag when the replay leaves, whichever way.
struct RunningScope {
    std::atomic<bool> &flag;
    explicit RunningScope(std::atomic<bool> &f) : flag(f) { flag = true; }
    ~RunningScope() { flag = false; }
};
} // namespace

WorkerThread_Replay *createReplayWorker(QString fileName, const std::function<void(WorkerThread_Replay *)> &wire)
{
    auto *worker = new WorkerThread_Replay(fileName);
    return StationWorkerLifecycle::start(worker, &WorkerThread_Replay::start_replay,
                                         [wire](WorkerThread_Replay *w) {
                                             QObject::connect(w, &WorkerThread_Replay::signalTranspondSliderValueChanged,
                                                              w, &WorkerThread_Replay::startSliderReplay);
                                             QObject::connect(w, &WorkerThread_Replay::signalTranspondreadFileAgain, w,
                                                              &WorkerThread_Replay::startSliderReplayAgain);
                                             if (wire)
                                                 wire(w);
                                         });
}

WorkerThread_Replay::WorkerThread_Replay(const QString &fileName) : m_fileName(fileName) {}

void WorkerThread_Replay::log(uint8_t label, QString logstr)
{
    emit signal_log(label, logstr);
}

void WorkerThread_Replay::setFileName(QString fileName)
{
    m_fileName = fileName;
}

void WorkerThread_Replay::start_replay()
{
    replay(Run::Full);
}

void WorkerThread_Replay::startSliderReplay()
{
    if (replayStopPercentage.load() == 0)
        return;
    replay(Run::UpToStop);
}

void WorkerThread_Replay::startSliderReplayAgain()
{
    qDebug() << "再次读取";
    if (replayStopPercentage.load() == 0 || m_stopPosition.load() == 0)
        return;
    replay(Run::Resume);
}

bool WorkerThread_Replay::shouldEnd() const
{
    return m_cancel.load() || StationWorkerLifecycle::endRequested() || portConnectedFlag[0].load() == 1;
}

bool WorkerThread_Replay::paceStep()
{
    const int ms = ReplayProgress::waitMs(replaySpeedCode.load());
    if (ms == ReplayProgress::kPause) {
        while (replaySpeedCode.load() == 0) {
            if (shouldEnd())
                return false;
            delayMs(1);
        }
    } else if (ms > 0) {
        delayMs(ms);
    }
    return !shouldEnd();
}

void WorkerThread_Replay::replay(Run run)
{
    // The speed waits run queued calls nested in here: a second replay
    // started there would interleave two readers in one receiver and row.
    if (m_running.load()) {
        qDebug() << "回放进行中，本次请求不执行";
        return;
    }
    RunningScope running(m_running);
    m_cancel = false;

    qDebug() << "start_replay" << m_fileName;
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) { // a recording is never written here
        qDebug() << "打不开文件" << file.errorString();
        return;
    }
    const uint64_t size = uint64_t(file.size());
    qDebug() << "file_size:" << size;

    uint64_t fed = 0;
    if (run == Run::Resume) {
        fed = m_stopPosition.load();
        if (fed > size || !file.seek(qint64(fed))) {
            qDebug() << "打不开文件" << "seek" << fed;
            return;
        }
    } else {
        m_stopPosition = 0;
        m_rx.reset(); // a resumption goes on inside the frame the stop cut
    }
    const uint64_t resumedAt = fed;
    const int stopPercent = replayStopPercentage.load();

    QByteArray block;
    while (fed < size) {
        if (shouldEnd()) {
            qDebug() << "回放已停止" << ReplayProgress::text(fed, size);
            return;
        }
        block = file.read(qint64(ReplayProgress::kStep));
        if (block.isEmpty()) {
            qDebug() << "回放读取失败" << file.errorString();
            break;
        }
        m_rx.feed(reinterpret_cast<const uint8_t *>(block.constData()), size_t(block.size()),
                  [this] { data_extraction(); });
        fed += uint64_t(block.size());
        if (uint64_t(block.size()) < ReplayProgress::kStep)
            break; // the end of the file
        log(kProgressLabel, ReplayProgress::text(fed, size));
        if (run == Run::UpToStop) {
            if (fed < size && ReplayProgress::reachedStop(fed, size, stopPercent)) {
                m_stopPosition = fed;
                emit signalReadStop(true);
                return;
            }
            continue; // no waiting on the way to the stop
        }
        if (!paceStep()) {
            qDebug() << "回放已停止" << ReplayProgress::text(fed, size);
            return;
        }
    }
    if (run == Run::Resume) {
        qDebug() << "完全读取完毕" << "再次读取字节数：" << fed - resumedAt << "已读：" << resumedAt << "总字节数：" << size;
        m_stopPosition = 0;
    }
    log(kProgressLabel, ReplayProgress::endText());
}

void WorkerThread_Replay::imu_rx(uchar data)
{
    if (m_rx.push(data))
        data_extraction();
}

void WorkerThread_Replay::data_extraction()
{
    const uint16_t id = m_rx.id();
    const uint8_t *p = m_rx.payload();
    const size_t n = m_rx.length();
    if (id == MsgId::Identity) {
        reportIdentity(this, 1, p, n);
        return;
    }
    if (!BoardFieldRule::handles(id))
        return;
    BoardFieldRule::Result result = BoardFieldRule::Result::Ignored;
    // A short frame (1911 included) is not taken: its missing bytes would be
    // an earlier frame's.
    imuStatusTable.update(kBoard1Row, [&](ImuStatusTable::Board &row) {
        result = BoardFieldRule::apply(id, p, n, row, BoardFieldRule::Variant::Replay);
    });
    if (result == BoardFieldRule::Result::Ignored)
        return;
    ++m_statusFrames;
    if (result == BoardFieldRule::Result::StatusRow)
        emit signal_send_835e_calib();
}

void WorkerThread_Replay::Send_CMD_LONG_times(uint16_t cmd_id, float, float, uint32_t, uint32_t, int32_t, int32_t)
{
    qDebug() << "Send_CMD_LONG_times:" << cmd_id;
    // Stands for the board link's ten passes of 500 ms.
    for (int pass = 0; pass < 10; ++pass) {
        if (shouldEnd())
            return;
        QThread::msleep(500);
    }
}

void WorkerThread_Replay::Send_CMD_LONG(uint16_t, float, float, uint32_t, uint32_t, int32_t, int32_t) {}

void WorkerThread_Replay::Send_QString_times(QString) {}

void WorkerThread_Replay::closePort() {}
