// The main window of a benchmark, offscreen, on the ports of simulated modules
// or boards that a child process runs.
#pragma once
#include "AppSettings.h"
#include "BenchProcess.h"
#include "MainWindow.h"
#include "WindowRig.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// The line a simulated module is spoken to on, and its item in the window's
// baud list.
constexpr uint32_t kModuleBaud = 921600;
constexpr int kModuleBaudItem = 2; // "921600"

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

// Starts the child with args; the first line it prints (the ports it opened),
// or an empty text when it did not start.
inline QString startChild(BenchProcess &child, std::initializer_list<const char *> args)
{
    QByteArray line;
    if (!child.start(args) || !child.readLine(line, 20000))
        return QString();
    return QString::fromLocal8Bit(line);
}

// Shows the window and connects its main link to port; true once it is up.
inline bool showConnected(MainWindow &window, const QString &port)
{
    window.show();
    return connectWindowTo(window, port);
}

// The value after name on the command line, or nullptr.
inline const char *optionValue(int argc, char **argv, const char *name)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return nullptr;
}

inline bool hasOption(int argc, char **argv, const char *name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

// "--seconds N", at least 3; fallback when it is not given.
inline int secondsOption(int argc, char **argv, int fallback)
{
    const char *value = optionValue(argc, argv, "--seconds");
    return value ? std::max(3, std::atoi(value)) : fallback;
}
