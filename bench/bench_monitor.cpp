// CPU share of the program with the raw traffic monitor open: a module sends
// 1000 chunks of 54 bytes a second (AHRS frames) over a pseudo-terminal, the
// main window is connected and shows the command generator with its monitor
// window open, offscreen, for 20 s (--seconds N); then the same with the
// monitor closed.
//
// The module runs in a child process, so the figures are the program's alone
// (GUI thread and link thread). Printed per case: the chunks per second the
// link passes on to the window (while the window lags, the link merges what it
// read into fewer, longer chunks), the bytes they carry (every byte the link
// read), the bytes the monitor counted, lines in its received pane, CPU
// seconds per second. Exits 1 when the monitor missed bytes or shows no lines,
// or the link read less than half the stream.
#include "BenchProcess.h"
#include "BenchUsage.h"
#include "BenchWindow.h"
#include "CMD_GenerateDlg.h"
#include "Helpers.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "SerialPortDlg.h"
#include "SimModule.h"
#include "WorkerThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTextBrowser>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

int runModule()
{
    SimModule sim(kModuleBaud);
    if (!sim.start())
        return 1;
    std::printf("%s\n", sim.portName().toLocal8Bit().constData());
    std::fflush(stdout);
    // One 54-byte AHRS frame every millisecond, each written on its own.
    std::atomic<bool> quit{false};
    std::thread sender([&] {
        auto next = std::chrono::steady_clock::now();
        uint64_t frame = 0;
        while (!quit) {
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
            const SimAhrsSample s = SimModule::defaultAhrs(frame, uint32_t(frame));
            ++frame;
            sim.injectRaw(SimModule::buildFrame(2, SimModule::ahrsPayload(s, false)));
        }
    });
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    quit = true;
    sender.join();
    sim.stop();
    return 0;
}

constexpr int kChunkBytes = 54;
constexpr int kChunksPerSec = 1000;

struct Result {
    double cpuPerSec = 0;
    double chunksPerSec = 0;
    double bytesPerSec = 0;
    uint64_t linkBytes = 0;
    uint32_t monitorBytes = 0;
    int paneLines = 0;
};

Result measure(MainWindow &window, CMD_GenerateDlg *page, bool monitorOpen, int seconds)
{
    Result r;
    SerialPortDlg *monitor = page->monitor();
    if (monitorOpen) {
        page->findChild<QPushButton *>(QStringLiteral("pushButton_SerialPort"))->click();
        delayMs(300);
        monitor->on_pushButton_ClearRecive_clicked();
    }
    // Counted in the link's thread as it passes chunks on: merged ones count
    // once, their bytes all.
    std::atomic<uint64_t> chunks{0}, bytes{0};
    auto counter = QObject::connect(window.worker(), &WorkerThread::signal_sendSerialPortData,
                                    [&](const QByteArray &c) {
                                        ++chunks;
                                        bytes += uint64_t(c.size());
                                    });
    const double cpu0 = processCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    delayMs(seconds * 1000);
    const double secs = double(clock.elapsed()) / 1000.0;
    r.cpuPerSec = (processCpuSeconds() - cpu0) / secs;
    QObject::disconnect(counter);
    delayMs(200); // the last refresh of the monitor
    r.chunksPerSec = double(chunks) / secs;
    r.bytesPerSec = double(bytes) / secs;
    r.linkBytes = bytes;
    if (monitorOpen) {
        monitor->flush();
        r.monitorBytes = monitor->receivedTotal();
        r.paneLines = monitor->findChild<QTextBrowser *>(QStringLiteral("textBrowser_Recive"))->document()->blockCount();
        monitor->close();
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    if (hasOption(argc, argv, "--module"))
        return runModule();
    const int seconds = secondsOption(argc, argv, 20);

    QApplication app(argc, argv);
    registerLinkMetaTypes();
    latencySetting = 0;
    printWarnings();
    BenchProcess module;
    const QString port = startChild(module, {"--module"});
    if (port.isEmpty()) {
        std::fprintf(stderr, "module did not start\n");
        return 1;
    }
    offerPorts({port}, kModuleBaudItem);
    MainWindow window;
    if (!showConnected(window, port)) {
        std::fprintf(stderr, "link did not open\n");
        return 1;
    }
    window.showPage(3);
    auto *page = qobject_cast<CMD_GenerateDlg *>(window.page(3));
    delayMs(1000);

    std::printf("raw traffic monitor, module sending %d chunks of %d bytes a second for %d s, offscreen\n",
                kChunksPerSec, kChunkBytes, seconds);
    std::printf("%-16s %16s %14s %14s %12s %12s\n", "monitor", "chunks/s passed", "bytes (read)", "bytes (shown)",
                "pane lines", "CPU/s of 1");
    int status = 0;
    for (bool open : {true, false}) {
        const Result r = measure(window, page, open, seconds);
        std::printf("%-16s %16.0f %14llu %14u %12d %11.1f%%\n", open ? "open" : "closed", r.chunksPerSec,
                    static_cast<unsigned long long>(r.linkBytes), r.monitorBytes, r.paneLines,
                    100.0 * r.cpuPerSec);
        std::fflush(stdout);
        if (r.bytesPerSec < kChunksPerSec * kChunkBytes / 2)
            status = 1; // the stream did not come as it should
        // Counted from the clear on; the monitor may have seen a little more
        // than the counter, which starts a moment later.
        if (open && (r.monitorBytes < r.linkBytes || r.paneLines < 1))
            status = 1;
    }
    window.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click();
    delayMs(200);
    module.finish(5000);
    if (status)
        std::printf("FAILED: the stream or the monitor's counts are not as they should be\n");
    return status;
}
