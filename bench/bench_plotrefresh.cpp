// GUI thread cost of the AHRS page alone, free of the stream's timing: the
// page is fed samples 1 ms apart on its own clock (so every 20th sample
// refreshes the three plots, as at 1000 frames per second) and each refresh is
// painted before the next sample. Printed: CPU milliseconds per refresh of the
// three plots and the share of one core that makes at 50 refreshes per second.
#include "AHRS_Dlg.h"
#include "LinkState.h"
#include "ScrollingPlot.h"

#include <QApplication>
#include <qcustomplot.h>

#include <cmath>
#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    portConnectedFlag[0].store(1);
    currentPageIndex.store(0);
    AHRS_Dlg page;
    page.resize(1131, 711);
    page.show();
    double t = 0;
    page.plotState().clock().setSource([&t] { return t; });
    int replots = 0;
    for (QCustomPlot *plot : page.findChildren<QCustomPlot *>())
        QObject::connect(plot, &QCustomPlot::afterReplot, [&replots] { ++replots; });

    auto feed = [&](int samples) {
        for (int i = 0; i < samples; ++i) {
            t += 0.001;
            const float w = float(t);
            page.displayAHRSValue(0.01f * std::sin(w), 0.02f * std::cos(w), 0.998f, 3 * std::sin(2 * w),
                                  -4 * std::cos(w), 0.5f, 20 * std::sin(w), 10 * std::cos(w), std::fmod(40 * w, 360.f),
                                  36.5f);
            if (i % 20 == 19)
                app.processEvents(); // the queued replots and their paint
        }
    };
    feed(6000); // fill the 5 s window first
    replots = 0;
    const double cpu0 = cpuSeconds();
    feed(seconds * 1000);
    const double cpu = cpuSeconds() - cpu0;
    const double refreshes = replots / 3.0;
    std::printf("AHRS page, %d s of samples at 1 kHz on the page clock, offscreen\n", seconds);
    std::printf("refreshes %.0f  CPU %.3f s  %.3f ms per refresh  %.1f%% of a core at 50 refreshes/s\n", refreshes,
                cpu, 1000.0 * cpu / refreshes, 100.0 * 50.0 * cpu / refreshes);
    return 0;
}
