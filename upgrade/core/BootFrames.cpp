#include "BootFrames.h"

#include "Crc.h"

#include <cstring>

namespace {
void putLe(QByteArray &b, int at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

uint32_t byteSum(const QByteArray &b, int count)
{
    uint32_t s = 0;
    for (int i = 0; i < count; ++i)
        s += uint8_t(b[i]);
    return s;
}

QByteArray head(int size, uint8_t cmd, uint16_t length)
{
    QByteArray b(size, '\0');
    b[0] = char(0x55);
    b[1] = char(0xAA);
    b[2] = char(cmd);
    putLe(b, 3, length, 2);
    return b;
}
} // namespace

namespace BootFrames {

QByteArray blCommand(uint16_t cmd, uint16_t cm1, uint16_t cm2, uint16_t cm3, uint16_t cm4, uint16_t cm5,
                     uint16_t cm6)
{
    QByteArray b = head(33, uint8_t(cmd & 0xFF), 24);
    const uint16_t v[6] = {cm1, cm2, cm3, cm4, cm5, cm6};
    for (int i = 0; i < 6; ++i)
        putLe(b, 5 + 4 * i, v[i], 4);
    putLe(b, 29, byteSum(b, 29), 4);
    return b;
}

QByteArray userConfig(uint8_t cmd, float param, int16_t rev1, uint8_t rev2)
{
    QByteArray b = head(16, cmd, 7);
    uint32_t bits;
    std::memcpy(&bits, &param, 4);
    putLe(b, 5, bits, 4);
    putLe(b, 9, uint16_t(rev1), 2);
    b[11] = char(rev2);
    putLe(b, 12, byteSum(b, 12), 4);
    return b;
}

QByteArray userConfig41(uint8_t cmd, float param, int16_t rev1, uint8_t rev2)
{
    return userConfig(cmd, param, rev1, rev2) + QByteArray(25, '\0');
}

QByteArray packedCommand(uint8_t cmd, const std::array<uint16_t, 6> &values)
{
    QByteArray b = head(41, cmd, 12);
    for (int i = 0; i < 6; ++i)
        putLe(b, 5 + 2 * i, values[size_t(i)], 2);
    putLe(b, 17, byteSum(b, 17), 4);
    return b;
}

QByteArray programPacketV1(uint32_t sentIncludingChunk, const uint8_t *data, uint8_t length)
{
    QByteArray b;
    b.reserve(length + 5);
    b.append(char(0x27));
    b.append(char(sentIncludingChunk & 0xFF));
    b.append(char(length));
    b.append(reinterpret_cast<const char *>(data), length);
    b.append(char(crc8(data, length)));
    b.append(char(0x20));
    return b;
}

QByteArray programPayloadV2(uint32_t offset, const uint8_t *data, uint16_t length)
{
    QByteArray p(71, '\0');
    if (length > 64)
        length = 64;
    std::memcpy(p.data(), data, length);
    putLe(p, 64, offset, 4);
    putLe(p, 68, length, 2);
    return p;
}

QByteArray syncTag(const char *sixteen)
{
    return QByteArray(sixteen, 16);
}

} // namespace BootFrames
