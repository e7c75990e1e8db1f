#include "SimTurntableVesko.h"

#include <cmath>

namespace {

uint32_t be24(const QByteArray &b, int at)
{
    return uint32_t(uint8_t(b[at])) << 16 | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2]));
}

void putBe24(QByteArray &b, uint32_t v)
{
    b.append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

uint32_t reported(double deg)
{
    double p = std::fmod(deg, 360.0);
    if (p < 0)
        p += 360.0;
    const uint32_t v = uint32_t(std::lround(p * 10000.0));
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
    QByteArray &rx = rxBuffer(port);
    for (;;) {
        const int at = rx.indexOf(QByteArray::fromHex("55AA"));
        if (at < 0) {
            rx = rx.right(1);
            return;
        }
        rx.remove(0, at);
        if (rx.size() < 16)
            return;
        uint16_t sum = 0;
        for (int i = 2; i <= 13; ++i)
            sum = uint16_t(sum + uint8_t(rx[i]));
        if ((uint16_t(uint8_t(rx[14])) << 8 | uint8_t(rx[15])) != sum) {
            countBadFrame();
            rx.remove(0, 1);
            continue;
        }
        SimTurntableCommand c;
        c.port = port;
        c.ring = uint8_t(rx[2]);
        c.code = uint8_t(rx[3]);
        const double sign = rx[4] == char(0x01) ? -1.0 : 1.0;
        c.frame = rx.left(16);
        SimTurntableRing &r = ring(c.ring == 2 ? 2 : 1);
        switch (c.code) {
        case 0x04:
            c.value = sign * be24(rx, 5) / 10000.0;
            c.moveRate = be24(rx, 8) / 1000.0;
            r.moveTo(c.value, c.moveRate);
            break;
        case 0x05:
            c.value = sign * be24(rx, 8) / 1000.0;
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
        rx.remove(0, 16);
        record(c);
    }
}

QByteArray SimTurntableVesko::statusFrame(int)
{
    QByteArray f = QByteArray::fromHex("55AA");
    const uint8_t counter = m_counter;
    f.append(char(counter));
    m_counter = uint8_t((counter + 1) % 100);
    f.append(char(statusByte(m_inner)));
    putBe24(f, reported(m_inner.position()));
    f.append(char(statusByte(m_outer)));
    putBe24(f, reported(m_outer.position()));
    uint8_t sum = 0;
    for (int i = 2; i < 11; ++i)
        sum = uint8_t(sum + uint8_t(f[i]));
    f.append(char(0)).append(char(sum));
    return f;
}
