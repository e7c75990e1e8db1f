// The real main window on a simulated line, driven to the upgrade page the way
// an operator does it: connect, choose the image, tick the options, start, and
// wait for the link to report the end (after which the window disconnects).
#pragma once
#include "AppSettings.h"
#include "FirmwareUploader.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "UpgradeRig.h"
#include "WindowRig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

#include <memory>

namespace UpgradeRig {

template <typename T>
T *widget(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no widget %s", name);
    return c;
}

struct Window {
    std::unique_ptr<MainWindow> window;
    FirmwareUploader *page = nullptr;

    bool open(const QString &port, const QString &baudText = QStringLiteral("115200"))
    {
        appSettings()->clear();
        appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{port});
        portConnectedFlag[0] = 0;
        window.reset(new MainWindow);
        window->show();
        auto *baud = widget<QComboBox>(window.get(), "comboBox_baud");
        baud->setCurrentIndex(baud->findText(baudText));
        if (!connectWindowTo(*window, port))
            return false;
        page = window->findChild<FirmwareUploader *>();
        QTest::qWait(300); // the identity requests of the new link
        return page != nullptr;
    }
    void setImage(const QString &path) { widget<QLineEdit>(page, "lineEdit_filePath")->setText(path); }
    QCheckBox *box(const char *name) { return widget<QCheckBox>(page, name); }
    QComboBox *combo(const char *name) { return widget<QComboBox>(page, name); }
    void start() { widget<QPushButton>(page, "pushButton_uploader_auto_start")->click(); }
    void cancel() { widget<QPushButton>(page, "pushButton_uploader_cancel")->click(); }
    bool running() const { return !widget<QPushButton>(page, "pushButton_uploader_auto_start")->isEnabled(); }
    // The link reports the end and the window closes the link.
    bool waitEnded(int timeoutMs = 60000)
    {
        return waitFor(
            [this] {
                return widget<QPushButton>(page, "pushButton_uploader_auto_start")->isEnabled()
                    && portConnectedFlag[0].load() == 0;
            },
            timeoutMs);
    }
    QStringList log() const
    {
        return widget<QTextEdit>(page, "textEdit_upload_status")->toPlainText().split(QLatin1Char('\n'));
    }
    int progress() const { return widget<QProgressBar>(page, "upgradeProgressBar")->value(); }
};

} // namespace UpgradeRig
