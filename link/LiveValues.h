// The live values that cross from the link's thread to the pages, one value
// per frame: declared as meta-types so that queued connections and text
// signatures ("AhrsSample", "AhrsMagSample") carry them whole.
#pragma once
#include "MessageLayouts.h"

#include <QMetaType>

Q_DECLARE_METATYPE(AhrsSample)
Q_DECLARE_METATYPE(AhrsMagSample)

// The values in the order of the pages' ten- and thirteen-value slots:
// ax ay az gx gy gz roll pitch yaw temp, then mx my mz.
inline float sampleValue(const AhrsSample &s, int i)
{
    const float v[10] = {s.ax, s.ay, s.az, s.gx, s.gy, s.gz, s.roll, s.pitch, s.yaw, s.temp};
    return i >= 0 && i < 10 ? v[i] : 0.0f;
}
inline float sampleValue(const AhrsMagSample &m, int i)
{
    return i < 10 ? sampleValue(m.s, i) : i == 10 ? m.mx : i == 11 ? m.my : i == 12 ? m.mz : 0.0f;
}
