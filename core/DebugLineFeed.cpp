#include "DebugLineFeed.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <deque>

namespace {
// Made once and never destroyed: a line written while the program's statics
// are torn down still finds them.
struct Kept {
    QMutex mutex;
    std::deque<QString> lines; // guarded by mutex
};
Kept &kept()
{
    static Kept *k = new Kept;
    return *k;
}
QtMessageHandler g_previous = nullptr;
std::atomic<bool> g_installed{false};
// A receiver that writes a debug line while a line is announced would come back
// here; such a line is passed on but not announced again.
thread_local bool t_inside = false;
} // namespace

void debugLineFeedHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!t_inside) {
        t_inside = true;
        DebugLineFeed::instance()->add(
            QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz ")) + message);
        t_inside = false;
    }
    if (g_previous)
        g_previous(type, context, message);
}

DebugLineFeed *DebugLineFeed::instance()
{
    static DebugLineFeed *feed = new DebugLineFeed; // lives as long as the process, like the handler
    return feed;
}

void DebugLineFeed::install()
{
    instance();
    kept();
    if (g_installed.exchange(true))
        return;
    g_previous = qInstallMessageHandler(debugLineFeedHandler);
}

QStringList DebugLineFeed::lines() const
{
    Kept &k = kept();
    QMutexLocker lock(&k.mutex);
    QStringList out;
    out.reserve(int(k.lines.size()));
    for (const QString &l : k.lines)
        out << l;
    return out;
}

void DebugLineFeed::add(const QString &line)
{
    {
        Kept &k = kept();
        QMutexLocker lock(&k.mutex);
        k.lines.push_back(line);
        while (k.lines.size() > size_t(kKeptLines))
            k.lines.pop_front();
    }
    emit lineAdded(line);
}
