#include "TurntableVeskoRateFilter.h"

#include <cmath>

float TurntableVeskoRateFilter::step(float from, float to)
{
    float d = to - from;
    if (d > 180)
        d -= 360;
    if (d < -180)
        d += 360;
    return d;
}

bool TurntableVeskoRateFilter::update(uint8_t counter, float innerDeg, float outerDeg)
{
    const float dIn = step(m_inner, innerDeg);
    const float dOut = step(m_outer, outerDeg);
    int dc = int(counter) - int(m_counter);
    if (dc < 0)
        dc += 100;
    m_counter = counter;
    m_inner = innerDeg;
    m_outer = outerDeg;
    if (dc == 0)
        return false;
    // Single precision as the positions; the filter itself in double.
    const float rateIn = dIn / float(dc) * 100.0f;
    const float rateOut = dOut / float(dc) * 100.0f;
    const double fIn = 0.9 * m_innerRate + 0.1 * rateIn;
    const double fOut = 0.9 * m_outerRate + 0.1 * rateOut;
    if (!std::isfinite(fIn) || !std::isfinite(fOut) || std::fabs(fIn) > 3.4e38 || std::fabs(fOut) > 3.4e38)
        return false;
    m_innerRate = float(fIn);
    m_outerRate = float(fOut);
    return true;
}
