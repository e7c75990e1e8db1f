#include "SimTurntableQZ.h"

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

uint8_t statusByte(const SimTurntableRing &r)
{
    return uint8_t((r.enabled() ? 0x01 : 0) | (r.mode() != SimTurntableRing::Mode::Hold ? 0x02 : 0));
}

} // namespace

SimTurntableQZ::SimTurntableQZ() : SimTurntable(1, 20) {}

SimTurntableQZ::~SimTurntableQZ()
{
    stop();
}

void SimTurntableQZ::onHostBytes(int port, const QByteArray &)
{
    QByteArray &rx = rxBuffer(port);
    for (;;) {
        const int at = rx.indexOf(QByteArray::fromHex("AAA555"));
        if (at < 0) {
            rx = rx.right(2);
            return;
        }
        rx.remove(0, at);
        if (rx.size() < 14)
            return;
        uint8_t sum = 0;
        for (int i = 0; i < 13; ++i)
            sum = uint8_t(sum + uint8_t(rx[i]));
        if (sum != uint8_t(rx[13])) {
            countBadFrame();
            rx.remove(0, 1);
            continue;
        }
        SimTurntableCommand c;
        c.port = port;
        c.code = uint8_t(rx[3]);
        c.value = le32(rx, 4) / 10000.0;
        c.param2 = uint8_t(rx[8]);
        c.moveRate = uint32_t(le32(rx, 9)) / 10000.0;
        c.frame = rx.left(14);
        c.ring = (c.code >> 4) == 2 ? 2 : 1;
        rx.remove(0, 14);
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
            r.setEnabled(c.param2 == 0x00);
            break;
        default:
            break;
        }
        record(c);
    }
}

QByteArray SimTurntableQZ::statusFrame(int)
{
    QByteArray f = QByteArray::fromHex("AAA555");
    putLe32(f, reported(m_inner.position()));
    putLe32(f, int32_t(std::lround(m_inner.rate() * 10000.0)));
    f.append(char(statusByte(m_inner)));
    putLe32(f, reported(m_outer.position()));
    putLe32(f, int32_t(std::lround(m_outer.rate() * 10000.0)));
    f.append(char(statusByte(m_outer)));
    uint8_t sum = 0;
    for (char ch : f)
        sum = uint8_t(sum + uint8_t(ch));
    f.append(char(sum));
    return f;
}
