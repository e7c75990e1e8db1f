// Screenshots of the two factory test pages during a test, with data from the
// simulated module:
//   shot_factory <out dir>
// writes factory_835.png, factory_835_plots.png and factory_k500.png. The
// registers and result logs go to a temporary working folder. Run it under a
// display (xvfb-run) with a CJK font installed.
#include "AppSettings.h"
#include "FactorySound.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "SimBytes.h"
#include "ShotRig.h"
#include "SimModule.h"

#include <QCheckBox>
#include <QSettings>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <cmath>

using ShotRig::run;

namespace {
// Builds one record for time t in seconds: fixed numbers plus sine waves, so successive calls give
// moving curves. The last byte written is 149, so kFactory835Size has to be at least 150.
QByteArray record835(double t)
{
    QByteArray p(SimModule::kFactory835Size, '\0');
    put32(p, 0, 211021);
    put32(p, 4, 3);
    put32(p, 8, 835);
    put32(p, 12, 2021);
    put32(p, 16, 1108);
    put32(p, 20, 42);
    // Each group has seven 16-bit values from offset 29, six waves and one level: group 1 with k 2
    // lands at 29 + 2 * 9 = 47. The second table, from 89, has six per group and ends at byte 136,
    // just before the number at 137.
    for (int g = 0; g < 4; ++g) {
        // The waves go below zero, so they pass through int16_t first; converting a negative
        // double straight to an unsigned type is undefined.
        for (int k = 0; k < 6; ++k)
            put16(p, 29 + 2 * (g * 7 + k), uint16_t(int16_t(300 * std::sin(t * (1 + 0.3 * k) + g) + (k == 2 ? 1000 : 0))));
        put16(p, 29 + 2 * (g * 7 + 6), uint16_t(int16_t(3650 + 20 * g)));
        for (int k = 0; k < 6; ++k) {
            // The bases are 40 for k 0 to 2, then 400, 500 and 600. The lowest result is 40 - 10 =
            // 30, so these need no signed step.
            const double base = k < 3 ? 40 : 400 + 100 * (k - 3);
            put16(p, 89 + 2 * (g * 6 + k), uint16_t(base + 15 * g + 10 * std::sin(t * (2 + k) + g)));
        }
    }
    p[86] = 32;
    p[87] = 51;
    put32(p, 137, 168000000);
    p[145] = 1;
    p[149] = 7;
    return p;
}

QByteArray recordK500(double t)
{
    QByteArray p(SimModule::kFactoryK500Size, '\0');
    put32(p, 0, 1001);
    put32(p, 4, 2);
    put16(p, 8, 7391);
    put32(p, 10, 500);
    put32(p, 14, 2107);
    put32(p, 18, 18);
    // The second set of six floats repeats the layout of the first 28 bytes further on (27 and 55,
    // 39 and 67), as do the single floats at 51 and 79.
    for (int i = 0; i < 3; ++i) {
        putF(p, 27 + 4 * i, float((i == 2 ? 1.0 : 0.0) + 0.002 * std::sin(t * (3 + i))));
        putF(p, 39 + 4 * i, float(0.05 * std::cos(t * (2 + i))));
        putF(p, 55 + 4 * i, float((i == 2 ? 1.0 : 0.0) + 0.002 * std::cos(t * (3 + i))));
        putF(p, 67 + 4 * i, float(0.05 * std::sin(t * (2 + i))));
    }
    putF(p, 51, 38.2f);
    putF(p, 79, 38.6f);
    const double acc[3] = {0.004, 0.005, 0.012};
    const double gyro[3] = {0.12, 0.15, 0.1};
    for (int q = 0; q < 3; ++q) {
        // The two imu values of a quantity lie side by side, and the gyro rows follow the three
        // acc rows: q 2 with imu 1 goes to 85 + 4 * 5 = 105 and 85 + 4 * 11 = 129, ending right
        // before offset 133.
        for (int imu = 0; imu < 2; ++imu) {
            putF(p, 85 + 4 * (2 * q + imu), float(acc[q] * (1 + 0.15 * std::sin(t * 1.7 + q + imu))));
            putF(p, 85 + 4 * (2 * (q + 3) + imu), float(gyro[q] * (1 + 0.2 * std::cos(t * 1.3 + q + imu))));
        }
    }
    put32(p, 133, 168000000);
    putF(p, 137, 3.31f);
    p[141] = 1;
    p[142] = 1;
    return p;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QDir out;
    // Has to come before the change of working folder, because a relative argument is made
    // absolute against the current one.
    if (!ShotRig::outDir(argc, argv, &out))
        return 2;
    QTemporaryDir work;
    if (!ShotRig::enter(work))
        return 1;
    setFactorySoundSink([](const QString &) {});
    registerLinkMetaTypes();
    latencySetting = 0;
    SimModule sim{115200};
    if (!sim.start())
        return 1;
    sim.setStreamRate(200);
    sim.setGyroCalibResult(0.0123f, -0.0311f, 0.0087f);
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{sim.portName()});
    appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);

    MainWindow w;
    ShotRig::showAndConnect(w, sim.portName());
    run(app, 1500);

    QElapsedTimer clock;
    clock.start();
    // Fires only while run() processes events. It is declared after sim and clock, which its slot
    // uses by reference, so it is destroyed before them.
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        const double t = double(clock.elapsed()) / 1000.0;
        sim.setFactory835Record(record835(t));
        sim.setFactoryK500Record(recordK500(t));
    });
    feeder.start(10);

    // In each step below the save stands left of &&, so a failed shot does not keep the later ones
    // from being written.
    bool ok = true;
    QWidget *p835 = w.page(12);
    w.showPage(12);
    p835->findChild<QTextEdit *>(QStringLiteral("textEdit_835e_test_user_name"))->setPlainText(QStringLiteral("王工"));
    run(app, 2000 + 4300); // waiting, then the test's first seconds
    ok = w.grab().save(out.filePath(QStringLiteral("factory_835.png"))) && ok;
    p835->findChild<QTabWidget *>(QStringLiteral("tabWidget_2"))->setCurrentIndex(1);
    run(app, 500);
    ok = w.grab().save(out.filePath(QStringLiteral("factory_835_plots.png"))) && ok;

    QWidget *pK500 = w.page(11);
    w.showPage(11);
    pK500->findChild<QTextEdit *>(QStringLiteral("textEdit_ahrs_k500_user_name"))->setPlainText(QStringLiteral("王工"));
    // The same number that recordK500 puts at offset 0; change both together.
    pK500->findChild<QTextEdit *>(QStringLiteral("textEdit_k500_software_ver"))->setPlainText(QStringLiteral("1001"));
    pK500->findChild<QCheckBox *>(QStringLiteral("checkBox_calib_gyro"))->setChecked(true);
    run(app, 2500 + 11500); // past the calibration and its read-back
    ok = w.grab().save(out.filePath(QStringLiteral("factory_k500.png"))) && ok;
    sim.stopStream();
    return ok ? 0 : 1;
}
