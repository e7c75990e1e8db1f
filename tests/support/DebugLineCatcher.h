// Keeps the debug lines written (by any thread) while it lives, from the
// program's debug-line feed; DebugLineFeed::install() must have run.
#pragma once
#include "DebugLineFeed.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

class DebugLineCatcher
{
public:
    DebugLineCatcher()
    {
        m_connection = QObject::connect(
            DebugLineFeed::instance(), &DebugLineFeed::lineAdded, DebugLineFeed::instance(),
            [this](const QString &line) {
                QMutexLocker lock(&m_mutex);
                m_lines << line;
            },
            Qt::DirectConnection);
    }
    ~DebugLineCatcher() { QObject::disconnect(m_connection); }
    DebugLineCatcher(const DebugLineCatcher &) = delete;
    DebugLineCatcher &operator=(const DebugLineCatcher &) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    QStringList containing(const QString &text) const { return lines().filter(text); }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
    QMetaObject::Connection m_connection;
};
