/*
 * Judges values of the K500 test one at a time, without state of its own; what must last between
 * two refreshes, such as a bad noise label, is handed in by the caller.
 */
#include "FactoryK500Rules.h"

#include "ScreeningJudge.h"

#include <cmath>

namespace FactoryK500Rules {

float referenceClock(int comboIndex)
{
    if (comboIndex == 1)
        return 84000000.0f;
    if (comboIndex == 0)
        return 168000000.0f;
    return 200000000.0f;
}

bool clockOk(uint32_t sysClock, int comboIndex)
{
    // The clock is rounded to float before the comparison. Floats near 168000000 are 16 apart, so
    // 168000005 still passes and 168000016 does not.
    return float(sysClock) == referenceClock(comboIndex);
}

bool cpuVoltageFault(float v)
{
    // A reading of 3.1f is slightly below 3.1 as a double and fails, while 3.5f is exact and
    // passes.
    return v > 0.0f && (double(v) < 3.1 || v > 3.5f);
}

bool temperatureFault(float t)
{
    return t < 0.0f || t > 50.0f;
}

NoiseVerdict noiseVerdict(const float values[3], const double limits[3], const QString &shownText)
{
    bool allBelow = true;
    bool anyOver = false;
    for (int i = 0; i < 3; ++i) {
        allBelow = allBelow && double(values[i]) < limits[i];
        anyOver = anyOver || double(values[i]) > limits[i];
    }
    NoiseVerdict v;
    // Values below their limits do not clear a label that already reads bad: the refresh counts as
    // a fault with an empty text, so the label keeps the figures that made it bad.
    if (allBelow && !shownText.contains(QStringLiteral("差"))) {
        v.good = true;
        v.text = QStringLiteral("良好");
        return v;
    }
    v.fault = true;
    if (anyOver)
        v.text = QStringLiteral("差：") + QString::number(double(values[0]), 'g', 6) + QStringLiteral("\r\n")
            + QString::number(double(values[1]), 'g', 6) + QLatin1Char(',') + QString::number(double(values[2]), 'g', 6);
    return v;
}

SerialFaults serialFaults(uint8_t state1, uint8_t state2, bool dontTestPort1, bool dontTestEither)
{
    SerialFaults f;
    if (dontTestEither)
        return f;
    f.port1 = !dontTestPort1 && state1 == 2;
    f.port2 = state2 == 2;
    return f;
}

bool calibFault(float x, float y, float z)
{
    if (x == 0.0f && y == 0.0f && z == 0.0f)
        return true;
    return std::fabs(x) > 2.0f || std::fabs(y) > 2.0f || std::fabs(z) > 2.0f;
}

std::optional<uint32_t> expectedVersion(const QString &text)
{
    return ScreeningReferences::wholeNumber(text);
}

QString boardText(uint16_t modelNumber)
{
    return modelNumber == 7391 ? QStringLiteral("AK500(7391)") : QString::number(modelNumber);
}

} // namespace FactoryK500Rules
