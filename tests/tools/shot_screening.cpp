// Screenshots of the screening page during a run of the simulated module's
// sixteen modules (module 7 with an IMU fault code and no restart):
//   shot_screening <out dir>
// writes screening_running.png (tick 10) and screening_done.png (after the
// verdict). The page's timeline runs ten times faster than real time on a
// clock of this tool. Run it under a display (xvfb-run) with a CJK font.
#include "AppSettings.h"
#include "IMU_Screening_Dlg.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "ShotRig.h"
#include "SimModule.h"

#include <QSettings>
#include <QTextEdit>

using ShotRig::runUntil;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QDir out;
    if (!ShotRig::outDir(argc, argv, &out))
        return 2;
    QTemporaryDir work; // register and log of this run only
    if (!ShotRig::enter(work))
        return 1;
    registerLinkMetaTypes();
    latencySetting = 0;
    SimModule sim{115200};
    if (!sim.start())
        return 1;
    QByteArray bad = SimModule::defaultScreeningRecord(6);
    bad[38] = 3;
    sim.setScreeningRecord(6, bad);
    sim.setScreeningIgnoresRestart(6, true);
    sim.setScreeningRate(50);
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{sim.portName()});
    appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);
    appSettings()->setValue(QStringLiteral("imu_screening/stream_mode"), QStringLiteral("1"));
    appSettings()->setValue(QStringLiteral("imu_screening/sys_clk"), QStringLiteral("168000000"));
    appSettings()->setValue(QStringLiteral("imu_screening/bias2_limit"), QStringLiteral("0.01"));

    MainWindow w;
    ShotRig::showAndConnect(w, sim.portName());
    runUntil(app, [] { return portConnectedFlag[0].load() == 1; }, 5000);

    auto *page = qobject_cast<IMU_Screening_Dlg *>(w.page(10));
    QElapsedTimer fast;
    fast.start();
    page->setClock([&fast] { return double(fast.elapsed()) / 100.0; });
    page->setTickPeriodMs(100);
    page->findChild<QTextEdit *>(QStringLiteral("textEdit_tetest_sw_version_compare_16"))->setPlainText("20240101");
    page->findChild<QTextEdit *>(QStringLiteral("textEdit_tetest_hw_version_compare_16"))->setPlainText("3");
    page->findChild<QTextEdit *>(QStringLiteral("textEdit_tetest_board_version_compare_16"))->setPlainText("B001");
    w.showPage(10);

    bool ok = true;
    runUntil(app, [page] { return page->run().tickCount() >= 10; }, 20000);
    ok = page->run().tickCount() >= 10 && ok;
    ok = w.grab().save(out.filePath(QStringLiteral("screening_running.png"))) && ok;
    runUntil(app, [page] { return page->run().ended(); }, 20000);
    ok = page->run().ended() && ok;
    ok = w.grab().save(out.filePath(QStringLiteral("screening_done.png"))) && ok;
    sim.stopStream();
    return ok ? 0 : 1;
}
