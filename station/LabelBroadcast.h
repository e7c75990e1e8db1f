// Which device commands the station broadcasts to every board when a worker
// logs one of the turntable scripts' step labels (the triggers of
// stationCommandIds).
#pragma once
#include <QDate>
#include <QVector>
#include <cstdint>

struct StationBroadcast {
    uint16_t id = 0;
    uint32_t cm3 = 0;      // every other argument is 0
    int waitBeforeMs = 0;  // pause (with events) before this one goes out
};

// The broadcasts of a label, in table order; empty for a label that broadcasts nothing.
QVector<StationBroadcast> labelBroadcasts(uint8_t label, const QDate &today);
