#include "ModbusCrc16.h"

#include <array>

namespace {
// The pair of tables of the byte-wise algorithm: the high and the low byte
// that a table index contributes, built once from the polynomial.
struct CrcTables {
    std::array<uint8_t, 256> high{};
    std::array<uint8_t, 256> low{};
    CrcTables()
    {
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t crc = uint16_t(i);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1u) ? uint16_t((crc >> 1) ^ 0xA001u) : uint16_t(crc >> 1);
            low[i] = uint8_t(crc & 0xFFu);
            high[i] = uint8_t(crc >> 8);
        }
    }
};

const CrcTables &tables()
{
    static const CrcTables t;
    return t;
}
} // namespace

uint16_t modbusCrc16(const char *data, int len)
{
    const CrcTables &t = tables();
    uint8_t crcLow = 0xFF;
    uint8_t crcHigh = 0xFF;
    for (int i = 0; i < len; ++i) {
        const uint8_t index = uint8_t(crcLow ^ uint8_t(data[i]));
        crcLow = uint8_t(crcHigh ^ t.low[index]);
        crcHigh = t.high[index];
    }
    return uint16_t((crcHigh << 8) | crcLow);
}
