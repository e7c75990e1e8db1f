// The trace of a turntable script as the worker's own thread saw it: the
// commands a make was asked to send, its returns to zero, the labels it
// logged (without the per-second minute labels) and the seconds waited,
// successive seconds merged into one "wait N".
#pragma once
#include "FastTurnTableTicker.h"
#include "WorkerThread_turn_table.h"

#include <QMutex>
#include <QStringList>

class TurnTableTrace
{
public:
    TurnTableTrace(WorkerThread_turn_table *worker, FastTurnTableTicker *ticker)
    {
        QObject::connect(
            worker, &WorkerThread_turn_table::signal_log, worker,
            [this](uint8_t label, const QString &text) {
                if (label != 83 && label != 84 && label != 37)
                    add(QString::number(label) + " " + text);
            },
            Qt::DirectConnection);
        ticker->onTick = [this](WorkerThread_turn_table &) { add("tick"); };
    }

    static QString command(int id, double p1, double p3)
    {
        return QString("cmd %1 %2 %3").arg(id).arg(p1, 0, 'g', 10).arg(p3, 0, 'g', 10);
    }

    void add(const QString &event)
    {
        QMutexLocker lock(&mutex);
        raw << event;
    }

    void clear()
    {
        QMutexLocker lock(&mutex);
        raw.clear();
    }

    QStringList events() const
    {
        QMutexLocker lock(&mutex);
        return merged(raw);
    }

    // Successive waits and ticks as one "wait N"; waits of 0 dropped.
    static QStringList merged(const QStringList &in)
    {
        QStringList out;
        int pending = 0;
        for (const QString &e : in) {
            int secs = -1;
            if (e == "tick")
                secs = 1;
            else if (e.startsWith("wait "))
                secs = e.mid(5).toInt();
            if (secs >= 0) {
                pending += secs;
                continue;
            }
            if (pending)
                out << QString("wait %1").arg(pending);
            pending = 0;
            out << e;
        }
        if (pending)
            out << QString("wait %1").arg(pending);
        return out;
    }

    static int totalWait(const QStringList &events)
    {
        int total = 0;
        for (const QString &e : events)
            if (e.startsWith("wait "))
                total += e.mid(5).toInt();
        return total;
    }

private:
    mutable QMutex mutex;
    QStringList raw;
};
