#pragma once

#include <QByteArray>

#include <cstdint>

// Deterministic bytes that look random enough to catch a shifted or dropped byte.
inline QByteArray lcgPattern(int size, uint32_t seed)
{
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        b[i] = char(seed >> 24);
    }
    return b;
}
