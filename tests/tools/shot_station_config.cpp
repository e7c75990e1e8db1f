// Screenshot of the station page's "配置" page in administrator mode, with
// sixteen simulated boards streaming as in shot_station:
//   shot_station_config <out.png> [WIDTHxHEIGHT]
// Run it under a display (xvfb-run) with a CJK font installed. A throw-away
// administrator password is set for the shot and removed again.
#include "AdminPassword.h"
#include "AppSettings.h"
#include "BoxAnswerer.h"
#include "InputAnswerer.h"
#include "Settings.h"
#include "ShotRig.h"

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
    StationRig rig(16, 1, 115200);
    if (!ShotRig::startBoards(rig))
        return 1;
    for (int n = 1; n <= 16; ++n)
        for (int i = 0; i < 16; ++i)
            rig.board(n).setCalibFlagH(i, 774);
    ShotRig::offerPorts(rig.portNames());
    const QString password = QStringLiteral("314159");
    if (!AdminPassword::store(password))
        return 1;

    MainWindow w;
    MultiCalib *page = ShotRig::showStation(w);
    ShotRig::connectBoards(w, page, rig);
    rig.streamAll({46774}, 10.0);
    ShotRig::run(app, 2000);
    {
        InputAnswerer typed(password);
        BoxAnswerer ok(QMessageBox::Ok);
        page->findChild<QPushButton *>(QStringLiteral("pushButton_show_setting_page"))->click();
    }
    appSettings()->remove(QLatin1String(AdminPassword::SettingsKey));
    appSettings()->sync();
    if (!page->isAdminMode())
        return 1;
    page->settingsDialog()->hide();
    auto *top = page->findChild<QTabWidget *>(QStringLiteral("tabWidget_top"));
    top->setCurrentWidget(page->findChild<QWidget *>(QStringLiteral("tab_17")));
    page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_total"))->setCurrentIndex(1);
    page->findChild<QTabWidget *>(QStringLiteral("tabWidget_bottom"))->setCurrentIndex(0);
    ShotRig::resizeTo(w, argc, argv, 2);
    ShotRig::run(app, 2000);
    const bool ok = w.grab().save(QString::fromLocal8Bit(argv[1]));
    rig.stop();
    return ok ? 0 : 1;
}
