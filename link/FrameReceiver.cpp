#include "FrameReceiver.h"

#include "Crc.h"
#include "FrameCodec.h"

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

void FrameReceiver::takePayload(const uint8_t *data, size_t run)
{
    std::memcpy(m_buffer.get() + m_count, data, run);
    m_crc = crc32Update(m_crc, data, uint32_t(run));
    m_count += uint32_t(run);
    if (m_count == m_length)
        m_state = kCrc0;
}

bool FrameReceiver::push(uint8_t b)
{
    switch (m_state) {
    case kWaitSync1:
        if (b == 0xAA) {
            m_crc = crc32Update(1, &b, 1);
            m_state = kWaitSync2;
        }
        return false;
    case kWaitSync2:
        if (b == 0x55) {
            m_crc = crc32Update(m_crc, &b, 1);
            m_state = kIdLow;
        } else if (b == 0xAA) {
            m_crc = crc32Update(1, &b, 1); // this AA may be the real first sync byte
        } else {
            m_state = kWaitSync1;
        }
        return false;
    case kIdLow:
        m_low = b;
        m_crc = crc32Update(m_crc, &b, 1);
        m_state = kIdHigh;
        return false;
    case kIdHigh:
        m_id = uint16_t(b << 8 | m_low);
        m_crc = crc32Update(m_crc, &b, 1);
        m_state = kLenLow;
        return false;
    case kLenLow:
        m_low = b;
        m_crc = crc32Update(m_crc, &b, 1);
        m_state = kLenHigh;
        return false;
    case kLenHigh:
        m_length = uint16_t(b << 8 | m_low);
        m_crc = crc32Update(m_crc, &b, 1);
        if (m_rule == LengthRule::BelowBound) {
            if (m_length == 0 || m_length >= maxPayloadLength(m_id)) {
                m_state = kWaitSync1;
                return false;
            }
        } else if (m_rule == LengthRule::PeerBound) {
            if (m_length == 0 || m_length > kPeerMaxLength) {
                m_state = kWaitSync1;
                return false;
            }
        } else if (m_length == 0) {
            countBad();
            m_state = kWaitSync1;
            return false;
        }
        m_count = 0;
        m_state = kPayload;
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
