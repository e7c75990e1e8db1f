#include "NoticeBatch.h"

NoticeBatch::NoticeBatch(Show show, int gatherMs, QObject *parent) : QObject(parent), m_show(std::move(show))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(gatherMs);
    connect(&m_timer, &QTimer::timeout, this, &NoticeBatch::flush);
}

void NoticeBatch::add(const QString &line)
{
    if (!m_lines.contains(line))
        m_lines << line;
    if (!m_timer.isActive() && !m_showing)
        m_timer.start();
}

void NoticeBatch::flush()
{
    if (m_showing || m_lines.isEmpty())
        return;
    const QString text = m_lines.join(QLatin1Char('\n'));
    m_lines.clear();
    // The notice runs an event loop of its own: lines added meanwhile wait
    // for it to close.
    m_showing = true;
    m_show(text);
    m_showing = false;
    if (!m_lines.isEmpty())
        m_timer.start();
}
