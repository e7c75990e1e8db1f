// The main window of a benchmark, offscreen, on the ports of simulated modules
// or boards that a child process runs.
#pragma once
#include "AppSettings.h"

#include <QEventLoop>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <cstdio>

// The line a simulated module is spoken to on, and its item in the window's
// baud list.
constexpr uint32_t kModuleBaud = 921600;
constexpr int kModuleBaudItem = 2; // "921600"

// Runs the event loop for ms without spinning: the GUI thread only works when
// the links and timers give it something to do.
inline void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The program's warnings and errors on stderr, its debug and info lines not.
inline void printWarnings()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
}

// Settings from scratch, with the given ports offered beside the machine's own
// and, when baudItem is not -1, that item of the baud list chosen.
inline void offerPorts(const QStringList &ports, int baudItem = -1)
{
    appSettings()->clear();
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), ports);
    if (baudItem >= 0)
        appSettings()->setValue(QStringLiteral("serial_port/baudrate"), baudItem);
}
