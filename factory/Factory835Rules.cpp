/*
 * Judges single values of a module against fixed limits and turns its model word into a text. The
 * functions keep no state, so the caller passes in the time where a rule depends on it.
 */
#include "Factory835Rules.h"

#include "Helpers.h"

namespace Factory835Rules {

bool softwareOk(uint32_t softwareVersion)
{
    return softwareVersion == kExpectedSoftware;
}

bool levelOverLimit(int k, uint16_t raw)
{
    const float q = float(raw) / 1000.0f;
    switch (k) {
    case 0:
    case 1:
    // Raw 100 becomes 0.1f, which as a double lies slightly above 0.1 and so counts as over. Raw
    // 1500 in case 3 is exactly 1.5 and does not.
    case 2: return double(q) > 0.1;
    case 3: return q > 1.5f;
    case 4: return double(q) > 1.2;
    case 5: return q > 1.0f;
    default: return false;
    }
}

bool levelFault(int k, uint16_t raw, double t)
{
    if (raw / 1000 == 30) // 30000..30999: never judged
        return false;
    return levelOverLimit(k, raw) && t >= kLevelWindowStart && t < kRebootAt;
}

bool clockOk(uint32_t sysClock)
{
    return sysClock == 84000000u || sysClock == 100000000u || sysClock == 168000000u || sysClock == 200000000u;
}

bool detectFault(uint8_t state, uint32_t timeStampMs)
{
    return state == 2 && timeStampMs > kDetectAfterMs;
}

bool statusOk(int which, uint8_t value)
{
    static const uint8_t expected[4] = {0, 32, 51, 0};
    return which >= 0 && which < 4 && value == expected[which];
}

QString boardText(uint32_t modelWord)
{
    if (modelWord == 832 || modelWord == 835 || modelWord == 838 || modelWord == 8332)
        return QString::number(modelWord);
    const QString hex = QString::number(modelWord, 16);
    auto digit = [](QChar c) { return c.isDigit() ? c.digitValue() : 0; };
    auto pieceText = [&](const QString &piece) {
        // A short hex text leaves the later pieces empty, and front() must not be called on those.
        if (piece.isEmpty())
            return QString();
        const int value = 16 * digit(piece.front()) + digit(piece.back());
        return codeToText(uint8_t(value));
    };
    // Characters 1-2, 3-4, 5-6 (counted from 1) and the last two.
    const QString p1 = hex.mid(0, 2), p2 = hex.mid(2, 2), p3 = hex.mid(4, 2), p4 = hex.right(2);
    // The last byte comes first: 0x33323130 gives the codes 48, 49, 50 and 51 in that order.
    return pieceText(p4) + pieceText(p3) + pieceText(p2) + pieceText(p1);
}

} // namespace Factory835Rules
