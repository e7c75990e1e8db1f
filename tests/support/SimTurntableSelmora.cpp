/*
 * Simulates two independent drives, where the port a command arrives on selects the ring. Angles
 * and rates are both carried as signed big-endian counts. Each drive remembers its own move speed,
 * which later moves read, so a speed setting must precede the move it is meant for.
 */
#include "SimTurntableSelmora.h"

#include <cmath>

using namespace SimTurntableFields;

namespace {

constexpr double kCountsPerTurn = 5120000.0;

double toDeg(int32_t counts)
{
    return counts / kCountsPerTurn * 360.0;
}

// 90° gives 1280000 counts. The clamp keeps the cast defined once the unwrapped position passes
// about 419 turns.
int32_t toCounts(double deg)
{
    const double c = std::round(deg / 360.0 * kCountsPerTurn);
    return int32_t(std::max(-2147483648.0, std::min(2147483647.0, c)));
}

} // namespace

SimTurntableSelmora::SimTurntableSelmora() : SimTurntable(2, 4) {}

SimTurntableSelmora::~SimTurntableSelmora()
{
    stop();
}

void SimTurntableSelmora::onHostBytes(int port, const QByteArray &)
{
    takeCommandFrames(
        port, QByteArray(1, char(0xEE)), 8,
        [](const QByteArray &f) { return f[6] == char(0x9E) && sum(f, 1, 6) == uint8_t(f[7]); },
        [this, port](SimTurntableCommand &c) {
            const QByteArray &f = c.frame;
            c.ring = port + 1;
            c.code = uint8_t(f[1]);
            c.value = toDeg(be32(f, 2));
            SimTurntableRing &r = ring(c.ring);
            switch (c.code) {
            case 0xA2:
                r.stop();
                break;
            case 0xA3:
                r.moveTo(0, m_moveSpeed[port]);
                break;
            case 0xA4:
                c.moveRate = m_moveSpeed[port];
                r.moveTo(c.value, c.moveRate);
                break;
            case 0xA5:
                // Affects later moves only: a move under way keeps the rate that moveTo() copied.
                m_moveSpeed[port] = std::fabs(c.value);
                break;
            case 0xA6:
                r.turnAt(c.value);
                break;
            default:
                break;
            }
        });
}

QByteArray SimTurntableSelmora::statusFrame(int port)
{
    const SimTurntableRing &r = port == 0 ? m_inner : m_outer;
    QByteArray f;
    f.append(char(0xEE));
    f.append(char(r.mode() != SimTurntableRing::Mode::Hold ? 0x01 : 0x00));
    appendBe32(f, toCounts(r.position()));
    appendBe32(f, toCounts(r.rate()));
    // Sums the eight position and rate bytes; the moving flag at index 1 and the trailer stay out.
    f.append(char(0x9E)).append(char(sum(f, 2, 10)));
    return f;
}
