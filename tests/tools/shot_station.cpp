// Screenshot of the calibration station page with sixteen simulated boards
// streaming (board 1 on the main link, 2 to 16 on board links):
//   shot_station <out.png> [bottom page index] [top page index] [WIDTHxHEIGHT]
// Run it under a display (xvfb-run) with a CJK font installed. Board 3 shows
// two calibration flags (yellow), board 3's IMU 6 is shielded (grey) and the
// I2C loss counter of its IMU 2 jumps (red).
#include "ShotRig.h"
#include "TableView.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: %s out.png [bottom page] [top page]\n", argv[0]);
        return 2;
    }
    StationRig rig(16, 1, 115200);
    if (!ShotRig::startBoards(rig))
        return 1;
    for (int i = 0; i < 16; ++i)
        rig.board(3).setCalibFlagH(i, i < 12 ? 774 : 129);
    for (int n = 1; n <= 16; ++n)
        if (n != 3)
            for (int i = 0; i < 16; ++i)
                rig.board(n).setCalibFlagH(i, 774);
    ShotRig::offerPorts(rig.portNames());

    MainWindow w;
    MultiCalib *page = ShotRig::showStation(w);
    ShotRig::connectBoards(w, page, rig);
    rig.streamAll({46774}, 10.0);
    page->shieldGrid()->setCellChecked(2, 5, true);
    ShotRig::run(app, 2500);
    page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_total"))->setCurrentIndex(1);

    auto *bottom = page->findChild<QTabWidget *>(QStringLiteral("tabWidget_bottom"));
    bottom->setCurrentIndex(argc > 2 ? atoi(argv[2]) : 3);
    if (argc > 3)
        page->findChild<QTabWidget *>(QStringLiteral("tabWidget_top"))->setCurrentIndex(atoi(argv[3]));
    ShotRig::resizeTo(w, argc, argv, 4);
    ShotRig::run(app, 2000);
    // A jump of the loss counter is red until the next refresh.
    rig.board(3).setCounter(1, 7);
    ShotRig::run(app, 1100);
    const bool ok = w.grab().save(QString::fromLocal8Bit(argv[1]));
    rig.stop();
    return ok ? 0 : 1;
}
