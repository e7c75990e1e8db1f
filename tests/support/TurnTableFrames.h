// Status frames of the turntable makes put together from their field tables,
// independently of the receivers and simulators under test, and a receiver
// run over a byte stream. Header-only, plain Qt Core: the protocol tests use
// it without the test support library.
#pragma once
#include <QByteArray>
#include <QVector>

#include <cstdint>
#include <type_traits>

namespace TurnTableFrames {

inline void appendLe32(QByteArray &f, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        f.append(char(uint32_t(v) >> (8 * i)));
}

inline void appendLe16(QByteArray &f, uint16_t v)
{
    f.append(char(v)).append(char(v >> 8));
}

inline void appendBe24(QByteArray &f, uint32_t v)
{
    f.append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

inline void appendBe32(QByteArray &f, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        f.append(char(uint32_t(v) >> (24 - 8 * i)));
}

// Fields read back from a frame.
inline int32_t le32(const QByteArray &b, int at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return int32_t(v);
}
inline int32_t be32(const QByteArray &b, int at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 8 | uint8_t(b[at + i]);
    return int32_t(v);
}
inline uint32_t be24(const QByteArray &b, int at)
{
    return uint32_t(uint8_t(b[at])) << 16 | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2]));
}

// Sum of bytes from to before end, modulo 2^bits of T.
template <typename T = uint8_t>
inline T sum(const QByteArray &f, int from, int end)
{
    T s = 0;
    for (int i = from; i < end; ++i)
        s = T(s + uint8_t(f[i]));
    return s;
}

// QZ: 22 bytes, the sum of all before it.
inline QByteArray qz(int32_t ip, int32_t ir, uint8_t is, int32_t op, int32_t orate, uint8_t os)
{
    QByteArray f = QByteArray::fromHex("AAA555");
    appendLe32(f, ip);
    appendLe32(f, ir);
    f.append(char(is));
    appendLe32(f, op);
    appendLe32(f, orate);
    f.append(char(os));
    f.append(char(sum(f, 0, f.size())));
    return f;
}

// Vesko: 13 bytes; the check is the 8-bit sum of bytes 2-10, sent as two
// bytes (high first) unless checkHigh says otherwise.
inline QByteArray vesko(uint8_t counter, uint8_t is, uint32_t ip, uint8_t os, uint32_t op, int checkHigh = 0)
{
    QByteArray f = QByteArray::fromHex("55AA");
    f.append(char(counter));
    f.append(char(is));
    appendBe24(f, ip);
    f.append(char(os));
    appendBe24(f, op);
    f.append(char(checkHigh)).append(char(sum(f, 2, 11)));
    return f;
}

// Vesko with chamber: 24 bytes, the sum of bytes 2-22.
inline QByteArray veskoHotheat(uint16_t isw, int32_t ip, int32_t ir, uint16_t osw, int32_t op, int32_t orate)
{
    QByteArray f = QByteArray::fromHex("EB9300");
    appendLe16(f, isw);
    appendLe32(f, ip);
    appendLe32(f, ir);
    appendLe16(f, osw);
    appendLe32(f, op);
    appendLe32(f, orate);
    f.append(char(sum(f, 2, 23)));
    return f;
}

// Selmora, one drive: 12 bytes, the trailer and the sum of bytes 2-9.
inline QByteArray selmora(uint8_t status, int32_t pos, int32_t rate, uint8_t trailer = 0x9E)
{
    QByteArray f;
    f.append(char(0xEE)).append(char(status));
    appendBe32(f, pos);
    appendBe32(f, rate);
    f.append(char(trailer)).append(char(sum(f, 2, 10)));
    return f;
}

// Every status a fresh receiver of the make completes from the stream, in order.
template <class Receiver>
QVector<std::decay_t<decltype(std::declval<Receiver>().status())>> receiveAll(const QByteArray &in)
{
    Receiver rx;
    QVector<std::decay_t<decltype(rx.status())>> out;
    for (char c : in)
        if (rx.push(uint8_t(c)))
            out.append(rx.status());
    return out;
}

// How many statuses a fresh receiver completes from the stream; the last one
// in *last when there is one.
template <class Receiver, class Status>
int receiveCount(const QByteArray &in, Status *last)
{
    const auto got = receiveAll<Receiver>(in);
    if (last && !got.isEmpty())
        *last = got.last();
    return got.size();
}

} // namespace TurnTableFrames
