/*
 * Applies 17-byte commands to the rings, including switching each drive on and off, and reports
 * both rings in a 24-byte frame. Numbers are signed little-endian in units of 1e-4. While a drive
 * is off its ring ignores moves and turns, yet those commands are still logged.
 */
#include "SimTurntableVeskoHotheat.h"

#include <cmath>

using namespace SimTurntableFields;

namespace {

uint16_t statusWord(const SimTurntableRing &r)
{
    // An enabled ring at rest gives 0x0080, which goes out low byte first as 80 00.
    return uint16_t((r.enabled() ? 0x80 : 0) | (r.mode() != SimTurntableRing::Mode::Hold ? 0x01 : 0));
}

} // namespace

SimTurntableVeskoHotheat::SimTurntableVeskoHotheat() : SimTurntable(1, 10) {}

SimTurntableVeskoHotheat::~SimTurntableVeskoHotheat()
{
    stop();
}

void SimTurntableVeskoHotheat::onHostBytes(int port, const QByteArray &)
{
    takeCommandFrames(
        port, QByteArray::fromHex("EB9907"), 17, [](const QByteArray &f) { return sum(f, 2, 16) == uint8_t(f[16]); },
        [this](SimTurntableCommand &c) {
            const QByteArray &f = c.frame;
            c.ring = uint8_t(f[3]);
            c.code = uint8_t(f[4]);
            SimTurntableRing &r = ring(c.ring == 2 ? 2 : 1);
            switch (c.code) {
            case 0x81:
                c.value = le32(f, 5) / 10000.0;
                c.moveRate = le32(f, 9) / 10000.0;
                r.moveTo(c.value, c.moveRate);
                break;
            case 0x82:
                // A turn carries its rate at offset 9, where a move has its own rate; the angle
                // field at offset 5 is not read.
                c.value = le32(f, 9) / 10000.0;
                r.turnAt(c.value);
                break;
            case 0x80:
                r.stop();
                break;
            case 0x90:
                // Also stops the ring; switching the drive on again does not resume the old
                // motion.
                r.setEnabled(false);
                break;
            case 0x91:
                r.setEnabled(true);
                break;
            default:
                break;
            }
        });
}

QByteArray SimTurntableVeskoHotheat::statusFrame(int)
{
    QByteArray f = QByteArray::fromHex("EB9300");
    auto le16 = [&f](uint16_t v) { f.append(char(v)).append(char(v >> 8)); };
    le16(statusWord(m_inner));
    appendLe32(f, within180(m_inner.position()));
    appendLe32(f, int32_t(std::lround(m_inner.rate() * 10000.0)));
    le16(statusWord(m_outer));
    appendLe32(f, within180(m_outer.position()));
    appendLe32(f, int32_t(std::lround(m_outer.rate() * 10000.0)));
    // Index 2 up to 22, so the first two header bytes are left out of the sum.
    f.append(char(sum(f, 2, 23)));
    return f;
}
