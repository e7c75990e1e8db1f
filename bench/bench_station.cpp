// The calibration station under load: sixteen simulated bottom boards (board 1
// on the main link, 2 to 16 on board links), each streaming 46774 at the rate
// of the fastest line the program offers (2 000 000 baud: about 48 frames per
// second), with the station page shown, offscreen; then the same at four
// times that rate; then four times the rate with a GUI thread slower than the
// boards (every queued call into it costs 0.4 ms more), where the board links
// must keep the GUI thread's queue bounded.
//
//   bench_station [seconds per case, default 600]
//
// The boards run in a child process (this program with "--boards"), so that
// the figures are the program's alone. Printed per case: frames sent and
// frames decoded into the status rows, the program's CPU share of one core and
// the GUI thread's, the cost of one table refresh (sixteen board tables and the
// totals), the resident memory at the start, after the first minute (or the
// middle of a shorter case) and at the end, and the longest gap between two
// ticks of the page's one-second status timer.
//
// Exit status 1 when a frame was lost, when memory grew past its first minute
// (by more than kMemoryGrowthMiB), or when the GUI thread missed its
// one-second refresh (a gap of more than kLongestGapMs).
#include "BenchProcess.h"
#include "BenchUsage.h"
#include "BenchWindow.h"
#include "Helpers.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "MultiCalib.h"
#include "StationRig.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr int kBoards = 16;
constexpr double kMemoryGrowthMiB = 8.0;
constexpr qint64 kLongestGapMs = 2000; // a one-second tick at most a second late
constexpr double kSlowCallMs = 0.4;

// Makes every queued call into the GUI thread cost kSlowCallMs more: a GUI
// thread slower than the boards.
class SlowCalls : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MetaCall) {
            QElapsedTimer spin;
            spin.start();
            while (double(spin.nsecsElapsed()) < kSlowCallMs * 1e6) {
            }
        }
        return false;
    }
};

// The longest gap between two ticks of the page's status timer.
struct TickGaps {
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longest = 0;
    void tick()
    {
        const qint64 now = clock.elapsed();
        if (last >= 0)
            longest = std::max(longest, now - last);
        last = now;
    }
    void restart()
    {
        clock.restart();
        last = -1;
        longest = 0;
    }
};

// --- The boards' process: commands on stdin, one reply line each.
int runBoards()
{
    StationRig rig(kBoards, 1, SimBoard::kLineRate);
    if (!rig.start())
        return 1;
    std::printf("%s\n", rig.portNames().join(QLatin1Char(' ')).toLocal8Bit().constData());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.rfind("stream ", 0) == 0) {
            rig.streamAll({46774}, std::stod(line.substr(7)));
            std::printf("ok\n");
        } else if (line == "stop") {
            rig.stopStreamingAll();
            std::printf("ok\n");
        } else if (line == "sent") {
            uint64_t sent = 0, dropped = 0;
            for (int n = 1; n <= kBoards; ++n) {
                sent += rig.board(n).module().framesSent(46774);
                dropped += rig.board(n).module().droppedFrames();
            }
            std::printf("%llu %llu\n", (unsigned long long)sent, (unsigned long long)dropped);
        } else {
            std::printf("?\n");
        }
        std::fflush(stdout);
    }
    rig.stop();
    return 0;
}

uint64_t decodedFrames()
{
    uint64_t n = 0;
    for (int b = 0; b < kBoards; ++b)
        n += imuStatusTable.generation(b);
    return n;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--boards") {
        QCoreApplication app(argc, argv);
        return runBoards();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? atoi(argv[1]) : 600;
    printWarnings();
    registerLinkMetaTypes();
    latencySetting = 0;

    BenchProcess boards;
    const QStringList ports = startChild(boards, {"--boards"}).split(QLatin1Char(' '));
    if (ports.size() != kBoards)
        return 1;

    offerPorts(ports);
    MainWindow w;
    w.show();
    w.showPage(9);
    auto *page = qobject_cast<MultiCalib *>(w.page(9));
    for (int n = 2; n <= kBoards; ++n) {
        auto *c = page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_serial%1").arg(n));
        c->setCurrentIndex(portItem(c, ports.at(n - 1)));
    }
    auto *portCombo = w.findChild<QComboBox *>(QStringLiteral("comboBox_serial"));
    portCombo->setCurrentIndex(portItem(portCombo, ports.at(0)));
    auto *baud = w.findChild<QComboBox *>(QStringLiteral("comboBox_baud"));
    baud->setCurrentIndex(baud->count() - 1); // "Custom"
    baud->setEditText(QString::number(SimBoard::kLineRate));
    w.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click();
    QElapsedTimer wait;
    wait.start();
    auto allUp = [] {
        for (int b = 0; b < kBoards; ++b)
            if (portConnectedFlag[size_t(b)].load() != 1)
                return false;
        return true;
    };
    while (!allUp() && wait.elapsed() < 20000)
        delayMs(50);
    if (!allUp()) {
        std::fprintf(stderr, "not every board link opened\n");
        return 1;
    }
    // The totals show a quantity, so that a refresh paints them too.
    page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_total"))->setCurrentIndex(1);
    page->findChild<QTabWidget *>(QStringLiteral("tabWidget_bottom"))->setCurrentIndex(1);
    delayMs(500);

    TickGaps gaps;
    gaps.clock.start();
    QObject::connect(page->statusTimer(), &QTimer::timeout, [&gaps] { gaps.tick(); });

    std::printf("bench_station: %d boards, %d s per case, main link and board links at %u baud\n", kBoards, seconds,
                SimBoard::kLineRate);
    std::printf("%8s %5s %10s %10s %6s %7s %7s %10s %8s %9s %8s %8s\n", "fps/brd", "gui", "sent", "decoded", "lost",
                "prog%", "gui%", "refresh", "rss0 MB", "rss1m MB", "rssEnd", "gap ms");
    struct Case {
        double fps;
        bool slowGui;
    };
    const Case cases[] = {{SimBoard::kLineFramesPerSecond, false},
                          {4 * SimBoard::kLineFramesPerSecond, false},
                          {4 * SimBoard::kLineFramesPerSecond, true}};
    bool failed = false;
    for (const Case &c : cases) {
        SlowCalls slow;
        if (c.slowGui)
            app.installEventFilter(&slow);
        const QStringList before = QString::fromLocal8Bit(boards.ask("sent", 10000)).split(QLatin1Char(' '));
        const uint64_t decoded0 = decodedFrames();
        const double rss0 = rssMiB();
        const double cpu0 = processCpuSeconds();
        const double gui0 = threadCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        boards.ask("stream " + QByteArray::number(c.fps), 10000);
        gaps.restart();
        // Memory after the first minute (the middle of a shorter case) is the
        // baseline the end is held against.
        const int firstPartMs = std::min(60000, seconds * 500);
        delayMs(firstPartMs);
        const double rss1 = rssMiB();
        delayMs(seconds * 1000 - firstPartMs);
        const qint64 longestGap = gaps.longest;
        boards.ask("stop", 10000);
        const double wall = double(clock.nsecsElapsed()) / 1e9;
        const double cpu = processCpuSeconds() - cpu0;
        const double gui = threadCpuSeconds() - gui0;
        const double rssEnd = rssMiB();
        if (c.slowGui)
            app.removeEventFilter(&slow);
        delayMs(1500); // what is still on its way
        const QStringList after = QString::fromLocal8Bit(boards.ask("sent", 10000)).split(QLatin1Char(' '));
        const uint64_t sent = after.value(0).toULongLong() - before.value(0).toULongLong();
        const uint64_t decoded = decodedFrames() - decoded0;

        // One table refresh: sixteen board tables and the totals.
        QElapsedTimer refresh;
        refresh.start();
        constexpr int kRefreshes = 20;
        for (int k = 0; k < kRefreshes; ++k) {
            for (int b = 0; b < kBoards; ++b)
                page->calib_multi_table(b);
            page->calib_multi_table_total(1);
        }
        const double refreshMs = double(refresh.nsecsElapsed()) / 1e6 / kRefreshes;
        const long long lost = (long long)sent - (long long)decoded;
        std::printf("%8.0f %5s %10llu %10llu %6lld %6.1f%% %6.1f%% %8.2fms %8.1f %9.1f %8.1f %8lld\n", c.fps,
                    c.slowGui ? "slow" : "-", (unsigned long long)sent, (unsigned long long)decoded, lost,
                    100.0 * cpu / wall, 100.0 * gui / wall, refreshMs, rss0, rss1, rssEnd, (long long)longestGap);
        if (lost != 0) {
            std::printf("  FAIL: %lld frames lost\n", lost);
            failed = true;
        }
        if (rssEnd - rss1 > kMemoryGrowthMiB) {
            std::printf("  FAIL: memory grew by %.1f MB after the first part\n", rssEnd - rss1);
            failed = true;
        }
        if (longestGap > kLongestGapMs || gaps.last < 0) {
            std::printf("  FAIL: the GUI thread missed its one-second refresh (longest gap %lld ms)\n",
                        (long long)longestGap);
            failed = true;
        }
        std::fflush(stdout);
    }
    boards.finish(10000);
    return failed ? 1 : 0;
}
