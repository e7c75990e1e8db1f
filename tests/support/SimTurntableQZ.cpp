/*
 * Decodes 14-byte commands into ring actions and reports both rings in one 22-byte frame. The base
 * calls both overrides with its lock held, so they use the rings directly. Angles and rates travel
 * as little-endian integers in units of 1e-4.
 */
#include "SimTurntableQZ.h"

#include <cmath>

using namespace SimTurntableFields;

namespace {

uint8_t statusByte(const SimTurntableRing &r)
{
    return uint8_t((r.enabled() ? 0x01 : 0) | (r.mode() != SimTurntableRing::Mode::Hold ? 0x02 : 0));
}

} // namespace

SimTurntableQZ::SimTurntableQZ() : SimTurntable(1, 20) {}

SimTurntableQZ::~SimTurntableQZ()
{
    // Must happen here: once this destructor ends, the overrides that the line threads call are
    // gone.
    stop();
}

void SimTurntableQZ::onHostBytes(int port, const QByteArray &)
{
    takeCommandFrames(
        port, QByteArray::fromHex("AAA555"), 14, [](const QByteArray &f) { return sum(f, 0, 13) == uint8_t(f[13]); },
        [this](SimTurntableCommand &c) {
            const QByteArray &f = c.frame;
            c.code = uint8_t(f[3]);
            c.value = le32(f, 4) / 10000.0;
            c.param2 = uint8_t(f[8]);
            // Read as unsigned, unlike the value above, so a move rate never comes out negative.
            c.moveRate = uint32_t(le32(f, 9)) / 10000.0;
            // The code's high nibble picks the ring: 0x21 gives 2 (outer), 0x1F gives 1 (inner).
            c.ring = (c.code >> 4) == 2 ? 2 : 1;
            SimTurntableRing &r = ring(c.ring);
            switch (c.code) {
            case 0x11: case 0x21: case 0x12:
                r.moveTo(c.value, c.moveRate);
                break;
            case 0x13: case 0x23:
                r.turnAt(c.value);
                break;
            case 0x1F: case 0x2F:
                r.stop();
                break;
            case 0x1E: case 0x2E:
                // Zero switches the drive on; any other value switches it off, which also stops
                // the ring.
                r.setEnabled(c.param2 == 0x00);
                break;
            default:
                break;
            }
        });
}

QByteArray SimTurntableQZ::statusFrame(int)
{
    QByteArray f = QByteArray::fromHex("AAA555");
    appendLe32(f, within180(m_inner.position()));
    appendLe32(f, int32_t(std::lround(m_inner.rate() * 10000.0)));
    f.append(char(statusByte(m_inner)));
    appendLe32(f, within180(m_outer.position()));
    appendLe32(f, int32_t(std::lround(m_outer.rate() * 10000.0)));
    f.append(char(statusByte(m_outer)));
    // Covers the 21 bytes so far, header included, and becomes the 22nd.
    f.append(char(sum(f, 0, f.size())));
    return f;
}
