#include "TurntableProtocolVesko.h"

#include "TurnTableCmdIds.h"
#include "TurntableBytes.h"
#include "TurntableScaling.h"

using TurntableBytes::getBe24;
using TurntableBytes::putBe24;

uint16_t TurntableProtocolVesko::checksum(const uint8_t *frame)
{
    uint16_t sum = 0;
    for (int i = 2; i <= 13; ++i)
        sum = uint16_t(sum + frame[i]);
    return sum;
}

TurntableProtocolVesko::CommandFrame TurntableProtocolVesko::frame(uint8_t ring, uint8_t action, bool negative,
                                                                   uint32_t position, uint32_t rate)
{
    CommandFrame f{};
    f[0] = 0x55;
    f[1] = 0xAA;
    f[2] = ring;
    f[3] = action;
    f[4] = negative ? 0x01 : 0x00;
    putBe24(&f[5], position);
    putBe24(&f[8], rate);
    f[12] = (action == kMove || action == kTurn) ? 0x28 : 0x00;
    const uint16_t sum = checksum(f.data());
    f[14] = uint8_t(sum >> 8);
    f[15] = uint8_t(sum);
    return f;
}

bool TurntableProtocolVesko::codeFrames(uint8_t code, float value, std::vector<CommandFrame> *out)
{
    using namespace turnTableCmdIds;
    out->clear();
    const uint8_t ring = (code == OuterToAngle || code == OuterAtRate || code == OuterStop) ? kOuter : kInner;
    uint32_t magnitude = 0;
    switch (code) {
    case InnerToAngle:
    case OuterToAngle:
        if (!TurntableScaling::toMagnitude(value, 10000.0f, 24, &magnitude))
            return false;
        out->push_back(frame(ring, kMove, value < 0, magnitude, kMoveRate));
        return true;
    case InnerAtRate:
    case OuterAtRate:
        if (!TurntableScaling::toMagnitude(value, 1000.0f, 24, &magnitude))
            return false;
        out->push_back(frame(ring, kTurn, value < 0, 0, magnitude));
        return true;
    case InnerStop:
    case OuterStop:
        out->push_back(frame(ring, kStop, false, 0, 0));
        return true;
    case 163:
        out->push_back(frame(kInner, kZero, false, 0, 0));
        out->push_back(frame(kOuter, kZero, false, 0, 0));
        return true;
    default:
        return true;
    }
}

TurntableProtocolVesko::Status TurntableProtocolVesko::decodeStatus(const uint8_t *body)
{
    // body[0] is frame byte 2.
    Status s;
    s.counter = body[0];
    s.innerStatus = body[1];
    s.innerPosition = getBe24(body + 2);
    s.outerStatus = body[5];
    s.outerPosition = getBe24(body + 6);
    return s;
}

bool TurntableProtocolVesko::push(uint8_t byte)
{
    switch (m_rx.state) {
    case 0:
        if (byte == 0x55) {
            m_rx.sum = 0;
            m_rx.state = 1;
        }
        return false;
    case 1:
        if (byte == 0xAA) {
            m_rx.length = 0;
            m_rx.sum = 0;
            m_rx.state = 2;
        } else {
            m_rx.state = 0;
        }
        return false;
    case 2:
        if (m_rx.collect(byte))
            m_rx.state = 3;
        return false;
    case 3:
        m_checkHigh = byte;
        m_rx.state = 4;
        return false;
    default:
        m_rx.state = 0;
        if (uint32_t(m_checkHigh) * 256u + byte != m_rx.sum)
            return false;
        m_status = decodeStatus(m_rx.body.data());
        return true;
    }
}
