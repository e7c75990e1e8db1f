/*
 * Turns 16-byte commands into ring actions and packs both rings into a 13-byte frame with a
 * running counter. Command angles and rates are unsigned 24-bit magnitudes with a separate sign
 * byte. Angles count in 1e-4 degree, rates in 1e-3 degree per second.
 */
#include "SimTurntableVesko.h"

#include <cmath>

using namespace SimTurntableFields;

namespace {

uint32_t reported(double deg)
{
    double p = std::fmod(deg, 360.0);
    if (p < 0)
        p += 360.0;
    const uint32_t v = uint32_t(std::lround(p * 10000.0));
    // Rounding can reach a full turn: 359.99996° gives 3600000, which has to be reported as 0.
    return v >= 3600000 ? 0 : v;
}

uint8_t statusByte(const SimTurntableRing &r)
{
    return uint8_t(r.mode() != SimTurntableRing::Mode::Hold ? 0x01 : 0x00);
}

} // namespace

SimTurntableVesko::SimTurntableVesko() : SimTurntable(1, 10) {}

SimTurntableVesko::~SimTurntableVesko()
{
    stop();
}

void SimTurntableVesko::setNextCounter(uint8_t counter)
{
    m_counter = counter;
}

void SimTurntableVesko::onHostBytes(int port, const QByteArray &)
{
    takeCommandFrames(
        port, QByteArray::fromHex("55AA"), 16,
        [](const QByteArray &f) { return (uint16_t(uint8_t(f[14])) << 8 | uint8_t(f[15])) == sum<uint16_t>(f, 2, 14); },
        [this](SimTurntableCommand &c) {
            const QByteArray &f = c.frame;
            c.ring = uint8_t(f[2]);
            c.code = uint8_t(f[3]);
            // The sign applies to the angle of a move or the rate of a turn, never to a move's
            // rate: 900000 with sign byte 1 is -90°.
            const double sign = f[4] == char(0x01) ? -1.0 : 1.0;
            // Any ring byte other than 2 drives the inner ring, while the logged command keeps the
            // byte as received.
            SimTurntableRing &r = ring(c.ring == 2 ? 2 : 1);
            switch (c.code) {
            case 0x04:
                c.value = sign * be24(f, 5) / 10000.0;
                c.moveRate = be24(f, 8) / 1000.0;
                r.moveTo(c.value, c.moveRate);
                break;
            case 0x05:
                c.value = sign * be24(f, 8) / 1000.0;
                r.turnAt(c.value);
                break;
            case 0x02:
                r.stop();
                break;
            case 0x03:
                r.moveTo(0, 50);
                break;
            default:
                break;
            }
        });
}

QByteArray SimTurntableVesko::statusFrame(int)
{
    QByteArray f = QByteArray::fromHex("55AA");
    const uint8_t counter = m_counter;
    f.append(char(counter));
    // 99 is followed by 0. A set value of 150 is sent as it is and followed by 51.
    m_counter = uint8_t((counter + 1) % 100);
    f.append(char(statusByte(m_inner)));
    appendBe24(f, reported(m_inner.position()));
    f.append(char(statusByte(m_outer)));
    appendBe24(f, reported(m_outer.position()));
    f.append(char(0)).append(char(sum(f, 2, 11)));
    return f;
}
