// Screenshot of the calibration station page with sixteen simulated boards
// streaming (board 1 on the main link, 2 to 16 on board links):
//   shot_station <out.png> [bottom page index] [top page index] [WIDTHxHEIGHT]
// Run it under a display (xvfb-run) with a CJK font installed. Board 3 shows
// two calibration flags (yellow), board 3's IMU 6 is shielded (grey) and the
// I2C loss counter of its IMU 2 jumps (red).
#include "AppSettings.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "MultiCalib.h"
#include "StationRig.h"
#include "TableView.h"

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
        fprintf(stderr, "usage: %s out.png [bottom page] [top page]\n", argv[0]);
        return 2;
    }
    registerLinkMetaTypes();
    latencySetting = 0;
    StationRig rig(16, 1, 115200);
    if (!rig.start())
        return 1;
    for (int i = 0; i < 16; ++i)
        rig.board(3).setCalibFlagH(i, i < 12 ? 774 : 129);
    for (int n = 1; n <= 16; ++n)
        if (n != 3)
            for (int i = 0; i < 16; ++i)
                rig.board(n).setCalibFlagH(i, 774);
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), rig.portNames());
    appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);

    MainWindow w;
    w.setWindowTitle(QStringLiteral("泰沃IMU测试上位机"));
    w.show();
    w.showPage(9);
    auto *page = qobject_cast<MultiCalib *>(w.page(9));
    for (int n = 2; n <= 16; ++n) {
        auto *c = page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_serial%1").arg(n));
        c->setCurrentIndex(itemOf(c, rig.portName(n)));
    }
    auto *ports = w.findChild<QComboBox *>(QStringLiteral("comboBox_serial"));
    ports->setCurrentIndex(itemOf(ports, rig.portName(1)));
    w.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click();
    rig.streamAll({46774}, 10.0);
    page->shieldGrid()->setCellChecked(2, 5, true);
    pump(app, 2500);
    page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_total"))->setCurrentIndex(1);

    auto *bottom = page->findChild<QTabWidget *>(QStringLiteral("tabWidget_bottom"));
    bottom->setCurrentIndex(argc > 2 ? atoi(argv[2]) : 3);
    if (argc > 3)
        page->findChild<QTabWidget *>(QStringLiteral("tabWidget_top"))->setCurrentIndex(atoi(argv[3]));
    if (argc > 4) {
        const QStringList size = QString::fromLatin1(argv[4]).split(QLatin1Char('x'));
        w.resize(size.value(0).toInt(), size.value(1).toInt());
    }
    pump(app, 2000);
    // A jump of the loss counter is red until the next refresh.
    rig.board(3).setCounter(1, 7);
    pump(app, 1100);
    const bool ok = w.grab().save(QString::fromLocal8Bit(argv[1]));
    rig.stop();
    return ok ? 0 : 1;
}
