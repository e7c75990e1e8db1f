// Screenshots of the live pages with data from the simulated module:
//   shot_livepages <out dir>
// writes livepage_ahrs.png, livepage_instrument.png and livepage_ins.png.
// Run it under a display (xvfb-run) with a CJK font installed.
#include "AppSettings.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "SimModule.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <array>
#include <cstring>

#include <cmath>

namespace {
// Keeps the window, the link and the timers of this thread alive for at least ms milliseconds; a
// plain sleep would stop them all.
void run(QApplication &app, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        app.processEvents(QEventLoop::AllEvents, 20);
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: %s <out dir>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    registerLinkMetaTypes();
    latencySetting = 0;
    SimModule sim{115200};
    if (!sim.start())
        return 1;
    sim.setStreamRate(200);
    // A slow roll and pitch swing and a turning heading, so the instruments show something.
    sim.setAhrsGenerator([](uint64_t n) {
        // The 200 here and the 5 ms per sample below both follow from setStreamRate(200), so the
        // three change together. Sample 400 gives t = 2 s, timeMs 2000 and yaw 20 + 16 = 36.
        const double t = double(n) / 200.0;
        SimAhrsSample s;
        s.timeMs = uint32_t(n * 5);
        s.roll = float(25.0 * std::sin(t * 0.9));
        s.pitch = float(12.0 * std::cos(t * 0.7));
        s.yaw = float(std::fmod(20.0 + t * 8.0, 360.0));
        s.acc[0] = float(0.3 * std::sin(t * 2.0));
        s.acc[1] = float(-0.2 * std::cos(t * 1.5));
        s.acc[2] = float(0.98 + 0.05 * std::sin(t * 3.0));
        s.gyro[0] = float(40.0 * std::sin(t * 1.1));
        s.gyro[1] = float(-25.0 * std::cos(t * 0.8));
        s.gyro[2] = float(10.0 * std::sin(t * 0.5));
        s.temp = float(36.0 + 0.2 * std::sin(t * 0.2));
        return s;
    });
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{sim.portName()});
    appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);

    MainWindow w;
    w.setWindowTitle(QStringLiteral("泰沃IMU测试上位机"));
    w.show();
    auto *ports = w.findChild<QComboBox *>(QStringLiteral("comboBox_serial"));
    // The space after the path keeps a port from matching a longer one that begins the same, as
    // /dev/pts/1 would match /dev/pts/12.
    for (int i = 0; i < ports->count(); ++i)
        if (ports->itemText(i).startsWith(sim.portName() + QLatin1Char(' ')))
            ports->setCurrentIndex(i);
    w.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click();
    run(app, 1500);
    // One button of the window serves all three shots: each time the page is shown first and the
    // button clicked after it.
    auto *start = w.findChild<QPushButton *>(QStringLiteral("pushButton_test"));

    bool ok = true;
    w.showPage(0);
    start->click();
    run(app, 6000);
    ok = w.grab().save(out.filePath(QStringLiteral("livepage_ahrs.png"))) && ok;
    w.showPage(1);
    start->click();
    run(app, 1500);
    ok = w.grab().save(out.filePath(QStringLiteral("livepage_instrument.png"))) && ok;
    // The INS record changes with time: IMU values, attitude, pk and odometer fields.
    QTimer insTicker;
    uint32_t tick = 0;
    // Makes the record of the next tick and hands it to the module. A tick stands for 0.02 s, the
    // same as the 20 ms of insTicker, so the simulated motion keeps pace with the clock.
    auto nextIns = [&sim, &tick] {
        const double t = double(++tick) * 0.02;
        // Bytes not written below stay zero. The helpers copy to an offset without a range check,
        // so an offset plus 4 must not exceed 312; memcpy is used because offsets such as 113 and
        // 209 are not aligned for a float.
        std::array<char, 312> base{};
        auto putF = [&base](int off, double v) {
            // Narrowed before the copy, since the field takes the four bytes of a float and not
            // half of a double.
            const float f = float(v);
            std::memcpy(base.data() + off, &f, 4);
        };
        auto putU = [&base](int off, uint32_t v) { std::memcpy(base.data() + off, &v, 4); };
        // This counter and the one at 297 advance with the same tick: after 50 ticks, where t is 1
        // s, they hold 1000000 and 1000.
        putU(0, tick * 20000u);
        const double gyro[3] = {30 * std::sin(t), -20 * std::cos(0.7 * t), 8 * std::sin(0.4 * t)};
        const double acc[3] = {0.2 * std::sin(1.3 * t), -0.15 * std::cos(t), 0.98 + 0.03 * std::sin(2 * t)};
        // The third angle is wrapped to -180 up to but not including 180: t = 0 gives 40 - 180 =
        // -140, and t = 10 gives 100 - 180 = -80.
        const double att[3] = {15 * std::sin(0.5 * t), 8 * std::cos(0.6 * t), std::fmod(40 + 6 * t, 360.0) - 180};
        for (int i = 0; i < 3; ++i) {
            putF(8 + 4 * i, gyro[i]);
            putF(20 + 4 * i, acc[i]);
            putF(209 + 4 * i, att[i]);
            // A second attitude, kept 0.3 away from the one at 209 so that the two can be told
            // apart on the page.
            putF(113 + 4 * i, att[i] + 0.3);
        }
        putF(32, 41.5 + 0.1 * std::sin(t));
        for (int i = 0; i < 9; ++i)
            putF(125 + 4 * i, 1e-3 * (i + 1) * (1.0 + 0.1 * std::sin(t)));
        for (int i = 0; i < 4; ++i)
            putU(281 + 4 * i, 10u * tick + uint32_t(i));
        putU(297, tick * 20u);
        const int16_t vel = int16_t(1200 + 50 * std::sin(t));
        std::memcpy(base.data() + 301, &vel, 2);
        std::memcpy(base.data() + 303, &vel, 2);
        base[305] = 3;
        // Starts from the module's default sample for this tick and replaces only the heading,
        // which follows att[2] with a swing of 2 around it.
        SimInsSample s = SimModule::defaultIns(tick);
        s.drtkHeading = float(std::fmod(40 + 6 * t, 360.0) - 180 + 2 * std::sin(2 * t));
        // The explicit size keeps the zero bytes inside the record, and QByteArray copies the
        // data, so the local array may go out of scope.
        sim.setIns(s, QByteArray(base.data(), int(base.size())));
    };
    nextIns(); // the first frame already carries sane values
    QObject::connect(&insTicker, &QTimer::timeout, nextIns);
    insTicker.start(20);
    w.showPage(8);
    start->click();
    run(app, 6000);
    ok = w.grab().save(out.filePath(QStringLiteral("livepage_ins.png"))) && ok;
    sim.stopStream();
    return ok ? 0 : 1;
}
