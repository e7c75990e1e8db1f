#include "Crc.h"

#include <array>
#include <zlib.h>

namespace {

// Slicing-by-16 tables: table[0] is the plain byte table of the reflected
// polynomial; table[s] advances a byte over s further zero bytes, so that the
// main loop folds sixteen bytes per step.
struct Crc32Tables {
    std::array<std::array<uint32_t, 256>, 16> t{};
    constexpr Crc32Tables()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 16; ++s)
                t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFFu];
    }
};

constexpr Crc32Tables kCrc32{};

struct Crc8Table {
    std::array<uint8_t, 256> t{};
    constexpr Crc8Table()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint8_t c = static_cast<uint8_t>(i);
            for (int k = 0; k < 8; ++k)
                c = (c & 0x80u) ? static_cast<uint8_t>((c << 1) ^ 0x07u) : static_cast<uint8_t>(c << 1);
            t[i] = c;
        }
    }
};

constexpr Crc8Table kCrc8{};

inline uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Four bytes, whose CRC lands `skip` further bytes on (table rows skip + 3 to skip).
inline uint32_t fold4(const std::array<std::array<uint32_t, 256>, 16> &t, uint32_t v, int skip)
{
    return t[skip + 3][v & 0xFF] ^ t[skip + 2][(v >> 8) & 0xFF] ^ t[skip + 1][(v >> 16) & 0xFF]
           ^ t[skip][v >> 24];
}

// The table path: the short runs (frame headers, small payloads).
uint32_t crc32Table(uint32_t crc, const uint8_t *data, uint32_t count)
{
    const auto &t = kCrc32.t;
    while (count >= 16) {
        crc = fold4(t, crc ^ le32(data), 12) ^ fold4(t, le32(data + 4), 8) ^ fold4(t, le32(data + 8), 4)
              ^ fold4(t, le32(data + 12), 0);
        data += 16;
        count -= 16;
    }
    if (count >= 8) {
        crc = fold4(t, crc ^ le32(data), 4) ^ fold4(t, le32(data + 4), 0);
        data += 8;
        count -= 8;
    }
    if (count >= 4) {
        crc = fold4(t, crc ^ le32(data), 0);
        data += 4;
        count -= 4;
    }
    while (count--)
        crc = (crc >> 8) ^ t[0][(crc ^ *data++) & 0xFFu];
    return crc;
}

// zlib's crc32 is this CRC with the state inverted on the way in and out.
// Measured on the build machine (zlib 1.2.13), one state continued over many
// calls: the table runs at about 3 GB/s from 50 bytes on, zlib's setup makes
// it slower below about 1.5 KiB (50 bytes 115 ns against 21 ns, 256 bytes 185
// against 87, 1 KiB 375 against 335), and from 2 KiB on zlib is ahead (4 KiB
// 1.0 us against 1.4, 16 KiB 3.5 GB/s and more).
constexpr uint32_t kZlibFrom = 1536;

} // namespace

uint32_t crc32Update(uint32_t crc, const uint8_t *data, uint32_t count)
{
    if (count < kZlibFrom)
        return crc32Table(crc, data, count);
    return ~uint32_t(crc32_z(uLong(~crc), data, z_size_t(count)));
}

uint32_t crc32UpdateInitLast(const uint8_t *data, uint32_t count, uint32_t crc)
{
    return crc32Update(crc, data, count);
}

uint8_t crc8(const uint8_t *data, uint8_t count)
{
    uint8_t crc = 0;
    for (uint8_t i = 0; i < count; ++i)
        crc = kCrc8.t[crc ^ data[i]];
    return crc;
}
