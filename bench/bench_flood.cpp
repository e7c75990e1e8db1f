// The main window under a flood of valid frames: a module sends mixed frames
// (messages 2, 3, 1, 46774, and an identity frame one in five) as fast as the
// pseudo-terminal takes them, for 60 s (--seconds N), while the window is
// connected and shows the AHRS page offscreen.
//
// Printed: the program's resident memory once a second during the flood and
// after it, the frames the module sent, and the time from the end of the flood
// until the window's GUI thread handles an event posted at that moment (what an
// operator's click would wait for). Memory is sampled from a thread of its own,
// so a GUI thread that has fallen behind does not delay the figures.
//
// Exits 1 when the link did not open, no frame reached the window, memory went
// over 300 MiB or the window took more than 1 s to answer.
#include "BenchProcess.h"
#include "BenchUsage.h"
#include "BenchWindow.h"
#include "Helpers.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "SimModule.h"
#include "WorkerThread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// One block of the flood: messages 2, 3, 1, 46774, then an identity frame.
QByteArray floodBlock(uint64_t &frame)
{
    QByteArray block;
    QVector<QByteArray> records;
    for (int i = 0; i < SimModule::kBoardImus; ++i)
        records << SimModule::statusRecord(SimModule::defaultImuStatus(i));
    for (int k = 0; k < 200; ++k) {
        const uint32_t ms = uint32_t(frame);
        block += SimModule::buildFrame(2, SimModule::ahrsPayload(SimModule::defaultAhrs(frame++, ms), false));
        block += SimModule::buildFrame(3, SimModule::ahrsPayload(SimModule::defaultAhrs(frame++, ms), true));
        block += SimModule::buildFrame(1, SimModule::ninePayload(ms, SimModule::defaultNine(frame++)));
        block += SimModule::buildFrame(46774, SimModule::boardPayload(46774, records, {}));
        ++frame;
        block += SimModule::buildFrame(255, SimModule::identityPayload(SimIdentity{}));
        ++frame;
    }
    return block;
}

// The module: prints its port, waits for "go" on stdin, floods for the given
// seconds, prints "end <frames>" and waits for stdin to close.
int runModule(int seconds)
{
    SimModule sim(kModuleBaud);
    if (!sim.start())
        return 1;
    std::printf("%s\n", sim.portName().toLocal8Bit().constData());
    std::fflush(stdout);
    char line[64];
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    uint64_t frame = 0;
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        sim.injectRaw(floodBlock(frame));
        // Keep a little queued so that the pty never runs dry.
        sim.waitForFlush(50);
    }
    sim.discardPending();
    std::printf("end %llu\n", static_cast<unsigned long long>(frame));
    std::fflush(stdout);
    while (std::fgets(line, sizeof line, stdin)) {
    }
    sim.stop();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const int seconds = secondsOption(argc, argv, 60);
    if (hasOption(argc, argv, "--module"))
        return runModule(seconds);

    const std::string n = std::to_string(seconds);
    BenchProcess child;
    const QString port = startChild(child, {"--module", "--seconds", n.c_str()});
    if (port.isEmpty()) {
        std::fprintf(stderr, "module did not start\n");
        return 1;
    }

    QApplication app(argc, argv);
    registerLinkMetaTypes();
    latencySetting = 0;
    printWarnings();
    offerPorts({port}, kModuleBaudItem);
    MainWindow window;
    if (!showConnected(window, port)) {
        std::fprintf(stderr, "link did not open\n");
        return 1;
    }
    std::atomic<uint64_t> delivered{0}; // live values that reached the GUI thread
    QObject::connect(window.worker(), &WorkerThread::signal_sendAHRSValue, &window, [&] { ++delivered; });
    delayMs(500);
    window.showPage(0);

    std::printf("flood of mixed frames for %d s, window on the AHRS page, offscreen\n", seconds);
    std::printf("%8s %10s\n", "t [s]", "RSS [MiB]");
    std::fflush(stdout);

    std::atomic<bool> ended{false}, answered{false};
    std::atomic<double> peak{0};
    double answerSecs = -1;
    unsigned long long sent = 0;
    const auto start = Clock::now();
    std::thread watcher([&] {
        child.writeLine("go");
        std::thread reader([&] {
            QByteArray l;
            if (child.readLine(l, (seconds + 600) * 1000))
                std::sscanf(l.constData(), "end %llu", &sent);
            const auto endAt = Clock::now();
            ended = true;
            QMetaObject::invokeMethod(
                qApp,
                [&, endAt] {
                    answerSecs = std::chrono::duration<double>(Clock::now() - endAt).count();
                    answered = true;
                },
                Qt::QueuedConnection);
        });
        int t = 0, afterAnswer = 0;
        while (t < seconds + 600) {
            std::this_thread::sleep_until(start + std::chrono::seconds(++t));
            const double rss = rssMiB();
            if (rss > peak)
                peak = rss;
            std::printf("%8d %10.1f%s\n", t, rss, ended ? "  (flood over)" : "");
            std::fflush(stdout);
            if (answered && ++afterAnswer >= 3)
                break;
        }
        reader.join();
    });
    QElapsedTimer wall;
    wall.start();
    while (!answered && wall.elapsed() < (seconds + 700) * 1000LL)
        app.processEvents(QEventLoop::AllEvents, 50);
    watcher.join();
    child.closeInput();

    std::printf("frames sent by the module: %llu\n", sent);
    std::printf("AHRS values delivered to the GUI thread: %llu\n", static_cast<unsigned long long>(delivered.load()));
    std::printf("peak resident memory: %.1f MiB (goal: under 300)\n", peak.load());
    std::printf("window answered %.3f s after the end of the flood (goal: within 1 s)\n", answerSecs);
    int status = 0;
    window.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click();
    if (sent == 0 || delivered == 0 || peak > 300 || answerSecs < 0 || answerSecs > 1.0)
        status = 1;
    child.finish();
    return status;
}
