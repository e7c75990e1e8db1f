// Screenshot of the station page's "温箱自动" tab during a simulated normal
// chamber run: sixteen simulated boards (board 1 on the main link), the serial
// chamber and the DC supply on libmodbus servers, the run's clock twenty times
// faster than real time:
//   shot_chamber <out.png> [WIDTHxHEIGHT]
// Run it under a display (xvfb-run) with a CJK font installed.
#include "AppSettings.h"
#include "BoxAnswerer.h"
#include "DcPowerClock.h"
#include "ScaledDcPowerClock.h"
#include "ShotRig.h"
#include "SimModbusChamber.h"
#include "SimModbusDcSupply.h"
#include "StationSettings.h"
#include "WorkerThread_hothouse.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: %s out.png [WIDTHxHEIGHT]\n", argv[0]);
        return 2;
    }
    Q_INIT_RESOURCE(resources);
    DcPowerClock::setDefaultFactory([] { return std::make_unique<ScaledDcPowerClock>(); });
    WorkerThread_hothouse::setPollIntervalMs(500);
    StationRig rig(16, 1, 115200);
    if (!ShotRig::startBoards(rig))
        return 1;
    for (int n = 1; n <= 16; ++n)
        rig.board(n).followStepCodes([](int) { return 129; });
    SimModbusChamber chamber(SimModbusChamber::Kind::Serial, 20.0);
    SimModbusDcSupply supply;
    if (!chamber.startRtu() || !supply.startRtu())
        return 1;
    QStringList ports = rig.portNames();
    ports << chamber.portName() << supply.portName();
    ShotRig::offerPorts(ports);
    appSettings()->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 0);
    appSettings()->setValue(QLatin1String(StationSettingsKeys::DcMaxVoltage), 24);
    appSettings()->setValue(QLatin1String(StationSettingsKeys::DcMaxCurrent), 5);

    MainWindow w;
    MultiCalib *page = ShotRig::showStation(w);
    ChamberRunTimings timings;
    timings.tickMs = 50;
    timings.powerOffDelayMs = 60 * 50;
    page->setChamberRunTimings(timings);
    ShotRig::pickPort(page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_hot_house")), chamber.portName());
    ShotRig::pickPort(page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_DC_power")), supply.portName());
    ShotRig::connectBoards(w, page, rig);
    rig.streamAll({46774}, 10.0);
    ShotRig::run(app, 3000);

    auto *top = page->findChild<QTabWidget *>(QStringLiteral("tabWidget_top"));
    top->setCurrentIndex(top->indexOf(page->findChild<QWidget *>(QStringLiteral("tab_wenxiang_auto"))));
    ShotRig::resizeTo(w, argc, argv, 2);
    {
        BoxAnswerer yes(QMessageBox::Yes);
        page->findChild<QPushButton *>(QStringLiteral("pushButton_hothouse_cmd_auto_include_dc_control"))->click();
    }
    // Some minutes into the run: the ramp to the start temperature.
    ShotRig::run(app, 8000);
    const bool ok = w.grab().save(QString::fromLocal8Bit(argv[1]));
    rig.stop();
    DcPowerClock::setDefaultFactory(nullptr);
    return ok && page->chamberRunActive() ? 0 : 1;
}
