#include "FrameReceiver.h"

#include "Crc.h"
#include "FrameCodec.h"

#include <algorithm>
#include <cstring>

FrameReceiver::FrameReceiver(LengthRule rule, std::atomic<uint32_t> *badCounter)
    : m_rule(rule), m_badCounter(badCounter), m_buffer(new uint8_t[kBufferSize]())
{
}

void FrameReceiver::countBad()
{
    if (m_badCounter)
        m_badCounter->fetch_add(1, std::memory_order_relaxed);
}

bool FrameReceiver::lengthAllowed()
{
    bool allowed = m_length != 0;
    if (m_rule == LengthRule::BelowBound)
        allowed = allowed && m_length < maxPayloadLength(m_id);
    else if (m_rule == LengthRule::PeerBound)
        allowed = allowed && m_length <= kPeerMaxLength;
    if (!allowed) {
        if (m_rule == LengthRule::NonZero)
            countBad();
        m_state = kWaitSync1;
    }
    return allowed;
}

void FrameReceiver::startPayload()
{
    // The header's part of the CRC, from its fields: sync, id and length.
    const uint8_t head[6] = {0xAA, 0x55, uint8_t(m_id), uint8_t(m_id >> 8), uint8_t(m_length),
                             uint8_t(m_length >> 8)};
    m_crc = crc32Update(1, head, sizeof head);
    m_count = 0;
    m_state = kPayload;
}

size_t FrameReceiver::take(const uint8_t *data, size_t count, bool &good)
{
    good = false;
    if (m_state == kPayload) {
        const size_t run = std::min<size_t>(size_t(m_length) - m_count, count);
        takePayload(data, run);
        return run;
    }
    if (m_state != kWaitSync1 || count < 6) {
        good = push(data[0]);
        return 1;
    }
    // Waiting for a frame: everything before the next AA goes in one step, and
    // a frame whose header (or whole self) is at hand is taken at once. The
    // same steps as push() per byte.
    const void *hit = std::memchr(data, 0xAA, count);
    if (!hit)
        return count;
    const size_t at = size_t(static_cast<const uint8_t *>(hit) - data);
    const uint8_t *f = data + at;
    if (count - at < 6 || f[1] != 0x55) {
        m_state = kWaitSync2;
        return at + 1;
    }
    m_id = uint16_t(f[3] << 8 | f[2]);
    m_length = uint16_t(f[5] << 8 | f[4]);
    size_t used = at + 6;
    if (!lengthAllowed())
        return used;
    if (count - used < size_t(m_length) + 4) {
        startPayload(); // the payload follows in later steps
        return used;
    }
    // The whole frame at hand: one CRC pass from its first sync byte to its
    // last payload byte, the copy, then its CRC bytes.
    m_crc = crc32Update(1, f, 6u + m_length);
    std::memcpy(m_buffer.get(), f + 6, m_length);
    m_count = m_length;
    const uint8_t *c = f + 6 + m_length;
    m_rxCrc = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
    used += size_t(m_length) + 4;
    m_state = kWaitSync1;
    if (m_rxCrc == m_crc)
        good = true;
    else
        countBad();
    return used;
}

void FrameReceiver::takePayload(const uint8_t *data, size_t run)
{
    // Checksummed before it is copied: the CRC streams the bytes in, the copy
    // then finds them in the cache.
    m_crc = crc32Update(m_crc, data, uint32_t(run));
    std::memcpy(m_buffer.get() + m_count, data, run);
    m_count += uint32_t(run);
    if (m_count == m_length)
        m_state = kCrc0;
}

bool FrameReceiver::push(uint8_t b)
{
    switch (m_state) {
    case kWaitSync1:
        if (b == 0xAA)
            m_state = kWaitSync2;
        return false;
    case kWaitSync2:
        if (b == 0x55)
            m_state = kIdLow;
        else if (b != 0xAA) // another AA may be the real first sync byte: stay
            m_state = kWaitSync1;
        return false;
    case kIdLow:
        m_low = b;
        m_state = kIdHigh;
        return false;
    case kIdHigh:
        m_id = uint16_t(b << 8 | m_low);
        m_state = kLenLow;
        return false;
    case kLenLow:
        m_low = b;
        m_state = kLenHigh;
        return false;
    case kLenHigh:
        m_length = uint16_t(b << 8 | m_low);
        if (lengthAllowed())
            startPayload();
        return false;
    case kPayload:
        takePayload(&b, 1);
        return false;
    case kCrc0:
        m_rxCrc = b;
        m_state = kCrc1;
        return false;
    case kCrc1:
        m_rxCrc |= uint32_t(b) << 8;
        m_state = kCrc2;
        return false;
    case kCrc2:
        m_rxCrc |= uint32_t(b) << 16;
        m_state = kCrc3;
        return false;
    case kCrc3:
        m_rxCrc |= uint32_t(b) << 24;
        m_state = kWaitSync1;
        if (m_rxCrc == m_crc)
            return true;
        countBad();
        return false;
    default:
        m_state = kWaitSync1;
        return false;
    }
}
