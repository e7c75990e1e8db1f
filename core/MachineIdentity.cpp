#include "MachineIdentity.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

// Enough for the first processor block of /proc/cpuinfo on any machine; the DMI
// attributes are a few dozen bytes.
constexpr qint64 kCpuInfoCap = 64 * 1024;
constexpr qint64 kAttributeCap = 4 * 1024;

QMutex g_rootMutex;
QString g_root = QStringLiteral("/");

QString pathUnderRoot(const QString &relative)
{
    QMutexLocker lock(&g_rootMutex);
    return QDir(g_root).filePath(relative);
}

// Reads at most cap bytes of a proc/sysfs file. Opened non-blocking and accepted
// only as a regular file, so that a FIFO or device in its place cannot stall
// start-up; any failure gives an empty array.
QByteArray readSmallFile(const QString &path, qint64 cap)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return {};
    QByteArray content;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // proc files report a size of 0, so read until end of file or the cap.
        char buffer[4096];
        while (content.size() < cap) {
            const ssize_t want = static_cast<ssize_t>(qMin<qint64>(sizeof buffer, cap - content.size()));
            const ssize_t got = ::read(fd, buffer, static_cast<size_t>(want));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                content.clear();
                break;
            }
            if (got == 0)
                break;
            content.append(buffer, static_cast<int>(got));
        }
    }
    ::close(fd);
    return content;
}

QString readAttribute(const QString &relative, const QString &property)
{
    return cleanQueryOutput(QString::fromLocal8Bit(readSmallFile(pathUnderRoot(relative), kAttributeCap)), property);
}

} // namespace

void setIdentityRoot(const QString &root)
{
    QMutexLocker lock(&g_rootMutex);
    g_root = root.isEmpty() ? QStringLiteral("/") : root;
}

QString identityRoot()
{
    QMutexLocker lock(&g_rootMutex);
    return g_root;
}

QString cleanQueryOutput(const QString &output, const QString &property)
{
    QString text = output;
    if (!property.isEmpty())
        text.remove(property, Qt::CaseInsensitive);
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text.simplified();
}

QString runIdentityQuery(const QString &program, const QStringList &args, const QString &property, int timeoutMs)
{
    QDeadlineTimer deadline(qMax(timeoutMs, 0));
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    // Nothing is fed or read besides stdout: a closed stdin keeps a program that
    // waits for input from sitting out the time-out, and a full stderr pipe
    // cannot block it.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(qMax(int(deadline.remainingTime()), 1)))
        return {};
    if (!process.waitForFinished(qMax(int(deadline.remainingTime()), 1))) {
        process.kill();
        process.waitForFinished(500);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return {};
    return cleanQueryOutput(QString::fromLocal8Bit(process.readAllStandardOutput()), property);
}

QString getCpuName()
{
    const QByteArray info = readSmallFile(pathUnderRoot(QStringLiteral("proc/cpuinfo")), kCpuInfoCap);
    for (const QByteArray &line : info.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != "model name")
            continue;
        return cleanQueryOutput(QString::fromLocal8Bit(line.mid(colon + 1)), QStringLiteral("name"));
    }
    return {};
}

QString getCpuProcessorId()
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return {};
    const QString id = QStringLiteral("%1").arg(edx, 8, 16, QLatin1Char('0')).toUpper()
                       + QStringLiteral("%1").arg(eax, 8, 16, QLatin1Char('0')).toUpper();
    return cleanQueryOutput(id, QStringLiteral("processorid"));
#else
    return {};
#endif
}

QString getBiosSerialNumber()
{
    const QString property = QStringLiteral("serialnumber");
    const QString serial = readAttribute(QStringLiteral("sys/class/dmi/id/product_serial"), property);
    if (!serial.isEmpty())
        return serial;
    return readAttribute(QStringLiteral("sys/class/dmi/id/chassis_serial"), property);
}

QString getBaseboardUuid()
{
    return readAttribute(QStringLiteral("sys/class/dmi/id/product_uuid"), QStringLiteral("uuid"));
}

QString getMachineId()
{
    return readAttribute(QStringLiteral("etc/machine-id"), QString());
}
