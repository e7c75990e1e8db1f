// Screenshot of the station page's "配置" page in administrator mode, with
// sixteen simulated boards streaming as in shot_station:
//   shot_station_config <out.png> [WIDTHxHEIGHT]
// Run it under a display (xvfb-run) with a CJK font installed. A throw-away
// administrator password is set for the shot and removed again.
#include "AdminPassword.h"
#include "AppSettings.h"
#include "BoxAnswerer.h"
#include "InputAnswerer.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "MultiCalib.h"
#include "Settings.h"
#include "StationRig.h"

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
    registerLinkMetaTypes();
    latencySetting = 0;
    StationRig rig(16, 1, 115200);
    if (!rig.start())
        return 1;
    for (int n = 1; n <= 16; ++n)
        for (int i = 0; i < 16; ++i)
            rig.board(n).setCalibFlagH(i, 774);
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), rig.portNames());
    appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);
    const QString password = QStringLiteral("314159");
    if (!AdminPassword::store(password))
        return 1;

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
    pump(app, 2000);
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
    if (argc > 2) {
        const QStringList size = QString::fromLatin1(argv[2]).split(QLatin1Char('x'));
        w.resize(size.value(0).toInt(), size.value(1).toInt());
    }
    pump(app, 2000);
    const bool ok = w.grab().save(QString::fromLocal8Bit(argv[1]));
    rig.stop();
    return ok ? 0 : 1;
}
