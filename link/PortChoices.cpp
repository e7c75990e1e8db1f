/*
 * Turns enumerated and stored ports into selector texts and takes the port name back out of a
 * chosen text, with the first blank marking the end of the name.
 */
#include "PortChoices.h"

#include "AppSettings.h"

#include <QDebug>
#include <QSerialPortInfo>
#include <QSettings>

namespace PortChoices {

QStringList extraPortPaths()
{
    QStringList paths;
    const QStringList stored = appSettings()->value(QStringLiteral("serial_port/extra_ports")).toStringList();
    for (const QString &p : stored) {
        const QString path = p.trimmed();
        // Repeats are found after trimming, so "/dev/pts/3" stored with and without a trailing
        // blank gives one entry, at the first one's place.
        if (!path.isEmpty() && !paths.contains(path))
            paths << path;
    }
    return paths;
}

QStringList choiceTexts()
{
    QStringList texts;
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        qDebug() << info.portName();
        if (info.portName().isEmpty())
            continue;
        const QString friendly = info.description();
        const int paren = friendly.indexOf(QLatin1Char('('));
        texts << info.portName() + QStringLiteral(" # ") + (paren < 0 ? friendly : friendly.left(paren));
    }
    for (const QString &path : extraPortPaths())
        texts << path + QStringLiteral(" # 虚拟串口");
    return texts;
}

QString portNameOf(const QString &choiceText)
{
    // "COM3 # USB Serial" gives "COM3"; a text without a blank is taken whole as the name.
    const int blank = choiceText.indexOf(QLatin1Char(' '));
    return blank < 0 ? choiceText : choiceText.left(blank);
}

} // namespace PortChoices
