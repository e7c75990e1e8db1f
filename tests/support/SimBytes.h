// Little-endian fields of the module's frames, as the simulated peers and
// their tests put them together and read them back.
#pragma once
#include <QByteArray>

#include <cstdint>
#include <cstring>

inline void put16(QByteArray &b, int at, uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

inline void put32(QByteArray &b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

inline void putF(QByteArray &b, int at, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    put32(b, at, v);
}

inline uint16_t get16(const QByteArray &b, int at)
{
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

inline uint32_t get32(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const uint8_t *>(b.constData() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline float getF(const QByteArray &b, int at)
{
    const uint32_t v = get32(b, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}
