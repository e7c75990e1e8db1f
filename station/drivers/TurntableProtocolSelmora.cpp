#include "TurntableProtocolSelmora.h"

#include "TurnTableCmdIds.h"
#include "TurntableBytes.h"
#include "TurntableScaling.h"

using TurntableBytes::getBe32;
using TurntableBytes::putBe32;

uint8_t TurntableProtocolSelmora::checksum(const uint8_t *frame)
{
    uint8_t sum = 0;
    for (int i = 1; i <= 5; ++i)
        sum = uint8_t(sum + frame[i]);
    return sum;
}

TurntableProtocolSelmora::CommandFrame TurntableProtocolSelmora::frame(uint8_t command, int32_t value)
{
    CommandFrame f{};
    f[0] = 0xEE;
    f[1] = command;
    putBe32(&f[2], value);
    f[6] = 0x9E;
    f[7] = checksum(f.data());
    return f;
}

bool TurntableProtocolSelmora::toCounts(float deg, int32_t *counts)
{
    return TurntableScaling::fitInt32(deg / 360.0f * 5120000.0f, counts);
}

bool TurntableProtocolSelmora::codeFrames(uint8_t code, float value, std::vector<Output> *out)
{
    out->clear();
    using namespace turnTableCmdIds;
    int32_t counts = 0;
    switch (code) {
    case InnerToAngle:
    case OuterToAngle: {
        if (!toCounts(value, &counts))
            return false;
        const int port = code == InnerToAngle ? 0 : 1;
        out->push_back({port, frame(kSettingA7, k20Deg)});
        out->push_back({port, frame(kSettingA5, k100Deg)});
        out->push_back({port, frame(kTarget, counts)});
        return true;
    }
    case InnerAtRate:
    case OuterAtRate: {
        if (!toCounts(value, &counts))
            return false;
        const int port = code == InnerAtRate ? 0 : 1;
        out->push_back({port, frame(kSettingA7, k50Deg)});
        out->push_back({port, frame(kRate, counts)});
        return true;
    }
    case InnerStop:
        out->push_back({0, frame(kStop, 0)});
        return true;
    case OuterStop:
        out->push_back({1, frame(kStop, 0)});
        return true;
    case 163:
        for (const auto &f : {frame(kZero, 0), frame(kSettingA5, k20Deg), frame(kSettingA7, k100Deg)}) {
            out->push_back({0, f});
            out->push_back({1, f});
        }
        return true;
    default:
        return true;
    }
}

int32_t TurntableProtocolSelmora::toTenThousandthDeg(int32_t counts)
{
    // |counts| × 360 / 512 stays below 2^31.
    return int32_t(int64_t(counts) * 360 / 512);
}

float TurntableProtocolSelmora::toDegrees(int32_t counts)
{
    return float(double(counts) / kCountsPerTurn * 360.0);
}

TurntableProtocolSelmora::DriveStatus TurntableProtocolSelmora::decodeStatus(const uint8_t *body)
{
    // body[0] is frame byte 1.
    DriveStatus s;
    s.status = body[0];
    s.position = getBe32(body + 1);
    s.rate = getBe32(body + 5);
    return s;
}

bool TurntableProtocolSelmora::push(uint8_t byte)
{
    switch (m_rx.state) {
    case 0:
        if (byte == 0xEE) {
            m_rx.length = 0;
            m_rx.sum = 0;
            m_rx.state = 1;
        }
        return false;
    case 1:
        // The status byte (the first stored) is outside the sum.
        if (m_rx.collect(byte, m_rx.length > 0))
            m_rx.state = 2;
        return false;
    case 2:
        m_rx.state = byte == 0x9E ? 3 : 0;
        return false;
    default:
        m_rx.state = 0;
        if (byte != m_rx.sum)
            return false;
        m_status = decodeStatus(m_rx.body.data());
        return true;
    }
}
