// Screenshots of the parameter pages in the main window, connected to the
// simulated module, after reading its parameters:
//   shot_parampages <folder>   (writes userparam.png, innerparam.png, additional.png)
// Run it under a display (xvfb-run) with a CJK font installed.
#include "AppSettings.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "SimModule.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>

namespace {

// Runs the event loop for at least ms milliseconds, so that replies of the module arrive and the
// pages repaint before a grab.
void settle(QApplication &app, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        app.processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: %s folder\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    registerLinkMetaTypes();
    latencySetting = 0;
    SimModule sim{115200};
    if (!sim.start())
        return 1;
    // Written before the window is created, so that the simulated port is there to be chosen from
    // its selector.
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{sim.portName()});
    appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);

    MainWindow w;
    w.setWindowTitle(QStringLiteral("泰沃IMU测试上位机"));
    w.show();
    auto *ports = w.findChild<QComboBox *>(QStringLiteral("comboBox_serial"));
    ports->setCurrentIndex(ports->count() - 1);
    w.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click();
    // Gives the link time to come up before the first read is requested.
    settle(app, 800);

    bool ok = true;
    w.showPage(2);
    w.findChild<QPushButton *>(QStringLiteral("pushButton_user_param_read"))->click();
    // The click only starts the read; the values come in while events are processed, so a grab
    // without this wait could show the page half filled.
    settle(app, 2500);
    ok = w.grab().save(out.filePath(QStringLiteral("userparam.png"))) && ok;

    w.showPage(6);
    w.findChild<QPushButton *>(QStringLiteral("get_normal_param"))->click();
    settle(app, 2500);
    ok = w.grab().save(out.filePath(QStringLiteral("innerparam.png"))) && ok;

    // No read is requested for this page, so a short wait for it to be drawn is enough.
    w.showPage(13);
    settle(app, 300);
    ok = w.grab().save(out.filePath(QStringLiteral("additional.png"))) && ok;
    return ok ? 0 : 1;
}
