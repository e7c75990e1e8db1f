// Screenshot of the main window connected to the simulated module:
//   shot_mainwindow <out.png> [page index]
// Run it under a display (xvfb-run) with a CJK font installed.
#include "AppSettings.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "SimModule.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

// Returns 2 without an output path, 1 when the simulated module does not start or the picture is
// not saved, and 0 otherwise.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: %s out.png [page]\n", argv[0]);
        return 2;
    }
    registerLinkMetaTypes();
    latencySetting = 0;
    SimModule sim{115200};
    if (!sim.start())
        return 1;
    // Set before the window connects, so that a new link asking for the identity already gets
    // these values.
    SimIdentity id;
    id.softwareVersion = 20261231;
    id.model = 835;
    sim.setIdentity(id);
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{sim.portName()});
    appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);

    MainWindow w;
    w.setWindowTitle(QStringLiteral("泰沃IMU测试上位机"));
    w.show();
    // Without a page argument the window stays on the page it opens with; atoi turns text that is
    // not a number into page 0.
    if (argc > 2)
        w.showPage(atoi(argv[2]));
    auto *ports = w.findChild<QComboBox *>(QStringLiteral("comboBox_serial"));
    // Takes the last item as the module's port, which relies on the extra ports being listed last.
    ports->setCurrentIndex(ports->count() - 1);
    w.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click();

    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500)
        app.processEvents(QEventLoop::AllEvents, 50);
    const bool ok = w.grab().save(QString::fromLocal8Bit(argv[1]));
    return ok ? 0 : 1;
}
