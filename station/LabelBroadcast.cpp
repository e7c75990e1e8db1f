#include "LabelBroadcast.h"

#include "StationCommandIds.h"

QVector<StationBroadcast> labelBroadcasts(uint8_t label, const QDate &today)
{
    switch (label) {
    case 46: // accelerometer calibration: the date first, the step 100 ms later
        return {{StationCmd::CalibDate, stationDateWord(today), 0}, {StationCmd::AccelCalib, 0, 100}};
    case 47: return {{StationCmd::GyroCalib, 0, 0}};
    case 48: return {{StationCmd::AdvancedCalib, 0, 0}};
    case 49: return {{StationCmd::AdvancedRetest, 0, 0}};
    case 50: return {{StationCmd::GyroNonlinCalib, 0, 0}};
    case 51: return {{StationCmd::AccelNonlinCalib, 0, 0}};
    case 65: return {{StationCmd::AccelRetest, 0, 0}};
    case 66: return {{StationCmd::GyroRetest, 0, 0}};
    case 67: return {{StationCmd::GyroNonlinRetest, 0, 0}};
    case 68: return {{StationCmd::AccelNonlinRetest, 0, 0}};
    default: return {};
    }
}
