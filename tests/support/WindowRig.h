// The main window as an operator connects it: the port chosen in the port
// selector, then the connect button.
#pragma once
#include "LinkState.h"
#include "MainWindow.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>

// The selector's item of a port path (listed as "<path> # …"), or -1.
inline int portItem(QComboBox *ports, const QString &path)
{
    for (int i = 0; i < ports->count(); ++i)
        if (ports->itemText(i).startsWith(path + QLatin1Char(' ')))
            return i;
    return -1;
}

// Chooses the port and presses connect; true once the link is up.
inline bool connectWindowTo(MainWindow &w, const QString &path, int timeoutMs = 5000)
{
    auto *ports = w.findChild<QComboBox *>(QStringLiteral("comboBox_serial"));
    const int item = ports ? portItem(ports, path) : -1;
    if (item < 0)
        return false;
    ports->setCurrentIndex(item);
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("pushButton_connect")), Qt::LeftButton);
    QElapsedTimer clock;
    clock.start();
    while (portConnectedFlag[0].load() != 1 && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    return portConnectedFlag[0].load() == 1;
}
