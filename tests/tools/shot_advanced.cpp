// Screenshot of the station page's "带转台温箱-自动" tab during a simulated
// calibration-and-retest run: a type-3 station with sixteen simulated boards
// (board 1 on the main link), the network chamber on a libmodbus server and
// the QZ turntable simulator. The run's soaks pass on a clock that jumps while
// the run soaks; the rotation runs on the turntable's real clock:
//   shot_advanced <out.png> [WIDTHxHEIGHT]
// Run it under a display (xvfb-run) with a CJK font installed.
#include "AppSettings.h"
#include "BoxAnswerer.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "MultiCalib.h"
#include "SimModbusChamber.h"
#include "SimTurntableQZ.h"
#include "StationRig.h"
#include "StationSettings.h"
#include "StationState.h"
#include "WorkerThread_hothouse.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>

namespace {
void pump(QApplication &app, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        app.processEvents(QEventLoop::AllEvents, 50);
}

int itemOf(QComboBox *c, const QString &port)
{
    for (int i = 0; i < c->count(); ++i)
        if (c->itemText(i).startsWith(port + QLatin1Char(' ')))
            return i;
    return -1;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: %s out.png [WIDTHxHEIGHT]\n", argv[0]);
        return 2;
    }
    Q_INIT_RESOURCE(resources);
    registerLinkMetaTypes();
    latencySetting = 0;
    WorkerThread_hothouse::setPollIntervalMs(500);
    StationRig rig(16, 1, 115200);
    if (!rig.start())
        return 1;
    SimTurntableQZ turntable;
    SimModbusChamber chamber(SimModbusChamber::Kind::Network, 60.0);
    const QString address = QStringLiteral("127.0.0.1");
    if (!turntable.start() || !chamber.startTcp(address, 3000))
        return 1;
    QStringList ports = rig.portNames();
    ports << turntable.portName();
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), ports);
    appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);
    appSettings()->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 3);
    appSettings()->setValue(QLatin1String(StationSettingsKeys::HothouseLanAddress), address);

    MainWindow w;
    w.setWindowTitle(QStringLiteral("泰沃IMU测试上位机"));
    w.show();
    w.showPage(9);
    auto *page = qobject_cast<MultiCalib *>(w.page(9));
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
    for (int n = 2; n <= 16; ++n) {
        auto *c = page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_serial%1").arg(n));
        c->setCurrentIndex(itemOf(c, rig.portName(n)));
    }
    auto *tt = page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_turn_table"));
    tt->setCurrentIndex(itemOf(tt, turntable.portName()));
    auto *mainPorts = w.findChild<QComboBox *>(QStringLiteral("comboBox_serial"));
    mainPorts->setCurrentIndex(itemOf(mainPorts, rig.portName(1)));
    w.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click();
    page->on_clicked_pushButton_connect_calib_hot_house_ctrl();
    rig.streamAll({46774}, 10.0);
    recordingActive = 1;
    pump(app, 3000);

    auto *top = page->findChild<QTabWidget *>(QStringLiteral("tabWidget_top"));
    top->setCurrentIndex(top->indexOf(page->findChild<QWidget *>(QStringLiteral("tab_2"))));
    if (argc > 2) {
        const QStringList size = QString::fromLatin1(argv[2]).split(QLatin1Char('x'));
        w.resize(size.value(0).toInt(), size.value(1).toInt());
    }
    {
        BoxAnswerer yes(QMessageBox::Yes);
        page->findChild<QPushButton *>(QStringLiteral("pushButton_advanced_calib_retest"))->click();
    }
    // The first level soaked twice, its rotation under way (the inner ring turning).
    QElapsedTimer waited;
    waited.start();
    while (page->advancedRunBusy() && page->advancedRun()->phase() != AdvancedRun::Rotating && waited.elapsed() < 60000)
        pump(app, 100);
    pump(app, 26000);
    const bool ok = w.grab().save(QString::fromLocal8Bit(argv[1]));
    recordingActive = 0;
    rig.stop();
    turntable.stop();
    return ok && page->advancedRunBusy() ? 0 : 1;
}
