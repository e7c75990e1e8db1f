// Lowers the latency timer of an FTDI USB-serial adapter when a link opens its
// port, so that replies of a module reach the receiver without the adapter's
// default 16 ms hold-back. On Linux the timer is the sysfs attribute
// <sysfs>/bus/usb-serial/devices/<tty>/latency_timer of the ftdi_sio driver;
// the value found before the first change is kept in the settings file under
// "OldLatencyTimer/<tty>". Nothing is restored when the program ends.
#pragma once
#include <QObject>
#include <QString>
#include <cstdint>

class QSettings;

class PortLatency : public QObject
{
    Q_OBJECT
public:
    // portName as the link knows it ("/dev/ttyUSB0", "ttyUSB0" or a symlink to it);
    // latency is the value to set; sysfsRoot and backupStore exist for tests
    // (defaults: "/sys" and appSettings()).
    explicit PortLatency(const QString &portName, uint8_t latency, const QString &sysfsRoot = QStringLiteral("/sys"),
                         QSettings *backupStore = nullptr);

    // A link's tweak, made from its worker's thread as the port opens: a
    // PortLatency, child of owner, applied once; its messages go to the debug
    // log and its backup to the settings file through a settings object of
    // that thread (the GUI thread owns appSettings()). Latency 0 leaves the
    // port alone: null.
    static PortLatency *applyForLink(const QString &portName, uint8_t latency, QObject *owner);

    // Runs the tweak once; later calls do nothing once it has succeeded.
    void applyLatency();
    bool applied() const { return m_applied; }

    // The device folder of the port (holding latency_timer), writable; empty when
    // there is none.
    QString openDeviceKey();
    // Copies the value valueName of the device folder to the backup key backupName.
    bool backupValue(const QString &key, const QString &valueName, const QString &backupName, bool checkAlready);

signals:
    void debugMessage(QString message);
    void errorMessage(QString message);

private:
    QString m_portName;
    uint8_t m_latency;
    QString m_sysfsRoot;
    QSettings *m_backupStore;
    bool m_applied = false;
};
