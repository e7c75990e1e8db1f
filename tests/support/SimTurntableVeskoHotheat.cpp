#include "SimTurntableVeskoHotheat.h"

#include <cmath>

namespace {

int32_t le32(const QByteArray &b, int at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return int32_t(v);
}

void putLe32(QByteArray &b, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char(uint32_t(v) >> (8 * i)));
}

int32_t reported(double deg)
{
    double p = std::fmod(deg, 360.0);
    if (p > 180.0)
        p -= 360.0;
    if (p <= -180.0)
        p += 360.0;
    return int32_t(std::lround(p * 10000.0));
}

uint16_t statusWord(const SimTurntableRing &r)
{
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
    QByteArray &rx = rxBuffer(port);
    for (;;) {
        const int at = rx.indexOf(QByteArray::fromHex("EB9907"));
        if (at < 0) {
            rx = rx.right(2);
            return;
        }
        rx.remove(0, at);
        if (rx.size() < 17)
            return;
        uint8_t sum = 0;
        for (int i = 2; i <= 15; ++i)
            sum = uint8_t(sum + uint8_t(rx[i]));
        if (sum != uint8_t(rx[16])) {
            countBadFrame();
            rx.remove(0, 1);
            continue;
        }
        SimTurntableCommand c;
        c.port = port;
        c.ring = uint8_t(rx[3]);
        c.code = uint8_t(rx[4]);
        c.frame = rx.left(17);
        SimTurntableRing &r = ring(c.ring == 2 ? 2 : 1);
        switch (c.code) {
        case 0x81:
            c.value = le32(rx, 5) / 10000.0;
            c.moveRate = le32(rx, 9) / 10000.0;
            r.moveTo(c.value, c.moveRate);
            break;
        case 0x82:
            c.value = le32(rx, 9) / 10000.0;
            r.turnAt(c.value);
            break;
        case 0x80:
            r.stop();
            break;
        case 0x90:
            r.setEnabled(false);
            break;
        case 0x91:
            r.setEnabled(true);
            break;
        default:
            break;
        }
        rx.remove(0, 17);
        record(c);
    }
}

QByteArray SimTurntableVeskoHotheat::statusFrame(int)
{
    QByteArray f = QByteArray::fromHex("EB9300");
    auto le16 = [&f](uint16_t v) { f.append(char(v)).append(char(v >> 8)); };
    le16(statusWord(m_inner));
    putLe32(f, reported(m_inner.position()));
    putLe32(f, int32_t(std::lround(m_inner.rate() * 10000.0)));
    le16(statusWord(m_outer));
    putLe32(f, reported(m_outer.position()));
    putLe32(f, int32_t(std::lround(m_outer.rate() * 10000.0)));
    uint8_t sum = 0;
    for (int i = 2; i < 23; ++i)
        sum = uint8_t(sum + uint8_t(f[i]));
    f.append(char(sum));
    return f;
}
