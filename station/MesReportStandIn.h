// Stands in for the factory MES and its work-order dialog until they are
// connected: it logs what a report would carry and where it would go, and
// takes every work order as entered. Only turntable type 2 reports.
#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

class MesReportStandIn
{
public:
    // Work order entry: logged, always confirmed.
    bool askWorkOrder();
    // kind 0 full-temperature, 1 turntable, 2 Allan rest report; the lines a
    // real report would be built from go to the debug output and to lines().
    void report(uint8_t kind, int turnTableType);
    const QStringList &lines() const { return m_lines; }

private:
    void say(const QString &line);
    QStringList m_lines;
};
