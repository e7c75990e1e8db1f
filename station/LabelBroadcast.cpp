/*
 * Scans the whole command table for rows triggered by the label and works out each argument for
 * the given day.
 */
#include "LabelBroadcast.h"

#include "StationCommandIds.h"

QVector<StationBroadcast> labelBroadcasts(uint8_t label, const QDate &today)
{
    QVector<StationBroadcast> out;
    // Without this, label 0 would match any row whose trigger is 0.
    if (label == 0)
        return out;
    for (const StationCommandId &row : stationCommandIds)
        if (row.triggerLabel == label)
            out.append({row.id, stationCommandCm3(row, today), row.waitBeforeMs});
    return out;
}
