#include "TurntableProtocolQZ.h"

#include "TurntableBytes.h"
#include "TurntableScaling.h"

using TurntableBytes::getLe32;
using TurntableBytes::putLe32;

uint8_t TurntableProtocolQZ::checksum(const uint8_t *bytes, size_t count)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum = uint8_t(sum + bytes[i]);
    return sum;
}

TurntableProtocolQZ::CommandFrame TurntableProtocolQZ::commandFrame(uint8_t command, int32_t param1,
                                                                    uint8_t param2, uint32_t param3)
{
    CommandFrame f{};
    f[0] = 0xAA;
    f[1] = 0xA5;
    f[2] = 0x55;
    f[3] = command;
    putLe32(&f[4], uint32_t(param1));
    f[8] = param2;
    putLe32(&f[9], param3);
    f[13] = checksum(f.data(), 13);
    return f;
}

bool TurntableProtocolQZ::generalParams(float param1, float param3, int32_t *scaled1, uint32_t *scaled3)
{
    int32_t p1 = 0;
    uint32_t p3 = 0;
    if (!TurntableScaling::toInt32(param1, 10000.0f, &p1) || !TurntableScaling::toUint32(param3, 10000.0f, &p3))
        return false;
    *scaled1 = p1;
    *scaled3 = p3;
    return true;
}

TurntableProtocolQZ::Status TurntableProtocolQZ::decodeStatus(const uint8_t *body)
{
    // body[0] is frame byte 3.
    Status s;
    s.innerPosition = getLe32(body + 0);
    s.innerRate = getLe32(body + 4);
    s.innerStatus = body[8];
    s.outerPosition = getLe32(body + 9);
    s.outerRate = getLe32(body + 13);
    s.outerStatus = body[17];
    return s;
}

std::array<uint8_t, TurntableProtocolQZ::kStatusSize> TurntableProtocolQZ::statusFrame(const Status &s)
{
    std::array<uint8_t, kStatusSize> f{};
    f[0] = 0xAA;
    f[1] = 0xA5;
    f[2] = 0x55;
    putLe32(&f[3], uint32_t(s.innerPosition));
    putLe32(&f[7], uint32_t(s.innerRate));
    f[11] = s.innerStatus;
    putLe32(&f[12], uint32_t(s.outerPosition));
    putLe32(&f[16], uint32_t(s.outerRate));
    f[20] = s.outerStatus;
    f[21] = checksum(f.data(), 21);
    return f;
}

bool TurntableProtocolQZ::push(uint8_t byte)
{
    switch (m_rx.state) {
    case 0:
        if (byte == 0xAA) {
            m_rx.sum = 0;
            addToSum(byte);
            m_rx.state = 1;
        }
        return false;
    case 1:
        // A byte that breaks the header is not taken as the start of a new frame.
        if (byte == 0xA5) {
            addToSum(byte);
            m_rx.state = 2;
        } else {
            m_rx.state = 0;
        }
        return false;
    case 2:
        if (byte == 0x55) {
            m_rx.length = 0;
            addToSum(byte);
            m_rx.state = 3;
        } else {
            m_rx.state = 0;
        }
        return false;
    case 3:
        if (m_rx.collect(byte))
            m_rx.state = 4;
        return false;
    default: {
        m_rx.state = 0;
        if (byte != m_rx.sum)
            return false;
        m_status = decodeStatus(m_rx.body.data());
        return true;
    }
    }
}
