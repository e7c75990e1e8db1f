// Throughput of the main link's receive path, printed as figures:
//  - the receiver alone (frames cut and CRC-checked, decoding off), MB/s, and
//    as a ratio to zlib's crc32 over the same bytes (medians of interleaved
//    rounds)
//  - plain crc32Update and zlib's crc32 over the same bytes, MB/s
//  - the receiver with decoding, its signals connected across threads as the
//    program connects them, frames/s
//  - a 64 MiB stream recorded through the real port and recording path, with
//    the ".dat" compared to the bytes received.
#include "Crc.h"
#include "FrameCodec.h"
#include "FrameReceiver.h"
#include "LinkState.h"
#include "SimModule.h"
#include "WorkerThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <zlib.h>

namespace {

constexpr size_t kStreamBytes = size_t(64) << 20;

struct Stream {
    std::vector<uint8_t> bytes;
    uint64_t frames = 0, corrupt = 0, ahrs = 0, board = 0;
    float lastAhrsPitch = -1; // the value of the last good AHRS frame
};

// Message 2 and 46772 frames, twenty AHRS frames per board frame, every
// hundredth frame with a broken CRC.
Stream makeStream()
{
    Stream s;
    s.bytes.reserve(kStreamBytes + 20000);
    std::vector<uint8_t> ahrs(44), board(16680);
    for (size_t i = 0; i < board.size(); ++i)
        board[i] = uint8_t(i * 13);
    std::vector<uint8_t> frame(board.size() + FrameCodec::kOverhead);
    while (s.bytes.size() < kStreamBytes) {
        const bool isBoard = s.frames % 21 == 0;
        std::vector<uint8_t> &p = isBoard ? board : ahrs;
        const float v = float(s.frames);
        std::memcpy(p.data() + 4, &v, 4);
        FrameCodec::writeFrame(frame.data(), false, isBoard ? 46772 : 2, p.data(), uint16_t(p.size()));
        const size_t n = p.size() + FrameCodec::kOverhead;
        if (s.frames % 100 == 99) {
            frame[n - 1] ^= 0x10;
            ++s.corrupt;
        } else {
            ++(isBoard ? s.board : s.ahrs);
            if (!isBoard)
                s.lastAhrsPitch = v; // bytes 4..7 of message 2 carry the pitch
        }
        s.bytes.insert(s.bytes.end(), frame.begin(), frame.begin() + long(n));
        ++s.frames;
    }
    return s;
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double mbPerSec(size_t bytes, qint64 ns)
{
    return double(bytes) / (1024.0 * 1024.0) / (double(ns) / 1e9);
}

// Counts what reaches the GUI thread, as the pages would receive it.
class Consumer : public QObject
{
    Q_OBJECT
public:
    uint64_t ahrs = 0, board = 0;
    float lastPitch = -1;
public slots:
    void onAhrs(AhrsSample a)
    {
        ++ahrs;
        lastPitch = a.pitch;
    }
    void onBoard() { ++board; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerLinkMetaTypes();
    qInstallMessageHandler([](QtMsgType t, const QMessageLogContext &, const QString &m) {
        if (t != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(m));
    });

    int failures = 0;
    auto check = [&failures](bool ok, const char *what) {
        if (!ok) {
            std::printf("WRONG: %s\n", what);
            ++failures;
        }
    };
    const Stream s = makeStream();
    const size_t n = s.bytes.size();
    std::printf("stream: %.1f MiB, %llu frames (%llu message 2, %llu message 46772, %llu corrupt)\n",
                double(n) / 1048576.0, (unsigned long long)s.frames, (unsigned long long)s.ahrs,
                (unsigned long long)s.board, (unsigned long long)s.corrupt);

    QElapsedTimer t;
    // Plain CRCs and the receiver over the same bytes, interleaved so that a
    // busy machine slows each alike; the medians of the rounds are printed.
    constexpr int kRounds = 7;
    std::vector<qint64> crcRuns, zRuns, zReadRuns, rxRuns;
    std::atomic<uint32_t> bad{0};
    uint64_t good = 0;
    for (int round = 0; round < kRounds; ++round) {
        t.restart();
        volatile uint32_t crc = crc32Update(1, s.bytes.data(), uint32_t(n));
        crcRuns.push_back(t.nsecsElapsed());
        t.restart();
        volatile uLong z = crc32(0L, s.bytes.data(), uInt(n));
        zRuns.push_back(t.nsecsElapsed());
        // zlib again, called once per read as the receiver is fed: each call
        // has a setup of its own.
        t.restart();
        uLong zr = 0;
        for (size_t at = 0; at < n; at += 4096)
            zr = crc32(zr, s.bytes.data() + at, uInt(std::min<size_t>(4096, n - at)));
        zReadRuns.push_back(t.nsecsElapsed());
        check(zr == z, "zlib crc32 over the reads differs from one call");
        (void)crc;
        // The receiver alone, fed as readDate feeds it.
        bad = 0;
        good = 0;
        FrameReceiver rx(FrameReceiver::LengthRule::NonZero, &bad);
        t.restart();
        for (size_t at = 0; at < n; at += 4096)
            rx.feed(s.bytes.data() + at, std::min<size_t>(4096, n - at), [&] { ++good; });
        rxRuns.push_back(t.nsecsElapsed());
    }
    const qint64 crcNs = median(crcRuns), zNs = median(zRuns), zReadNs = median(zReadRuns), rxNs = median(rxRuns);
    uint64_t goodBytewise = 0;
    {
        FrameReceiver rx;
        t.restart();
        for (size_t i = 0; i < n; ++i)
            goodBytewise += rx.push(s.bytes[i]);
    }
    const qint64 rxByteNs = t.nsecsElapsed();

    std::printf("medians of %d interleaved rounds:\n", kRounds);
    std::printf("crc32Update:                  %8.0f MB/s\n", mbPerSec(n, crcNs));
    std::printf("zlib crc32:                   %8.0f MB/s\n", mbPerSec(n, zNs));
    std::printf("zlib crc32, per 4096-byte read: %6.0f MB/s\n", mbPerSec(n, zReadNs));
    std::printf("receiver alone (bulk feed):   %8.0f MB/s  (%llu good, %u bad)\n", mbPerSec(n, rxNs),
                (unsigned long long)good, bad.load());
    // The receiver checks every frame's CRC and copies its payload: at 0.8 of
    // a bare CRC over the same bytes or more it costs little beyond the CRC.
    const double ratio = double(zNs) / double(rxNs);
    std::printf("receiver / zlib crc32:        %8.3f  (goal 0.8 or more: %s)\n", ratio,
                ratio >= 0.8 ? "met" : "NOT MET");
    std::printf("receiver / zlib per read:     %8.3f\n", double(zReadNs) / double(rxNs));
    std::printf("receiver alone (byte pushes): %8.0f MB/s  (%llu good)\n", mbPerSec(n, rxByteNs),
                (unsigned long long)goodBytewise);
    check(good == s.ahrs + s.board, "bulk receiver: good frames differ from the stream's");
    check(bad.load() == s.corrupt, "bulk receiver: rejected frames differ from the corrupt ones");
    check(goodBytewise == good, "byte-wise receiver: good frames differ from the bulk receiver's");

    // With decoding, in a link thread, signals queued to this (GUI) thread.
    {
        QThread thread;
        auto *worker = new WorkerThread(QString(), 115200);
        // The live values pass the gate as in the program: when this thread
        // falls behind, newer AHRS values replace older ones.
        LiveFlow flow;
        worker->attachLiveFlow(&flow);
        worker->moveToThread(&thread);
        Consumer consumer;
        QObject::connect(worker, SIGNAL(signal_sendAHRSValue(AhrsSample)), &consumer, SLOT(onAhrs(AhrsSample)),
                         Qt::UniqueConnection);
        QObject::connect(worker, SIGNAL(signal_send_835e_calib()), &consumer, SLOT(onBoard()), Qt::UniqueConnection);
        thread.start();
        // Written by the link's thread, read here once it says it is done.
        std::atomic<qint64> linkNs{-1};
        QElapsedTimer wall;
        wall.start();
        QMetaObject::invokeMethod(
            worker,
            [&] {
                QElapsedTimer c;
                c.start();
                for (size_t at = 0; at < n; at += 4096)
                    worker->feedReceiver(s.bytes.data() + at, std::min<size_t>(4096, n - at));
                linkNs = c.nsecsElapsed();
            },
            Qt::QueuedConnection);
        auto done = [&] {
            return linkNs.load() >= 0 && consumer.board == s.board && consumer.lastPitch == s.lastAhrsPitch;
        };
        while (!done() && wall.elapsed() < 120000)
            app.processEvents(QEventLoop::AllEvents, 50);
        const qint64 allNs = wall.nsecsElapsed();
        check(linkNs.load() > 0, "the link's thread did not finish the stream");
        check(consumer.board == s.board, "board signals: not one per board frame");
        check(consumer.ahrs >= 1 && consumer.ahrs <= s.ahrs, "AHRS values: none, or more than frames");
        check(consumer.lastPitch == s.lastAhrsPitch, "the last AHRS value delivered is not the stream's last");
        const double frames = double(s.frames - s.corrupt);
        std::printf("receiver + decoding (link thread):      %9.0f frames/s\n",
                    frames / (double(std::max<qint64>(1, linkNs.load())) / 1e9));
        std::printf("  delivered to the GUI thread, overall: %9.0f frames/s (%llu AHRS, %llu board signals)\n",
                    frames / (double(allNs) / 1e9), (unsigned long long)consumer.ahrs,
                    (unsigned long long)consumer.board);
        QMetaObject::invokeMethod(worker, [&] { delete worker; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    // Recording through the real port: the module sends the stream, the link
    // records what it reads.
    {
        QTemporaryDir dir;
        SimModule sim{921600};
        if (!sim.start()) {
            std::printf("recording: no pseudo-terminal\n");
            return 1;
        }
        WorkerThread *worker = createWorkerThread(sim.portName(), 921600);
        QThread *thread = worker->thread();
        uint64_t received = 0;
        QObject::connect(worker, &WorkerThread::signal_sendSerialPortData, &app,
                         [&](const QByteArray &c) { received += uint64_t(c.size()); });
        bool opened = false;
        QObject::connect(worker, &WorkerThread::signal_connectIsSuccess, &app, [&](bool ok) { opened = ok; });
        thread->start();
        QElapsedTimer wait;
        wait.start();
        while (!opened && wait.elapsed() < 5000)
            app.processEvents(QEventLoop::AllEvents, 20);
        // The identity requests and their answers pass before recording: the
        // line is quiet for half a second and every byte read is counted.
        QElapsedTimer quiet;
        quiet.start();
        uint64_t seen = received;
        while (wait.elapsed() < 20000 && (quiet.elapsed() < 500 || wait.elapsed() < 400)) {
            app.processEvents(QEventLoop::AllEvents, 20);
            if (received != seen) {
                seen = received;
                quiet.restart();
            }
        }
        const QString path = dir.filePath(QStringLiteral("bench.dat"));
        recordingActive = 1;
        QMetaObject::invokeMethod(worker, [&] { worker->do_file_recording(path, 1, 0, 0); },
                                  Qt::BlockingQueuedConnection);
        const uint64_t before = received;
        const QByteArray block(reinterpret_cast<const char *>(s.bytes.data()), int(n));
        QElapsedTimer rec;
        rec.start();
        sim.injectRaw(block);
        while (received - before < n && rec.elapsed() < 120000)
            app.processEvents(QEventLoop::AllEvents, 20);
        const qint64 recNs = rec.nsecsElapsed();
        QMetaObject::invokeMethod(worker, [&] { worker->do_file_recording(path, 0, 0, 0); },
                                  Qt::BlockingQueuedConnection);
        recordingActive = 0;
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray recorded = f.readAll();
        const bool same = recorded == block;
        if (!same)
            std::printf("recording: %lld bytes in the file, %lld sent\n", (long long)recorded.size(),
                        (long long)block.size());
        check(received - before >= n, "recording: the link did not read every byte sent");
        std::printf("recording 64 MiB through the port: %.0f MB/s, \".dat\" %s the bytes received\n",
                    mbPerSec(n, recNs), same ? "equals" : "DIFFERS FROM");
        emit worker->deleteObjAndNewNext();
        thread->wait(5000);
        app.processEvents();
        check(same, "recording: the file differs from the bytes received");
    }
    if (failures)
        std::printf("%d wrong results\n", failures);
    return failures ? 1 : 0;
}

#include "bench_link.moc"
