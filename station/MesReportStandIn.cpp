/*
 * Turns each accepted call into one line that goes both to the debug output and to a list that
 * grows for the object's lifetime; nothing is sent over the network.
 */
#include "MesReportStandIn.h"

#include <QDateTime>
#include <QDebug>

void MesReportStandIn::say(const QString &line)
{
    qDebug().noquote() << line;
    m_lines << line;
}

bool MesReportStandIn::askWorkOrder()
{
    say(QStringLiteral("工单信息（MES未接入）：按已输入处理，开始时间 ") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MMdd HH:mm:ss")));
    return true;
}

void MesReportStandIn::report(uint8_t kind, int turnTableType)
{
    if (turnTableType != 2)
        return;
    static const char *const paths[] = {"/api/VKAPI/FullTemperature", "/api/VKAPI/Turntable", "/api/VKAPI/AlanRest"};
    // Has to come before the indexing below: paths holds entries 0 to 2, and kind is unsigned, so
    // one upper bound is enough.
    if (kind > 2)
        return;
    say(QStringLiteral("MES上报（MES未接入，未发送）：") + QLatin1String(paths[kind]) + QStringLiteral("，结束时间 ") +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MMdd HH:mm:ss")));
}
