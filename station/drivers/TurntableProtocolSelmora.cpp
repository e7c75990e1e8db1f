#include "TurntableProtocolSelmora.h"

#include "TurntableScaling.h"

namespace {

void putBe32(uint8_t *p, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(uint32_t(v) >> (24 - 8 * i));
}

int32_t getBe32(const uint8_t *p)
{
    return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

} // namespace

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
    int32_t counts = 0;
    switch (code) {
    case 17:
    case 33: {
        if (!toCounts(value, &counts))
            return false;
        const int port = code == 17 ? 0 : 1;
        out->push_back({port, frame(kSettingA7, k20Deg)});
        out->push_back({port, frame(kSettingA5, k100Deg)});
        out->push_back({port, frame(kTarget, counts)});
        return true;
    }
    case 19:
    case 35: {
        if (!toCounts(value, &counts))
            return false;
        const int port = code == 19 ? 0 : 1;
        out->push_back({port, frame(kSettingA7, k50Deg)});
        out->push_back({port, frame(kRate, counts)});
        return true;
    }
    case 31:
        out->push_back({0, frame(kStop, 0)});
        return true;
    case 47:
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

void TurntableProtocolSelmora::reset()
{
    m_state = 0;
    m_length = 0;
    m_sum = 0;
}

bool TurntableProtocolSelmora::push(uint8_t byte)
{
    switch (m_state) {
    case 0:
        if (byte == 0xEE) {
            m_length = 0;
            m_sum = 0;
            m_state = 1;
        }
        return false;
    case 1:
        if (m_length < m_body.size()) {
            m_body[m_length++] = byte;
            // The status byte (the first stored) is outside the sum.
            if (m_length > 1)
                m_sum = uint8_t(m_sum + byte);
        }
        if (m_length >= m_body.size())
            m_state = 2;
        return false;
    case 2:
        m_state = byte == 0x9E ? 3 : 0;
        return false;
    default:
        m_state = 0;
        if (byte != m_sum)
            return false;
        m_status = decodeStatus(m_body.data());
        return true;
    }
}
