// Screenshot of the station page's "温箱自动" tab during a simulated normal
// chamber run: sixteen simulated boards (board 1 on the main link), the serial
// chamber and the DC supply on libmodbus servers, the run's clock twenty times
// faster than real time:
//   shot_chamber <out.png> [WIDTHxHEIGHT]
// Run it under a display (xvfb-run) with a CJK font installed.
#include "AppSettings.h"
#include "BoxAnswerer.h"
#include "DcPowerClock.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "MultiCalib.h"
#include "ScaledDcPowerClock.h"
#include "SimModbusChamber.h"
#include "SimModbusDcSupply.h"
#include "StationRig.h"
#include "StationSettings.h"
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
    DcPowerClock::setDefaultFactory([] { return std::make_unique<ScaledDcPowerClock>(); });
    WorkerThread_hothouse::setPollIntervalMs(500);
    StationRig rig(16, 1, 115200);
    if (!rig.start())
        return 1;
    for (int n = 1; n <= 16; ++n)
        rig.board(n).followStepCodes([](int) { return 129; });
    SimModbusChamber chamber(SimModbusChamber::Kind::Serial, 20.0);
    SimModbusDcSupply supply;
    if (!chamber.startRtu() || !supply.startRtu())
        return 1;
    QStringList ports = rig.portNames();
    ports << chamber.portName() << supply.portName();
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), ports);
    appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);
    appSettings()->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 0);
    appSettings()->setValue(QLatin1String(StationSettingsKeys::DcMaxVoltage), 24);
    appSettings()->setValue(QLatin1String(StationSettingsKeys::DcMaxCurrent), 5);

    MainWindow w;
    w.setWindowTitle(QStringLiteral("泰沃IMU测试上位机"));
    w.show();
    w.showPage(9);
    auto *page = qobject_cast<MultiCalib *>(w.page(9));
    ChamberRunTimings timings;
    timings.tickMs = 50;
    timings.powerOffDelayMs = 60 * 50;
    page->setChamberRunTimings(timings);
    for (int n = 2; n <= 16; ++n) {
        auto *c = page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_serial%1").arg(n));
        c->setCurrentIndex(itemOf(c, rig.portName(n)));
    }
    auto *hothouse = page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_hot_house"));
    hothouse->setCurrentIndex(itemOf(hothouse, chamber.portName()));
    auto *dc = page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_DC_power"));
    dc->setCurrentIndex(itemOf(dc, supply.portName()));
    auto *mainPorts = w.findChild<QComboBox *>(QStringLiteral("comboBox_serial"));
    mainPorts->setCurrentIndex(itemOf(mainPorts, rig.portName(1)));
    w.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click();
    rig.streamAll({46774}, 10.0);
    pump(app, 3000);

    auto *top = page->findChild<QTabWidget *>(QStringLiteral("tabWidget_top"));
    top->setCurrentIndex(top->indexOf(page->findChild<QWidget *>(QStringLiteral("tab_wenxiang_auto"))));
    if (argc > 2) {
        const QStringList size = QString::fromLatin1(argv[2]).split(QLatin1Char('x'));
        w.resize(size.value(0).toInt(), size.value(1).toInt());
    }
    {
        BoxAnswerer yes(QMessageBox::Yes);
        page->findChild<QPushButton *>(QStringLiteral("pushButton_hothouse_cmd_auto_include_dc_control"))->click();
    }
    // Some minutes into the run: the ramp to the start temperature.
    pump(app, 8000);
    const bool ok = w.grab().save(QString::fromLocal8Bit(argv[1]));
    rig.stop();
    DcPowerClock::setDefaultFactory(nullptr);
    return ok && page->chamberRunActive() ? 0 : 1;
}
