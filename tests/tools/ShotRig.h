// What the screenshot tools of the production pages share: the output folder
// from the command line, a working folder of the run's own, the event loop
// run for a while, and the main window connected to the simulated module.
#pragma once
#include "MainWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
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

} // namespace ShotRig
