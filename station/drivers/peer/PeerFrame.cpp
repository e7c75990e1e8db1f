#include "PeerFrame.h"

#include "FrameCodec.h"

#include <cmath>
#include <cstring>

std::array<uint8_t, PeerFrame::kSize> PeerFrame::build(float chamberTemp)
{
    uint8_t payload[kPayloadLength] = {};
    std::memcpy(payload, &chamberTemp, sizeof chamberTemp); // little-endian host
    std::array<uint8_t, kSize> frame{};
    FrameCodec::writeFrame(frame.data(), false, kId, payload, kPayloadLength);
    return frame;
}

bool PeerFrame::usableTemperature(float t)
{
    return std::isfinite(t) && t >= kLowestTemp && t <= kHighestTemp;
}

PeerFrame::Heard PeerFrame::heard(uint16_t id, const uint8_t *payload, size_t length, bool slaveMode)
{
    Heard h;
    if (id != kId || !slaveMode)
        return h;
    h.hasTemperature = true;
    // A shorter frame would leave an earlier frame's bytes in the float.
    if (length < sizeof(float))
        return h;
    std::memcpy(&h.temperature, payload, sizeof h.temperature);
    h.usable = usableTemperature(h.temperature);
    return h;
}
