// What the screenshot tools of the production pages share: the output folder
// from the command line, a working folder of the run's own, the event loop
// run for a while, and the main window connected to the simulated module; for
// the station page's shots, its sixteen simulated boards on their links.
#pragma once
#include "AppSettings.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "MultiCalib.h"
#include "StationRig.h"
#include "WindowRig.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace ShotRig {

// The output folder named by the first argument; false, with the usage, when
// there is none.
inline bool outDir(int argc, char *argv[], QDir *out)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s <out dir>\n", argv[0]);
        return false;
    }
    *out = QDir(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1])));
    return true;
}

// Registers and logs of this run go to work, made the working folder.
inline bool enter(const QTemporaryDir &work)
{
    return work.isValid() && QDir::setCurrent(work.path());
}

inline void runUntil(QApplication &app, const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        app.processEvents(QEventLoop::AllEvents, 20);
}

inline void run(QApplication &app, int ms)
{
    runUntil(app, [] { return false; }, ms);
}

// The window under its title, its port chosen and connect pressed.
inline void showAndConnect(MainWindow &w, const QString &port)
{
    w.setWindowTitle(QStringLiteral("泰沃IMU测试上位机"));
    w.show();
    auto *ports = w.findChild<QComboBox *>(QStringLiteral("comboBox_serial"));
    for (int i = 0; i < ports->count(); ++i)
        if (ports->itemText(i).startsWith(port + QLatin1Char(' ')))
            ports->setCurrentIndex(i);
    w.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click();
}

inline void pickPort(QComboBox *c, const QString &port)
{
    c->setCurrentIndex(portItem(c, port));
}

// The window resized to argument index ("WIDTHxHEIGHT") when it is given.
inline void resizeTo(QWidget &w, int argc, char *argv[], int index)
{
    if (argc <= index)
        return;
    const QStringList size = QString::fromLatin1(argv[index]).split(QLatin1Char('x'));
    w.resize(size.value(0).toInt(), size.value(1).toInt());
}

// The station's boards started, their frames not slowed by a latency change.
inline bool startBoards(StationRig &rig)
{
    registerLinkMetaTypes();
    latencySetting = 0;
    return rig.start();
}

// The ports the window offers (boards' and instruments'), at the boards' rate.
inline void offerPorts(const QStringList &ports)
{
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), ports);
    appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);
}

// The window under its title, on the station page.
inline MultiCalib *showStation(MainWindow &w)
{
    w.setWindowTitle(QStringLiteral("泰沃IMU测试上位机"));
    w.show();
    w.showPage(9);
    return qobject_cast<MultiCalib *>(w.page(9));
}

// Boards 2 to 16 on the page's board links, board 1 on the main link, connected.
inline void connectBoards(MainWindow &w, MultiCalib *page, StationRig &rig)
{
    for (int n = 2; n <= 16; ++n)
        pickPort(page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_serial%1").arg(n)), rig.portName(n));
    pickPort(w.findChild<QComboBox *>(QStringLiteral("comboBox_serial")), rig.portName(1));
    w.findChild<QPushButton *>(QStringLiteral("pushButton_connect"))->click();
}

} // namespace ShotRig
