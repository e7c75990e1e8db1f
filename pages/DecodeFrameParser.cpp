#include "DecodeFrameParser.h"

#include "Crc.h"

#include <QDebug>
#include <QLoggingCategory>

#include <algorithm>
#include <cstring>

Q_LOGGING_CATEGORY(lcDecodeParser, "tv.decode.parser")

DecodeFrameParser::DecodeFrameParser() : m_buffer(kBufferSize, 0), m_payload(m_buffer.data()) {}

void DecodeFrameParser::reset()
{
    m_state = 0;
    m_index = 0;
    m_id = 0;
    m_length = 0;
    m_crc = 0;
    m_goodFrames = 0;
    m_crcErrors = 0;
}

void DecodeFrameParser::crcFailed(uint32_t received)
{
    // Counted only after a first good frame: a recording usually starts
    // inside a frame.
    if (m_goodFrames > 0)
        ++m_crcErrors;
    qCDebug(lcDecodeParser).noquote() << QStringLiteral("失败")
                                      << QStringLiteral("%1,%2,%3").arg(received).arg(m_crc).arg(m_length);
}

bool DecodeFrameParser::feedByte(uint8_t byte)
{
    bool ready = false;
    feed(&byte, 1, ready);
    return ready;
}

size_t DecodeFrameParser::feed(const uint8_t *data, size_t count, bool &frameReady)
{
    frameReady = false;
    size_t i = 0;
    while (i < count) {
        switch (m_state) {
        case 0: {
            // Everything up to the next 0xAA is ignored; skip it in one go.
            const void *hit = std::memchr(data + i, 0xAA, count - i);
            if (!hit)
                return count;
            i = size_t(static_cast<const uint8_t *>(hit) - data);
            // A whole frame at hand: the same steps as the byte states below,
            // with one CRC pass and the payload read in place.
            if (count - i >= 6 && data[i + 1] == 0x55) {
                const uint32_t length = uint32_t(data[i + 4]) | uint32_t(data[i + 5]) << 8;
                if (length == 0) {
                    qCDebug(lcDecodeParser) << "length failed";
                    i += 6;
                    break;
                }
                if (count - i >= 10 + size_t(length)) {
                    const uint8_t *f = data + i;
                    m_id = uint32_t(f[2]) | uint32_t(f[3]) << 8;
                    m_length = length;
                    const uint32_t crc = crc32Update(1, f, 6 + length);
                    const uint8_t *c = f + 6 + length;
                    const uint32_t received =
                        uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
                    i += 10 + size_t(length);
                    if (received == crc) {
                        m_payload = f + 6;
                        ++m_goodFrames;
                        frameReady = true;
                        return i;
                    }
                    m_crc = crc;
                    crcFailed(received);
                    break;
                }
            }
            m_crc = crc32Update(1, data + i, 1);
            m_state = 1;
            ++i;
            break;
        }
        case 1:
            if (data[i] == 0x55) {
                m_crc = crc32Update(m_crc, data + i, 1);
                m_state = 2;
            } else {
                qCDebug(lcDecodeParser) << "sync failed";
                m_state = 0;
            }
            ++i;
            break;
        case 2:
            m_idLow = data[i];
            m_crc = crc32Update(m_crc, data + i, 1);
            m_state = 3;
            ++i;
            break;
        case 3:
            m_id = uint32_t(data[i]) * 256u + m_idLow;
            m_crc = crc32Update(m_crc, data + i, 1);
            m_state = 4;
            ++i;
            break;
        case 4:
            m_lengthLow = data[i];
            m_crc = crc32Update(m_crc, data + i, 1);
            m_state = 5;
            ++i;
            break;
        case 5:
            m_length = uint32_t(data[i]) * 256u + m_lengthLow;
            m_crc = crc32Update(m_crc, data + i, 1);
            ++i;
            if (m_length > 0 && m_length < kBufferSize) {
                m_index = 0;
                m_state = 6;
            } else {
                qCDebug(lcDecodeParser) << "length failed";
                m_state = 0;
            }
            break;
        case 6: {
            const size_t take = std::min<size_t>(count - i, m_length - m_index);
            std::memcpy(m_buffer.data() + m_index, data + i, take);
            m_crc = crc32Update(m_crc, data + i, uint32_t(take));
            m_index += uint32_t(take);
            i += take;
            if (m_index == m_length)
                m_state = 7;
            break;
        }
        case 7:
        case 8:
        case 9:
            m_crcBytes[m_state - 7] = data[i];
            ++m_state;
            ++i;
            break;
        case 10: {
            const uint32_t received = uint32_t(m_crcBytes[0]) | uint32_t(m_crcBytes[1]) << 8 |
                                      uint32_t(m_crcBytes[2]) << 16 | uint32_t(data[i]) << 24;
            ++i;
            m_state = 0;
            if (received == m_crc) {
                m_payload = m_buffer.data();
                ++m_goodFrames;
                frameReady = true;
                return i;
            }
            crcFailed(received);
            break;
        }
        default:
            m_state = 0;
            break;
        }
    }
    return i;
}
