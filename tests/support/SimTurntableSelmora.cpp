#include "SimTurntableSelmora.h"

#include <cmath>

namespace {

constexpr double kCountsPerTurn = 5120000.0;

int32_t be32(const QByteArray &b, int at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 8 | uint8_t(b[at + i]);
    return int32_t(v);
}

void putBe32(QByteArray &b, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char(uint32_t(v) >> (24 - 8 * i)));
}

double toDeg(int32_t counts)
{
    return counts / kCountsPerTurn * 360.0;
}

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
    QByteArray &rx = rxBuffer(port);
    for (;;) {
        const int at = rx.indexOf(char(0xEE));
        if (at < 0) {
            rx.clear();
            return;
        }
        rx.remove(0, at);
        if (rx.size() < 8)
            return;
        uint8_t sum = 0;
        for (int i = 1; i <= 5; ++i)
            sum = uint8_t(sum + uint8_t(rx[i]));
        if (rx[6] != char(0x9E) || sum != uint8_t(rx[7])) {
            countBadFrame();
            rx.remove(0, 1);
            continue;
        }
        SimTurntableCommand c;
        c.port = port;
        c.ring = port + 1;
        c.code = uint8_t(rx[1]);
        c.value = toDeg(be32(rx, 2));
        c.frame = rx.left(8);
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
            m_moveSpeed[port] = std::fabs(c.value);
            break;
        case 0xA6:
            r.turnAt(c.value);
            break;
        default:
            break;
        }
        rx.remove(0, 8);
        record(c);
    }
}

QByteArray SimTurntableSelmora::statusFrame(int port)
{
    const SimTurntableRing &r = port == 0 ? m_inner : m_outer;
    QByteArray f;
    f.append(char(0xEE));
    f.append(char(r.mode() != SimTurntableRing::Mode::Hold ? 0x01 : 0x00));
    putBe32(f, toCounts(r.position()));
    putBe32(f, toCounts(r.rate()));
    uint8_t sum = 0;
    for (int i = 2; i < 10; ++i)
        sum = uint8_t(sum + uint8_t(f[i]));
    f.append(char(0x9E)).append(char(sum));
    return f;
}
