// The main window as a station operator starts it: a fresh settings file that
// lists the simulated ports and the fixed rate of item 5 (115200), no stored
// shield states, the station page current, and boards 2 to 16 chosen on it.
#pragma once
#include "AppSettings.h"
#include "MainWindow.h"
#include "MultiCalib.h"
#include "StationRig.h"
#include "SimTurntableQZ.h"
#include "StationState.h"
#include "WindowRig.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStringList>

#include <functional>
#include <memory>

// Builds and shows the window; the station page, or null. `settings`, when
// given, adds the installation's own settings first (turntable type, addresses).
inline MultiCalib *openStationWindow(std::unique_ptr<MainWindow> &window, const QStringList &extraPorts,
                                     const std::function<void(QSettings *)> &settings = nullptr)
{
    appSettings()->clear();
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), extraPorts);
    appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);
    if (settings)
        settings(appSettings());
    appSettings()->sync();
    QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/Config/selectStateConfig.ini"));
    window.reset(new MainWindow);
    window->show();
    window->showPage(9);
    return qobject_cast<MultiCalib *>(window->page(9));
}

// Chooses each board's port of the rig (boards 2 to 16) in its selector.
inline bool chooseBoardPorts(MultiCalib *page, StationRig &rig)
{
    for (int n = 2; n <= 16; ++n) {
        auto *combo = page->findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_serial%1").arg(n));
        if (!combo || portItem(combo, rig.portName(n)) <= 0)
            return false;
        combo->setCurrentIndex(portItem(combo, rig.portName(n)));
    }
    return true;
}

// All sixteen board links and the turntable's link are up.
inline bool boardsAndTurntableUp()
{
    for (int b = 0; b < 16; ++b)
        if (portConnectedFlag[size_t(b)].load() != 1)
            return false;
    return turnTableConnectedFlag.load() == 1;
}

// The QZ turntable simulator as the station window tests run it: a status
// every millisecond, its motion 200 times as fast as real time.
inline bool startFastQz(std::unique_ptr<SimTurntableQZ> &turntable)
{
    turntable.reset(new SimTurntableQZ);
    turntable->setStreamIntervalMs(1);
    turntable->setTimeScale(200);
    return turntable->start();
}
