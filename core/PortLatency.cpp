/*
 * Finds the sysfs folder of one serial port, saves its present latency value and then writes the
 * new one. applyLatency() runs openDeviceKey(), backupValue() and the write in that order, so a
 * failure in one of the first two leaves the timer untouched. An empty folder path or a false
 * result ends the run, and the reason goes out through debugMessage or errorMessage. applied()
 * tells afterwards whether the write went through.
 */
#include "PortLatency.h"

#include "AppSettings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const char kFtdiDriver[] = "ftdi_sio";

// "/dev/ttyUSB0", "ttyUSB0" and symlinks such as /dev/serial/by-id/... all name
// the sysfs entry "ttyUSB0".
QString ttyNameOf(const QString &portName)
{
    // A name that does not exist as a path, such as a bare "ttyUSB0" or an unplugged device, keeps
    // its own text, because canonicalFilePath() would be empty for it.
    const QFileInfo info(portName);
    const QString resolved = info.exists() ? info.canonicalFilePath() : portName;
    return QFileInfo(resolved).fileName();
}

// Value names are CamelCase; sysfs spells them LatencyTimer -> latency_timer.
QString sysfsAttributeName(const QString &valueName)
{
    QString name;
    for (int i = 0; i < valueName.size(); ++i) {
        const QChar c = valueName.at(i);
        if (c.isUpper() && i > 0)
            name += QLatin1Char('_');
        name += c.toLower();
    }
    return name;
}

bool isFtdiPort(const QString &entryPath)
{
    const QFileInfo timer(entryPath + QStringLiteral("/latency_timer"));
    if (!timer.exists() || timer.isDir())
        return false;
    // Some trees carry no driver link; the attribute alone is then taken as proof.
    const QFileInfo driver(entryPath + QStringLiteral("/driver"));
    if (!driver.isSymLink())
        return true;
    return QFileInfo(driver.symLinkTarget()).fileName() == QLatin1String(kFtdiDriver);
}

// A vanished device fails in read() rather than in open().
bool readAttribute(const QString &path, QByteArray *content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool canWrite(const QString &path)
{
    if (!QFileInfo(path).isWritable())
        return false;
    // Append, so that the probe cannot truncate a plain file.
    QFile probe(path);
    return probe.open(QIODevice::WriteOnly | QIODevice::Append);
}

} // namespace

PortLatency::PortLatency(const QString &portName, uint8_t latency, const QString &sysfsRoot, QSettings *backupStore)
    : m_portName(portName), m_latency(latency), m_sysfsRoot(sysfsRoot), m_backupStore(backupStore)
{
}

PortLatency *PortLatency::applyForLink(const QString &portName, uint8_t latency, QObject *owner)
{
    if (latency == 0)
        return nullptr;
    // The settings object and the tweak both become children of owner, so they live as long as it
    // does and the caller deletes neither. Owner must belong to the calling thread, since Qt does
    // not allow a parent from another thread.
    auto *store = new QSettings(appSettingsFilePath(), QSettings::IniFormat, owner);
    store->setIniCodec("UTF-8");
    auto *tweak = new PortLatency(portName, latency, QStringLiteral("/sys"), store);
    tweak->setParent(owner);
    // Connected before applyLatency() runs, because its messages are emitted during that call and
    // would otherwise be lost.
    connect(tweak, &PortLatency::debugMessage, tweak, [](const QString &m) { qDebug().noquote() << m; });
    connect(tweak, &PortLatency::errorMessage, tweak, [](const QString &m) { qWarning().noquote() << m; });
    tweak->applyLatency();
    return tweak;
}

void PortLatency::applyLatency()
{
    // Only a successful write sets m_applied. After a failure, or when the timer already had the
    // wanted value, it stays false and a later call goes through all the steps again.
    if (m_applied)
        return;
    const QString key = openDeviceKey();
    if (key.isEmpty())
        return;
    if (!backupValue(key, QStringLiteral("LatencyTimer"), QStringLiteral("OldLatencyTimer"), true))
        return;

    // number() widens the uint8_t to int, so latency 1 is written as the text "1" and a line end,
    // not as a byte of value 1.
    const QByteArray text = QByteArray::number(m_latency) + '\n';
    // Unbuffered, so that a refusal of the driver shows up in write() itself.
    QFile file(key + QStringLiteral("/latency_timer"));
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    ok = ok && file.write(text) == text.size();
    // Closing can fail too, so the error state is read only after it.
    file.close();
    ok = ok && file.error() == QFileDevice::NoError;
    if (!ok)
        emit errorMessage(QStringLiteral("Failed to write key LatencyTimer. Missing privileges?"));
    m_applied = ok;
}

QString PortLatency::openDeviceKey()
{
    const QString usbSerial = m_sysfsRoot + QStringLiteral("/bus/usb-serial");
    if (!QFileInfo(usbSerial + QStringLiteral("/drivers/") + QLatin1String(kFtdiDriver)).isDir()) {
        emit debugMessage(
            QStringLiteral("FTDI drivers don't seem to be installed. Not attempting any FTDI latency tricks."));
        return QString();
    }

    const QString devicesPath = usbSerial + QStringLiteral("/devices");
    const QFileInfo devicesInfo(devicesPath);
    // entryList() cannot tell an unreadable folder from an empty one.
    if (!devicesInfo.isDir() || !devicesInfo.isReadable()) {
        emit errorMessage(QStringLiteral("Unexpected error while enumerating FTDI devices."));
        return QString();
    }

    const QString tty = ttyNameOf(m_portName);
    const QDir devices(devicesPath);
    const QStringList entries = devices.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry != tty)
            continue;
        const QString entryPath = devices.filePath(entry);
        if (!isFtdiPort(entryPath))
            continue;
        if (!canWrite(entryPath + QStringLiteral("/latency_timer"))) {
            emit errorMessage(QStringLiteral(
                "Port is an FTDI device, but we don't have administrator access to change the latency setting."));
            continue;
        }
        return entryPath;
    }

    emit debugMessage(
        QStringLiteral("Port %1 doesn't seem to be an FTDI device. No latency tricks will be attempted.").arg(m_portName));
    return QString();
}

bool PortLatency::backupValue(const QString &key, const QString &valueName, const QString &backupName,
                              bool checkAlready)
{
    QByteArray content;
    if (!readAttribute(key + QLatin1Char('/') + sysfsAttributeName(valueName), &content)) {
        emit errorMessage(QStringLiteral("Failed to read the %1 value for FTDI device %2").arg(valueName, m_portName));
        return false;
    }
    content = content.trimmed();

    // toUInt() alone would accept "+5" and surrounding blanks inside the text.
    bool ok = !content.isEmpty();
    for (const char c : content)
        ok = ok && c >= '0' && c <= '9';
    // Text that is empty, holds a non-digit or exceeds the range of uint ends with ok false: "16"
    // and a line end give 16, while "-1" and "4294967296" are refused.
    const uint value = ok ? content.toUInt(&ok, 10) : 0;
    if (!ok) {
        // Type 1 stands for a text value; the number keeps the usual form of this log line.
        emit errorMessage(QStringLiteral("%1 of %2 has unexpected type %3").arg(valueName, m_portName).arg(1));
        return false;
    }

    // False here means that nothing is left to do. applyLatency() then skips the write, and a
    // backup made earlier is not overwritten with the lowered value.
    if (checkAlready && value == m_latency) {
        emit debugMessage(
            QStringLiteral("LatencyTimer for %1 has already been turned down to %2").arg(m_portName).arg(value));
        return false;
    }

    // For "/dev/ttyUSB0" the entry is "OldLatencyTimer/ttyUSB0". The slashes of the full path
    // would open further groups in the settings file, and a symlink to the port shares its entry.
    QSettings *store = m_backupStore ? m_backupStore : appSettings();
    store->setValue(backupName + QLatin1Char('/') + ttyNameOf(m_portName), value);
    // setValue() changes only the copy in memory; sync() writes the file, so that status() can
    // show a failed write before the timer is touched.
    store->sync();
    if (store->status() != QSettings::NoError) {
        emit errorMessage(QStringLiteral("Failed to write key %1. Missing privileges?").arg(backupName));
        return false;
    }
    return true;
}
