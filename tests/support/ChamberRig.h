// What the chamber and DC supply tests share: a recorder of a worker's
// signals (queued into the test's thread), a stand-in for the page's teardown
// signals, and a loopback address of its own for each test program (the
// network chamber's port is always 3000).
#pragma once
#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <unistd.h>

class WorkerSignalRecorder : public QObject
{
    Q_OBJECT
public:
    QList<bool> opens;
    QList<QPair<int, QString>> labels;
    QList<float> currentTemps, targetTemps, slopes;

    QStringList labelTexts(int label) const
    {
        QStringList out;
        for (const auto &l : labels)
            if (l.first == label)
                out << l.second;
        return out;
    }
    void clear()
    {
        opens.clear();
        labels.clear();
        currentTemps.clear();
        targetTemps.clear();
        slopes.clear();
    }

public slots:
    void onOpen(bool open) { opens << open; }
    void onLog(uint8_t label, QString text) { labels << qMakePair(int(label), text); }
    void onCurrent(float t) { currentTemps << t; }
    void onTarget(float t) { targetTemps << t; }
    void onSlope(float s) { slopes << s; }
};

class InstrumentTeardownRelay : public QObject
{
    Q_OBJECT
signals:
    void deleteObjAndNewNext_Worker_hothouse();
    void deleteObjAndNewNext_Worker_dc_power();
};

// 127.x.y.z from the process id and a salt of each test program's own, so two
// test programs (or two copies of one) that run at once never share address
// and port.
inline QString loopbackAddressOfThisTest(int salt)
{
    const unsigned pid = unsigned(::getpid());
    return QStringLiteral("127.%1.%2.%3").arg(10 + salt % 200).arg((pid >> 8) & 0xFF).arg(pid & 0xFF);
}
