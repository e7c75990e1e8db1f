// CPU and memory of the program on a live page while a module streams 1000
// frames per second: the main window connected to the module and showing the
// AHRS, instrument, nine-axis or INS page, offscreen, for 20 s of stream
// started with "模式启动".
//
// The module runs in a child process (this program with "--module"), so that
// the figures are the program's alone: its GUI thread and its link thread.
// Printed per page: the frames per second the link read, the live values per
// second it passed on to the window (fewer while the window lags: the link
// then replaces a value that waits by a newer one), replots per second, CPU
// seconds per second of stream (user + system), the resident memory after 2 s,
// 10 s and at the end, and the peak so far; then the resident memory held once
// the window is closed and deleted, and its growth from the previous window's.
// The last row is the program with the AHRS stream running while a page
// without live data is shown: the share of the link and the window alone.
// Memory is read from /proc/self/status (VmRSS, VmHWM): the kernel sums its
// per-CPU counters there, where statm and getrusage may lag by megabytes.
// Every page is then shown once more, in short windows: memory that a closed
// window keeps grows again there, memory a page loads once for good does not.
// "--one-round" leaves the second round out.
//
// Checked, and the program exits with 1 when a result is wrong: the module and
// the link start; the module drops no frame and sends no noise; the receiver
// rejects no frame; after the stream is stopped, the frames in the bytes the
// link read are those the module sent (at least 99 %, never more), and the
// live values passed on never more; the pages with plots replot; the AHRS page
// shows values in the ranges the module sends.
#include "BenchProcess.h"
#include "BenchUsage.h"
#include "BenchWindow.h"
#include "FrameReceiver.h"
#include "Helpers.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "SimModule.h"
#include "WorkerThread.h"

#include <QApplication>
#include <qcustomplot.h>
#include <QLabel>
#include <QPushButton>
#include <QElapsedTimer>

#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// A "kB" line of /proc/self/status in MiB; 0 when it cannot be read.
double statusMiB(const char *field)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kib = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            kib = std::atof(line + n + 1);
            break;
        }
    std::fclose(f);
    return kib / 1024.0;
}

double residentMiB() { return statusMiB("VmRSS"); }
double peakMiB() { return statusMiB("VmHWM"); }

int runModule()
{
    SimModule sim(kModuleBaud);
    if (!sim.start())
        return 1;
    sim.setStreamRate(1000);
    std::printf("%s\n", sim.portName().toLocal8Bit().constData());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) { // until the parent closes the pipe
        if (line != "stop")
            continue;
        sim.stopStream();
        sim.waitForFlush(5000);
        uint64_t sent = 0;
        for (uint16_t id : {1, 2, 3, 134, 136})
            sent += sim.framesSent(id);
        std::printf("sent %llu dropped %llu garbage %llu\n", (unsigned long long)sent,
                    (unsigned long long)sim.droppedFrames(), (unsigned long long)sim.garbageBytes());
        std::fflush(stdout);
    }
    sim.stop();
    return 0;
}

// The frame ids the module counts as sent.
bool countedId(uint16_t id)
{
    return id == 1 || id == 2 || id == 3 || id == 134 || id == 136;
}

struct Result {
    double cpuPerSec = 0, rss2 = 0, rss10 = 0, rssEnd = 0, peak = 0;
    int framesRead = 0;
    int frames = 0;
    int replots = 0;
    QStringList wrong; // every check that failed
};

// "ROLL：1.23" -> 1.23; NaN when the text holds no number after the colon.
double labelValue(QWidget *window, const char *name)
{
    auto *label = window->findChild<QLabel *>(QLatin1String(name));
    if (!label)
        return std::nan("");
    bool ok = false;
    const double v = label->text().section(QStringLiteral("："), 1).toDouble(&ok);
    return ok ? v : std::nan("");
}

enum class Page { Ahrs, Instrument, Nine, Ins, LinkOnly };

Result measure(Page kind, int seconds)
{
    Result r;
    BenchProcess module;
    const QString port = startChild(module, {"--module"});
    if (port.isEmpty()) {
        r.wrong << QStringLiteral("module did not start");
        return r;
    }

    offerPorts({port}, kModuleBaudItem);
    MainWindow window;
    const int pageIndex = kind == Page::Nine ? 7 : kind == Page::Ins ? 8 : kind == Page::Instrument ? 1 : 0;
    if (!showConnected(window, port)) {
        r.wrong << QStringLiteral("link did not open");
        module.finish(5000);
        return r;
    }
    const uint32_t bad0 = badFrameCount.load();
    std::atomic<int> frames{0}; // live values passed on, counted in the link's thread
    WorkerThread *worker = window.worker();
    // Every byte the link reads is passed on (chunks merge, none is dropped):
    // its frames, counted in the link's thread, are the frames it read.
    std::atomic<int> framesRead{0};
    FrameReceiver rawFrames;
    const auto rawCounter = QObject::connect(worker, &WorkerThread::signal_sendSerialPortData,
                                             [&rawFrames, &framesRead](const QByteArray &c) {
                                                 rawFrames.feed(reinterpret_cast<const uint8_t *>(c.constData()),
                                                                size_t(c.size()), [&] {
                                                                    if (countedId(rawFrames.id()))
                                                                        ++framesRead;
                                                                });
                                             });
    QObject::connect(worker, &WorkerThread::signal_sendAHRSValue, [&frames] { ++frames; });
    QObject::connect(worker, &WorkerThread::signal_send9IMU, [&frames] { ++frames; });
    QObject::connect(worker, &WorkerThread::signal_gps_from_worker, [&frames] { ++frames; });
    int replots = 0;
    for (QCustomPlot *plot : window.findChildren<QCustomPlot *>())
        QObject::connect(plot, &QCustomPlot::afterReplot, [&replots] { ++replots; });
    delayMs(500); // identity requests
    window.showPage(pageIndex);
    window.findChild<QPushButton *>(QStringLiteral("pushButton_test"))->click();
    if (kind == Page::LinkOnly)
        window.showPage(2); // the AHRS stream goes on, no live page takes it

    const double cpu0 = processCpuSeconds();
    const int replots0 = replots;
    QElapsedTimer clock;
    clock.start();
    for (int s = 1; s <= seconds; ++s) {
        delayMs(int(s * 1000 - clock.elapsed()));
        if (s == 2)
            r.rss2 = residentMiB();
        if (s == 10)
            r.rss10 = residentMiB();
    }
    r.cpuPerSec = (processCpuSeconds() - cpu0) / (double(clock.elapsed()) / 1000.0);
    r.rssEnd = residentMiB();
    r.peak = peakMiB();
    r.frames = frames;
    r.framesRead = framesRead;
    r.replots = replots - replots0;
    if (kind != Page::Instrument && kind != Page::LinkOnly && r.replots == 0)
        r.wrong << QStringLiteral("no replot");
    if (kind == Page::Ahrs) {
        // The module's attitude and acceleration stay in these ranges.
        const double accz = labelValue(&window, "label_1002"), roll = labelValue(&window, "label_1006"),
                     pitch = labelValue(&window, "label_1007"), yaw = labelValue(&window, "label_1008");
        if (!(accz >= 0.998 && accz <= 1.002) || !(std::fabs(roll) <= 3.01) || !(std::fabs(pitch) <= 2.01) ||
            !(yaw >= -180.01 && yaw <= 180.01))
            r.wrong << QStringLiteral("AHRS values shown: accz %1 roll %2 pitch %3 yaw %4")
                           .arg(accz).arg(roll).arg(pitch).arg(yaw);
    }

    // Stop the stream, then every frame sent must have reached the window.
    module.writeLine("stop");
    QElapsedTimer wait;
    wait.start();
    QByteArray report;
    while (!module.readLine(report, 0) && wait.elapsed() < 10000)
        delayMs(20);
    const QList<QByteArray> f = report.split(' ');
    if (f.size() != 6 || f[0] != "sent") {
        r.wrong << QStringLiteral("no report from the module: ") + QString::fromLatin1(report);
    } else {
        const qulonglong sent = f[1].toULongLong(), dropped = f[3].toULongLong(), garbage = f[5].toULongLong();
        for (int i = 0; i < 300 && qulonglong(framesRead.load()) < sent; ++i)
            delayMs(10);
        const qulonglong read = qulonglong(framesRead.load());
        if (read > sent || read * 100 < sent * 99)
            r.wrong << QStringLiteral("the link read %1 frames of %2 sent").arg(read).arg(sent);
        if (qulonglong(frames.load()) > sent)
            r.wrong << QStringLiteral("%1 live values passed on for %2 frames sent").arg(frames.load()).arg(sent);
        if (dropped != 0 || garbage != 0)
            r.wrong << QStringLiteral("module dropped %1 frames, sent %2 noise bytes").arg(dropped).arg(garbage);
    }
    if (badFrameCount.load() != bad0)
        r.wrong << QStringLiteral("%1 frames rejected by the receiver").arg(badFrameCount.load() - bad0);

    QObject::disconnect(rawCounter);
    window.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click(); // disconnect
    delayMs(200);
    module.finish(5000);
    return r;
}

// The resident memory held once a window is gone: after the deletes its
// teardown posted, and with the allocator's free memory given back to the
// system (what the allocator keeps for later is held by nothing, and varies
// with the order of frees).
double heldAfterWindow()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    malloc_trim(0);
    return residentMiB();
}

} // namespace

int main(int argc, char **argv)
{
    if (hasOption(argc, argv, "--module"))
        return runModule();
    const int seconds = secondsOption(argc, argv, 20);
    // "--page AHRS" measures that page alone (for a profiler).
    const char *only = optionValue(argc, argv, "--page");
    // A second round of every page, of short windows, tells memory that each
    // page loads once for the program's life from memory that its closed
    // window keeps: only the latter grows again in the second round.
    const int rounds = hasOption(argc, argv, "--one-round") ? 1 : 2;
    constexpr int kSecondRoundSeconds = 4;

    QApplication app(argc, argv);
    printWarnings();
    registerLinkMetaTypes();
    latencySetting = 0; // a pseudo-terminal has no FTDI latency
    std::printf("live pages, module streaming 1000 frames/s for %d s, offscreen\n", seconds);
    std::printf("%-10s %10s %10s %10s %12s %10s %10s %10s %10s %12s %10s\n", "page", "read/s", "passed/s", "replots/s",
                "CPU/s of 1", "RSS 2s", "RSS 10s", "RSS end", "peak", "after close", "growth");
    const struct {
        const char *name;
        Page kind;
    } pages[] = {{"AHRS", Page::Ahrs}, {"instrument", Page::Instrument}, {"nine-axis", Page::Nine}, {"INS", Page::Ins}, {"link only", Page::LinkOnly}};
    bool allRight = true;
    QVector<double> held[2]; // per round: memory held after each window closed
    for (int round = 0; round < rounds; ++round) {
        const int s = round == 0 ? seconds : kSecondRoundSeconds;
        if (round == 1)
            std::printf("again, %d s a page, for the memory a closed window leaves:\n", s);
        for (const auto &p : pages) {
            if (only && std::strcmp(only, p.name) != 0)
                continue;
            const Result r = measure(p.kind, s);
            const double left = heldAfterWindow();
            const double before = held[round].isEmpty() ? (round == 0 ? left : held[0].last()) : held[round].last();
            held[round] << left;
            const QString rss10 = s >= 10 ? QStringLiteral("%1 MiB").arg(r.rss10, 6, 'f', 1) : QStringLiteral("-");
            std::printf("%-10s %10.0f %10.0f %10.0f %11.1f%% %6.1f MiB %10s %6.1f MiB %6.1f MiB %8.1f MiB %+6.1f MiB\n",
                        p.name, double(r.framesRead) / s, double(r.frames) / s, double(r.replots) / s,
                        100.0 * r.cpuPerSec, r.rss2, qPrintable(rss10), r.rssEnd, r.peak, left, left - before);
            for (const QString &w : r.wrong)
                std::printf("  WRONG: %s\n", qPrintable(w));
            allRight = allRight && r.wrong.isEmpty();
            std::fflush(stdout);
        }
    }
    const int widgets = QApplication::allWidgets().size();
    if (widgets != 0) {
        std::printf("  WRONG: %d widgets alive after every window was closed\n", widgets);
        allRight = false;
    }
    if (rounds == 2 && !held[1].isEmpty()) {
        const double first = held[0].last() - held[0].first();
        const double second = held[1].last() - held[0].last();
        std::printf("held after the windows closed: first round %+.1f MiB from its first window to its last, second "
                    "round %+.1f MiB more: %s\n",
                    first, second,
                    second > 1.0 ? "memory GROWS from one window to the next"
                                 : "no growth from one window to the next (the first round's is what each page "
                                   "loads once for the program's life)");
    }
    std::printf("%s\n", allRight ? "counts and values checked: right" : "RESULTS WRONG");
    return allRight ? 0 : 1;
}
