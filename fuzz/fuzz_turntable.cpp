// Fuzzes the turntable makes' status receivers and decoders, and their command
// builders with any float an operator field could produce.
// The first input byte picks the piece:
//   0-3: the rest is the byte stream of one make (QZ, vesko, vesko with chamber,
//        selmora); every completed frame is decoded as the worker does it, the
//        vesko rates through the rate filter (which must stay finite);
//   4:   the rest is a list of (code, 4-byte float) records for every make's
//        builder; a built frame must carry the value it was given.
#include "TurntableProtocolQZ.h"
#include "TurntableProtocolSelmora.h"
#include "TurntableProtocolVesko.h"
#include "TurntableProtocolVeskoHotheat.h"
#include "TurntableVeskoRateFilter.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void streams(uint8_t which, const uint8_t *data, size_t size)
{
    switch (which) {
    case 0: {
        TurntableProtocolQZ rx;
        for (size_t i = 0; i < size; ++i)
            if (rx.push(data[i])) {
                const auto frame = TurntableProtocolQZ::statusFrame(rx.status());
                // A good frame is the last 22 bytes fed.
                check(i + 1 >= frame.size() && std::memcmp(frame.data(), data + i + 1 - frame.size(), frame.size()) == 0);
            }
        break;
    }
    case 1: {
        TurntableProtocolVesko rx;
        TurntableVeskoRateFilter rates;
        for (size_t i = 0; i < size; ++i)
            if (rx.push(data[i])) {
                const auto &s = rx.status();
                check(s.innerPosition < (1u << 24) && s.outerPosition < (1u << 24));
                rates.update(s.counter, float(s.innerPosition / 10000.0), float(s.outerPosition / 10000.0));
                check(std::isfinite(rates.innerRate()) && std::isfinite(rates.outerRate()));
                // What the worker publishes fits its 32-bit fields.
                check(std::fabs(rates.innerRate() * 10000.0f) < 2147483648.0f);
            }
        break;
    }
    case 2: {
        TurntableProtocolVeskoHotheat rx;
        for (size_t i = 0; i < size; ++i)
            if (rx.push(data[i]))
                (void)rx.status();
        break;
    }
    default: {
        TurntableProtocolSelmora rx1, rx2;
        for (size_t i = 0; i < size; ++i) {
            // Alternate bytes between the two ports' receivers, as two drives interleave.
            TurntableProtocolSelmora &rx = (i & 1) ? rx2 : rx1;
            if (rx.push(data[i])) {
                const auto &s = rx.status();
                const int32_t p = TurntableProtocolSelmora::toTenThousandthDeg(s.position);
                check((s.position >= 0) == (p >= 0) || p == 0);
                check(std::fabs(double(p)) <= std::fabs(double(s.position)));
                check(std::isfinite(TurntableProtocolSelmora::toDegrees(s.position)));
            }
        }
        break;
    }
    }
}

void builders(const uint8_t *data, size_t size)
{
    for (size_t i = 0; i + 5 <= size; i += 5) {
        const uint8_t code = data[i];
        float value;
        std::memcpy(&value, data + i + 1, 4);

        int32_t p1 = 0;
        uint32_t p3 = 0;
        if (TurntableProtocolQZ::generalParams(value, value, &p1, &p3)) {
            check(std::isfinite(value));
            check(std::fabs(double(p1) - double(value) * 10000.0) < 1.0 + std::fabs(double(value)) * 10000.0 * 1e-6);
        }

        std::vector<TurntableProtocolVesko::CommandFrame> v;
        if (TurntableProtocolVesko::codeFrames(code, value, &v)) {
            for (const auto &f : v) {
                check(TurntableProtocolVesko::checksum(f.data()) == uint16_t(f[14] << 8 | f[15]));
                if (f[3] == TurntableProtocolVesko::kMove) {
                    const double m = double(uint32_t(f[5]) << 16 | uint32_t(f[6]) << 8 | f[7]) / 10000.0;
                    check(std::fabs(m - std::fabs(double(value))) < 0.001 + std::fabs(double(value)) * 1e-6);
                    check((f[4] == 1) == (value < 0));
                }
            }
        } else {
            check(v.empty());
        }

        std::vector<CMMD_STRUCT_VESKO> h;
        if (TurntableProtocolVeskoHotheat::codeFrames(code, value, &h))
            for (const auto &f : h)
                check(TurntableProtocolVeskoHotheat::checksum(f) == f.bytes[16]);

        std::vector<TurntableProtocolSelmora::Output> s;
        if (TurntableProtocolSelmora::codeFrames(code, value, &s)) {
            for (const auto &o : s) {
                check(o.port == 0 || o.port == 1);
                check(TurntableProtocolSelmora::checksum(o.frame.data()) == o.frame[7] && o.frame[6] == 0x9E);
            }
        } else {
            check(s.empty());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 5;
    if (mode < 4)
        streams(mode, data + 1, size - 1);
    else
        builders(data + 1, size - 1);
    return 0;
}
