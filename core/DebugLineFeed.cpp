#include "DebugLineFeed.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <deque>

namespace {
QMutex g_mutex;
std::deque<QString> g_lines; // guarded by g_mutex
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
    if (g_installed.exchange(true))
        return;
    g_previous = qInstallMessageHandler(debugLineFeedHandler);
}

QStringList DebugLineFeed::lines() const
{
    QMutexLocker lock(&g_mutex);
    QStringList out;
    out.reserve(int(g_lines.size()));
    for (const QString &l : g_lines)
        out << l;
    return out;
}

void DebugLineFeed::add(const QString &line)
{
    {
        QMutexLocker lock(&g_mutex);
        g_lines.push_back(line);
        while (g_lines.size() > size_t(kKeptLines))
            g_lines.pop_front();
    }
    emit lineAdded(line);
}
