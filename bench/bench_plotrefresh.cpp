// GUI thread cost of the AHRS page alone, free of the stream's timing: the
// page is fed samples 1 ms apart on its own clock (the plots refresh once more
// than 20 ms have passed, so every 20th or 21st sample as the sums of 1 ms
// round, as at 1000 frames per second) and each refresh is
// painted before the next sample. Printed: CPU milliseconds per refresh of the
// three plots and the share of one core that makes at 50 refreshes per second.
// Checked (exit 1 when wrong): one refresh per 20 to 21 ms of samples, and every
// point the plots show carries the value fed at its time.
#include "AHRS_Dlg.h"
#include "LinkState.h"
#include "ScrollingPlot.h"

#include <QApplication>
#include <qcustomplot.h>

#include <algorithm>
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

    // The values fed at time w, per plot (acceleration, angular rate,
    // attitude) and graph.
    using Signal = float (*)(float);
    const Signal shown[3][3] = {
        {[](float w) { return 0.01f * std::sin(w); }, [](float w) { return 0.02f * std::cos(w); },
         [](float) { return 0.998f; }},
        {[](float w) { return 3 * std::sin(2 * w); }, [](float w) { return -4 * std::cos(w); },
         [](float) { return 0.5f; }},
        {[](float w) { return 20 * std::sin(w); }, [](float w) { return 10 * std::cos(w); },
         [](float w) { return std::fmod(40 * w, 360.f); }}};
    auto feed = [&](int samples) {
        for (int i = 0; i < samples; ++i) {
            t += 0.001;
            const float w = float(t);
            page.displayAHRSValue(shown[0][0](w), shown[0][1](w), shown[0][2](w), shown[1][0](w), shown[1][1](w),
                                  shown[1][2](w), shown[2][0](w), shown[2][1](w), shown[2][2](w), 36.5f);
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

    bool ok = true;
    // "More than 20 ms" on sums of 1 ms steps: 20 or 21 steps between refreshes.
    const double fewest = std::floor(1000.0 * seconds / 21) - 1, most = 1000.0 * seconds / 20 + 1;
    if (refreshes < fewest || refreshes > most) {
        std::printf("WRONG: %.0f refreshes, expected %.0f to %.0f\n", refreshes, fewest, most);
        ok = false;
    }
    const char *plots[3] = {"ahrs_plot1", "ahrs_plot2", "ahrs_plot3"};
    for (int p = 0; p < 3; ++p) {
        auto *plot = page.findChild<QCustomPlot *>(QLatin1String(plots[p]));
        if (!plot || plot->graphCount() < 3) {
            std::printf("WRONG: plot %s missing\n", plots[p]);
            ok = false;
            continue;
        }
        for (int g = 0; g < 3; ++g) {
            const QSharedPointer<QCPGraphDataContainer> data = plot->graph(g)->data();
            int wrong = 0;
            for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
                const double want = double(shown[p][g](float(it->key)));
                if (std::fabs(it->value - want) > 1e-5 * std::max(1.0, std::fabs(want)))
                    ++wrong;
            }
            // The plots keep their 5 s window, one point per 10 ms.
            if (data->size() < 450 || wrong > 0) {
                std::printf("WRONG: %s graph %d: %d points, %d with another value than fed\n", plots[p], g,
                            data->size(), wrong);
                ok = false;
            }
        }
    }
    std::printf("%s\n", ok ? "refreshes and plotted values checked: right" : "RESULTS WRONG");
    return ok ? 0 : 1;
}
