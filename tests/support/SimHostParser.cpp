/*
 * Gathers incoming bytes in a buffer and moves one position through it: bytes that cannot start a
 * frame are passed over, whole frames are copied out, and an unfinished one stays for the next
 * feed().
 */
#include "SimHostParser.h"

#include "Crc.h"

namespace {

uint16_t le16(const uint8_t *p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

QVector<SimHostParser::Frame> SimHostParser::feed(const uint8_t *data, int count)
{
    QVector<Frame> frames;
    m_buffer.append(reinterpret_cast<const char *>(data), count);
    // Stays valid through the loop because m_buffer is not changed until the scan is over.
    const auto *b = reinterpret_cast<const uint8_t *>(m_buffer.constData());
    const int size = m_buffer.size();
    int pos = 0;
    while (pos + 1 < size) {
        if (b[pos] != 0x55 || b[pos + 1] != 0xAA) {
            ++pos;
            continue;
        }
        if (size - pos < 6)
            break;
        const int n = le16(b + pos + 4);
        if (n > kMaxPayload) {
            ++m_badFrames;
            ++pos;
            continue;
        }
        // Six bytes of header and four of CRC surround the payload, so a 3-byte payload needs 13
        // bytes.
        if (size - pos < n + 10)
            break;
        // The CRC covers everything before it, sync bytes included.
        const uint32_t crc = crc32Update(1, b + pos, uint32_t(6 + n));
        if (crc != le32(b + pos + 6 + n)) {
            ++m_badFrames;
            ++pos;
            continue;
        }
        frames.append({le16(b + pos + 2), QByteArray(reinterpret_cast<const char *>(b + pos + 6), n)});
        pos += n + 10;
    }
    // Keep a lone trailing 0x55, it may start the next frame.
    if (pos == size - 1 && b[pos] != 0x55)
        ++pos;
    m_buffer.remove(0, pos);
    return frames;
}
