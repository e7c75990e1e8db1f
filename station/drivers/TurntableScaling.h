// Operator angles and rates scaled into the integer fields of a turntable
// frame. The controllers take the value truncated toward zero from a
// single-precision product; a value that the field cannot carry (NaN, infinite,
// out of range) is refused instead of being wrapped into another move.
#pragma once
#include <cmath>
#include <cstdint>

namespace TurntableScaling {

// An already scaled value into a signed 32-bit field.
inline bool fitInt32(float scaled, int32_t *out)
{
    if (!std::isfinite(scaled) || scaled >= 2147483648.0f || scaled < -2147483648.0f)
        return false;
    *out = int32_t(scaled);
    return true;
}

// value × factor into a signed 32-bit field.
inline bool toInt32(float value, float factor, int32_t *out)
{
    return fitInt32(value * factor, out);
}

// value × factor into an unsigned 32-bit field; negative values are refused.
inline bool toUint32(float value, float factor, uint32_t *out)
{
    const float scaled = value * factor;
    if (!std::isfinite(scaled) || scaled >= 4294967296.0f || scaled <= -1.0f)
        return false;
    *out = scaled > 0.0f ? uint32_t(scaled) : 0u;
    return true;
}

// |value| × factor into an unsigned field of `bits` bits (a sign is sent apart).
inline bool toMagnitude(float value, float factor, int bits, uint32_t *out)
{
    const float scaled = std::fabs(value) * factor;
    if (!std::isfinite(scaled) || scaled >= float(uint64_t(1) << bits))
        return false;
    *out = uint32_t(scaled);
    return true;
}

} // namespace TurntableScaling
