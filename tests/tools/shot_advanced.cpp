// Screenshot of the station page's "带转台温箱-自动" tab during a simulated
// calibration-and-retest run: a type-3 station with sixteen simulated boards
// (board 1 on the main link), the network chamber on a libmodbus server and
// the QZ turntable simulator. The run's soaks pass on a clock that jumps while
// the run soaks; the rotation runs on the turntable's real clock:
//   shot_advanced <out.png> [WIDTHxHEIGHT]
// Run it under a display (xvfb-run) with a CJK font installed.
#include "AppSettings.h"
#include "BoxAnswerer.h"
#include "ShotRig.h"
#include "SimModbusChamber.h"
#include "SimTurntableQZ.h"
#include "StationSettings.h"
#include "StationState.h"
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
    WorkerThread_hothouse::setPollIntervalMs(500);
    StationRig rig(16, 1, 115200);
    if (!ShotRig::startBoards(rig))
        return 1;
    SimTurntableQZ turntable;
    SimModbusChamber chamber(SimModbusChamber::Kind::Network, 60.0);
    const QString address = QStringLiteral("127.0.0.1");
    if (!turntable.start() || !chamber.startTcp(address, 3000))
        return 1;
    QStringList ports = rig.portNames();
    ports << turntable.portName();
    ShotRig::offerPorts(ports);
    appSettings()->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 3);
    appSettings()->setValue(QLatin1String(StationSettingsKeys::HothouseLanAddress), address);

    MainWindow w;
    MultiCalib *page = ShotRig::showStation(w);
    QElapsedTimer real;
    real.start();
    int64_t skipped = 0;
    AdvancedRunTimings timings;
    timings.tickMs = 50;
    timings.clockMs = [&] {
        const AdvancedRun *run = page->advancedRun();
        if (run && (run->phase() == AdvancedRun::SoakSetPoint || run->phase() == AdvancedRun::SoakLevel))
            skipped += 100000;
        return real.elapsed() + skipped;
    };
    page->setAdvancedRunTimings(timings);
    ShotRig::pickPort(page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_turn_table")), turntable.portName());
    ShotRig::connectBoards(w, page, rig);
    page->on_clicked_pushButton_connect_calib_hot_house_ctrl();
    rig.streamAll({46774}, 10.0);
    recordingActive = 1;
    ShotRig::run(app, 3000);

    auto *top = page->findChild<QTabWidget *>(QStringLiteral("tabWidget_top"));
    top->setCurrentIndex(top->indexOf(page->findChild<QWidget *>(QStringLiteral("tab_2"))));
    ShotRig::resizeTo(w, argc, argv, 2);
    {
        BoxAnswerer yes(QMessageBox::Yes);
        page->findChild<QPushButton *>(QStringLiteral("pushButton_advanced_calib_retest"))->click();
    }
    // The first level soaked twice, its rotation under way (the inner ring turning).
    QElapsedTimer waited;
    waited.start();
    while (page->advancedRunBusy() && page->advancedRun()->phase() != AdvancedRun::Rotating && waited.elapsed() < 60000)
        ShotRig::run(app, 100);
    ShotRig::run(app, 26000);
    const bool ok = w.grab().save(QString::fromLocal8Bit(argv[1]));
    recordingActive = 0;
    rig.stop();
    turntable.stop();
    return ok && page->advancedRunBusy() ? 0 : 1;
}
