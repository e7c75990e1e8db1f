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
#include "AppSettings.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "SimModule.h"
#include "WorkerThread.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kBaud = 921600;
constexpr int kBaudItem = 2; // "921600"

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
    SimModule sim(kBaud);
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

double rssMiB()
{
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    long pages = 0, resident = 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(f);
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    int seconds = 60;
    bool module = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--module")
            module = true;
        else if (std::string(argv[i]) == "--seconds" && i + 1 < argc)
            seconds = std::max(3, std::atoi(argv[++i]));
    }
    if (module)
        return runModule(seconds);

    // The module in a child process, talked to through two pipes.
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        return 1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        close(toChild[1]);
        close(fromChild[0]);
        const std::string n = std::to_string(seconds);
        execl("/proc/self/exe", argv[0], "--module", "--seconds", n.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    FILE *childOut = fdopen(fromChild[0], "r");
    FILE *childIn = fdopen(toChild[1], "w");
    char line[256];
    if (!childOut || !std::fgets(line, sizeof line, childOut)) {
        std::fprintf(stderr, "module did not start\n");
        return 1;
    }
    const QString port = QString::fromLocal8Bit(line).trimmed();

    QApplication app(argc, argv);
    registerLinkMetaTypes();
    latencySetting = 0;
    qInstallMessageHandler([](QtMsgType t, const QMessageLogContext &, const QString &m) {
        if (t != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(m));
    });
    appSettings()->clear();
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{port});
    appSettings()->setValue(QStringLiteral("serial_port/baudrate"), kBaudItem);
    MainWindow window;
    window.show();
    auto *ports = window.findChild<QComboBox *>(QStringLiteral("comboBox_serial"));
    for (int i = 0; i < ports->count(); ++i)
        if (ports->itemText(i).startsWith(port + QLatin1Char(' ')))
            ports->setCurrentIndex(i);
    window.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click();
    for (int i = 0; i < 100 && portConnectedFlag[0].load() == 0; ++i)
        waitMs(50);
    if (portConnectedFlag[0].load() == 0) {
        std::fprintf(stderr, "link did not open\n");
        return 1;
    }
    std::atomic<uint64_t> delivered{0}; // live values that reached the GUI thread
    QObject::connect(window.worker(), &WorkerThread::signal_sendAHRSValue, &window, [&] { ++delivered; });
    waitMs(500);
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
        std::fputs("go\n", childIn);
        std::fflush(childIn);
        std::thread reader([&] {
            char l[256];
            if (std::fgets(l, sizeof l, childOut))
                std::sscanf(l, "end %llu", &sent);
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
    std::fclose(childIn);

    std::printf("frames sent by the module: %llu\n", sent);
    std::printf("AHRS values delivered to the GUI thread: %llu\n", static_cast<unsigned long long>(delivered.load()));
    std::printf("peak resident memory: %.1f MiB (goal: under 300)\n", peak.load());
    std::printf("window answered %.3f s after the end of the flood (goal: within 1 s)\n", answerSecs);
    int status = 0;
    window.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click();
    if (sent == 0 || delivered == 0 || peak > 300 || answerSecs < 0 || answerSecs > 1.0)
        status = 1;
    waitpid(pid, nullptr, 0);
    return status;
}
