#include "TurntableProtocolVeskoHotheat.h"

#include "TurnTableCmdIds.h"
#include "TurntableBytes.h"
#include "TurntableScaling.h"

namespace {

using TurntableBytes::getLe16;
using TurntableBytes::getLe32;
using TurntableBytes::putLe32;

const std::array<uint8_t, 3> kMoveTail = {0x4E, 0x20, 0x00};
const std::array<uint8_t, 3> kZeroTail = {0x07, 0xD0, 0x00};
const std::array<uint8_t, 3> kTurnTail = {0x00, 0x13, 0x88};
const std::array<uint8_t, 3> kNoTail = {0x00, 0x00, 0x00};

} // namespace

uint8_t TurntableProtocolVeskoHotheat::checksum(const CMMD_STRUCT_VESKO &cmd)
{
    uint8_t sum = 0;
    for (int i = 2; i <= 15; ++i)
        sum = uint8_t(sum + cmd.bytes[i]);
    return sum;
}

CMMD_STRUCT_VESKO TurntableProtocolVeskoHotheat::frame(uint8_t ring, uint8_t command, int32_t position,
                                                       int32_t value, std::array<uint8_t, 3> tail)
{
    CMMD_STRUCT_VESKO f{};
    f.bytes[0] = 0xEB;
    f.bytes[1] = 0x99;
    f.bytes[2] = 0x07;
    f.bytes[3] = ring;
    f.bytes[4] = command;
    putLe32(&f.bytes[5], position);
    putLe32(&f.bytes[9], value);
    f.bytes[13] = tail[0];
    f.bytes[14] = tail[1];
    f.bytes[15] = tail[2];
    f.bytes[16] = checksum(f);
    return f;
}

bool TurntableProtocolVeskoHotheat::codeFrames(uint8_t code, float value, std::vector<CMMD_STRUCT_VESKO> *out)
{
    using namespace turnTableCmdIds;
    out->clear();
    const uint8_t ring =
        (code == OuterToAngle || code == OuterAtRate || code == OuterStop || code == 167 || code == 165) ? kOuter
                                                                                                          : kInner;
    int32_t scaled = 0;
    switch (code) {
    case InnerToAngle:
    case OuterToAngle:
        if (!TurntableScaling::toInt32(value, 10000.0f, &scaled))
            return false;
        out->push_back(frame(ring, kMove, scaled, 1000000, kMoveTail));
        return true;
    case InnerAtRate:
    case OuterAtRate:
        if (!TurntableScaling::toInt32(value, 10000.0f, &scaled))
            return false;
        out->push_back(frame(ring, kTurn, 0, scaled, kTurnTail));
        return true;
    case InnerStop:
    case OuterStop:
        out->push_back(frame(ring, kStop, 0, 0, kNoTail));
        return true;
    case 163:
        out->push_back(frame(kInner, kMove, 0, 500000, kZeroTail));
        out->push_back(frame(kOuter, kMove, 0, 500000, kZeroTail));
        return true;
    case 166:
    case 167:
        out->push_back(frame(ring, kDriveOn, 0, 0, kNoTail));
        return true;
    case 164:
    case 165:
        out->push_back(frame(ring, kDriveOff, 0, 0, kNoTail));
        return true;
    default:
        return true;
    }
}

TurntableProtocolVeskoHotheat::Status TurntableProtocolVeskoHotheat::decodeStatus(const uint8_t *body)
{
    // body[0] is frame byte 2 (not used).
    Status s;
    s.innerStatusWord = getLe16(body + 1);
    s.innerPosition = getLe32(body + 3);
    s.innerRate = getLe32(body + 7);
    s.outerStatusWord = getLe16(body + 11);
    s.outerPosition = getLe32(body + 13);
    s.outerRate = getLe32(body + 17);
    return s;
}

bool TurntableProtocolVeskoHotheat::push(uint8_t byte)
{
    switch (m_rx.state) {
    case 0:
        if (byte == 0xEB) {
            m_rx.sum = 0;
            m_rx.length = 0;
            m_rx.state = 1;
        }
        return false;
    case 1:
        // Waits here, whatever comes, until the second header byte.
        if (byte == 0x93) {
            m_rx.sum = 0;
            m_rx.length = 0;
            m_rx.state = 2;
        }
        return false;
    case 2:
        if (m_rx.collect(byte))
            m_rx.state = 3;
        return false;
    default:
        m_rx.state = 0;
        if (byte != m_rx.sum)
            return false;
        m_status = decodeStatus(m_rx.body.data());
        return true;
    }
}
