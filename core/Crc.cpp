#include "Crc.h"

#include <array>

namespace {

// Slicing-by-8 tables: table[0] is the plain byte table of the reflected
// polynomial; the others let the main loop fold eight bytes per step.
struct Crc32Tables {
    std::array<std::array<uint32_t, 256>, 8> t{};
    constexpr Crc32Tables()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s)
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

} // namespace

uint32_t crc32Update(uint32_t crc, const uint8_t *data, uint32_t count)
{
    const auto &t = kCrc32.t;
    while (count >= 8) {
        const uint32_t lo = crc ^ (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16
                                   | uint32_t(data[3]) << 24);
        const uint32_t hi = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16
                            | uint32_t(data[7]) << 24;
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24]
              ^ t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        data += 8;
        count -= 8;
    }
    while (count--) {
        crc = (crc >> 8) ^ t[0][(crc ^ *data++) & 0xFFu];
    }
    return crc;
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
