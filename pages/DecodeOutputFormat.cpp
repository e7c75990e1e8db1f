#include "DecodeOutputFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Little-endian fields at fixed offsets.
inline uint32_t u32(const uint8_t *p, size_t off)
{
    return uint32_t(p[off]) | uint32_t(p[off + 1]) << 8 | uint32_t(p[off + 2]) << 16 | uint32_t(p[off + 3]) << 24;
}
inline int32_t i32(const uint8_t *p, size_t off) { return int32_t(u32(p, off)); }
inline uint16_t u16(const uint8_t *p, size_t off) { return uint16_t(p[off] | p[off + 1] << 8); }
inline int16_t i16(const uint8_t *p, size_t off) { return int16_t(u16(p, off)); }
inline float f32(const uint8_t *p, size_t off)
{
    const uint32_t bits = u32(p, off);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline void putU(std::string &out, uint64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(r.ptr - buf));
}
inline void putI(std::string &out, int64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(r.ptr - buf));
}
// As printf("%g") in the C locale (six significant digits).
inline void putG(std::string &out, double v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    out.append(buf, size_t(r.ptr - buf));
}
// As printf("%.*f") in the C locale; the values come from floats, so 64
// characters always suffice.
inline void putFixed(std::string &out, double v, int decimals)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    out.append(buf, size_t(r.ptr - buf));
}
// value / 10^7 with exactly seven decimals, done in integers so it is exact.
inline void putDegE7(std::string &out, int32_t v)
{
    int64_t a = v;
    if (a < 0) {
        out.push_back('-');
        a = -a;
    }
    putU(out, uint64_t(a / 10000000));
    char frac[8];
    int64_t f = a % 10000000;
    for (int k = 6; k >= 0; --k) {
        frac[k] = char('0' + f % 10);
        f /= 10;
    }
    frac[7] = 0;
    out.push_back('.');
    out.append(frac, 7);
}

// A float as printf("%g") of its value: six significant digits, rounded from
// the exact binary value (half to even), the fixed form for decimal exponents
// -4 to 5 and the exponent form otherwise, no trailing zeros; "inf", "-inf",
// "nan", "-nan". Exact in the C++ library for every float, and free of the C
// library's locale.
inline void putFloatG(std::string &out, float v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    out.append(buf, size_t(r.ptr - buf));
}

constexpr const char *kShortHeader =
    "%time_us,accx,accy,accz,gyrox,gyroy,gyroz,temperature,roll,pitch,yaw,mx,my,mz\n";

std::string buildLongHeader()
{
    std::string h;
    for (const char *n : {"%time_us", "accx", "accy", "accz", "gyrox", "gyroy", "gyroz", "temperature", "baro", "mx",
                          "my", "mz", "gps.recv_time_us", "gps.fixtype", "gps.numSV", "gps.lat", "gps.lon", "gps.alt",
                          "gps.vn", "gps.ve", "gps.vd", "gps.hacc", "gps.vacc", "gps.sacc", "gps.headacc",
                          "gps.pdop"}) {
        h += n;
        h += ',';
    }
    for (int k = 1; k <= 10; ++k)
        for (const char *f : {".id", ".dis", ".fp_rssi", ".rx_rssi"})
            h += "uwb_frameNode" + std::to_string(k) + f + ",";
    for (int k = 1; k <= 10; ++k)
        for (const char *f : {".id", ".time_us", ".lat", ".lon", ".alt", ".calcul_lat", ".calcul_lon", ".calcul_alt"})
            h += "uwb_passNode" + std::to_string(k) + f + ",";
    h += '\n';
    return h;
}

// UTF-8 whatever the machine's locale, so the file reads the same everywhere.
constexpr const char *kInsHeader =
    u8"GPS周内毫秒,加速度(g)x,加速度(g)y,加速度(g)z,角速度(deg/s)x,角速度(deg/s)y,角速度(deg/s)z,纬度,经度,高度,"
    u8"北向速度,东向速度,地向速度,地速,横滚,俯仰,航向,RTK状态,RTK周内毫秒,RTK星数,RTK差分延时,RTK速度精度,"
    u8"RTK位置精度,RTK纬度,RTK经度,RTK高度,RTK地速,RTK航迹角,RTK定向状态,RTK定向精度,RTK方位角,\n";

// Bottom-board layout of types 2 to 4.
struct BoardLayout {
    int samples = 0; // N further samples per IMU record
    int tail = 0;    // T, start of the status tail
    int record = 0;  // L
    int payload = 0; // bytes the row reads
};
BoardLayout boardLayout(uint16_t type)
{
    BoardLayout b;
    b.samples = type == 2 ? 4 : type == 3 ? 8 : 32;
    b.tail = 32 + 28 * b.samples;
    b.record = b.tail + 112;
    b.payload = 8 + 16 * b.record + 32;
    return b;
}
bool boardId(uint16_t type, uint32_t id)
{
    switch (type) {
    case 2:
        return id == 46774 || id == 46776;
    case 3:
        return id == 46773;
    case 4:
        return id == 46772;
    default:
        return false;
    }
}

std::string buildBoardHeader(uint16_t type)
{
    const BoardLayout b = boardLayout(type);
    std::string h = "%";
    for (int g = 0; g < 16; ++g) {
        const std::string gs = std::to_string(g);
        for (int i = 0; i < b.samples; ++i)
            for (int j = 0; j < 7; ++j)
                h += "imu" + gs + "-" + std::to_string(i) + "-" + std::to_string(j) + ",";
        for (const char *n : {"calib_flag", "imu_fCode", "config_fCode", "calibParam_fCode", "_6pos_count",
                              "imu_range", "imu_type", "gyro_fuse_num", "accel_fuse_num", "time_ms", "hardware_ver",
                              "software_ver", "baud", "lp_type", "sn"}) {
            h += n;
            h += ',';
        }
        for (int j = 0; j < 7; ++j)
            h += "imu_fused" + gs + "-" + std::to_string(j) + ",";
        if (type == 2)
            h += "calib_status,time_stable_us,time_consume_us,";
        else if (type == 3)
            h += "rev,";
        else
            h += "calib_status,";
    }
    for (int c = 0; c < 16; ++c)
        h += "error_count,";
    h += "time_us,index,\n";
    return h;
}

std::string buildNineHeader()
{
    std::string h = "%t1";
    for (int g = 0; g < 4; ++g)
        for (int m = 0; m < 8; ++m) {
            for (int c = 0; c < 6; ++c) {
                if (m == 0 && c == 0)
                    h += ",imu" + std::to_string(g) + "0_0";
                else
                    h += ",imu" + std::to_string(m) + "_" + std::to_string(c);
            }
            h += ",temp_" + std::to_string(m);
        }
    for (int c = 0; c < 6; ++c)
        h += ",imu8_" + std::to_string(c);
    h += ",temp_8,index\n";
    return h;
}

void ahrsRow(std::string &out, const uint8_t *p, bool withMag)
{
    putU(out, u32(p, 0));
    for (int off : {16, 20, 24, 28, 32, 36, 40, 8, 4, 12}) {
        out.push_back(',');
        putFloatG(out, f32(p, off));
    }
    if (withMag)
        for (int off : {44, 48, 52}) {
            out.push_back(',');
            putFloatG(out, f32(p, off));
        }
    out.push_back('\n');
}

void longRow(std::string &out, const uint8_t *p)
{
    auto g = [&](int off) {
        putFloatG(out, f32(p, off));
        out.push_back(',');
    };
    putU(out, u32(p, 0));
    out.push_back(',');
    for (int off : {20, 24, 28, 8, 12, 16, 32, 36, 40, 44, 48})
        g(off);
    putU(out, u32(p, 56));
    out.push_back(',');
    putU(out, p[68]);
    out.push_back(',');
    putU(out, p[69]);
    out.push_back(',');
    for (int off : {70, 74, 78}) {
        putI(out, i32(p, off));
        out.push_back(',');
    }
    for (int off = 82; off <= 110; off += 4)
        g(off);
    for (int k = 0; k < 10; ++k) {
        const int base = 130 + 16 * k;
        putU(out, u32(p, base));
        out.push_back(',');
        g(base + 4);
        g(base + 8);
        g(base + 12);
    }
    for (int k = 0; k < 10; ++k) {
        const int base = 322 + 70 * k;
        putU(out, u32(p, base));
        out.push_back(',');
        putU(out, u32(p, base + 4));
        out.push_back(',');
        for (int off = 8; off <= 28; off += 4) {
            putI(out, i32(p, base + off));
            out.push_back(',');
        }
    }
    out.push_back('\n');
}

void boardRow(std::string &out, uint16_t type, const uint8_t *p)
{
    const BoardLayout b = boardLayout(type);
    auto uv = [&](uint64_t v) {
        putU(out, v);
        out.push_back(',');
    };
    auto gv = [&](float v) {
        putFloatG(out, v);
        out.push_back(',');
    };
    for (int g = 0; g < 16; ++g) {
        const uint8_t *r = p + 8 + g * b.record;
        const int t = b.tail;
        for (int k = 0; k < b.samples * 7; ++k)
            gv(f32(r, size_t(32 + 4 * k)));
        uv(u32(r, t + 4));
        uv(r[t + 16]);
        uv(r[t + 17]);
        uv(r[t + 18]);
        uv(u32(r, t + 12));
        uv(r[t + 24]);
        uv(r[t + 25]);
        uv(r[t + 26]);
        uv(r[t + 27]);
        uv(u32(r, 0));
        uv(u32(r, t + 68));
        uv(u32(r, t + 64));
        uv(r[t + 19]);
        uv(r[t + 20]);
        putU(out, r[t + 72]);
        putU(out, r[t + 73]);
        putU(out, r[t + 74]);
        out.push_back(',');
        for (int j = 0; j < 7; ++j)
            gv(f32(r, size_t(4 + 4 * j)));
        uv(u32(r, t));
        if (type == 2) {
            uv(u16(r, t + 28));
            uv(u16(r, t + 30));
        }
    }
    const int counters = 8 + 16 * b.record;
    for (int c = 0; c < 16; ++c)
        uv(u16(p, size_t(counters + 2 * c)));
    uv(u32(p, 0));
    uv(u32(p, 4));
    out.push_back('\n');
}

void nineRow(std::string &out, const uint8_t *p)
{
    putU(out, u32(p, 0));
    for (int k = 0; k < 231; ++k) {
        out.push_back(',');
        putFloatG(out, f32(p, size_t(4 + 4 * k)));
    }
    out.push_back(',');
    putU(out, u32(p, 928));
    out.push_back('\n');
}

// Bytes a row of this type and id reads, 0 when the pair gives no row.
int rowLayoutSize(uint16_t type, uint32_t id)
{
    switch (type) {
    case 0:
        return id == 2 ? 44 : id == 3 ? 56 : id == 265 ? 1162 : 0;
    case 1:
        return id == 81 ? DecodeOutputFormat::kRec81
               : id == 82 ? DecodeOutputFormat::kRec82
               : id == 83 ? DecodeOutputFormat::kRec83
                          : 0;
    case 2:
    case 3:
    case 4:
        return boardId(type, id) ? boardLayout(type).payload : 0;
    case 5:
        return id == 1 ? 932 : 0;
    default:
        return 0;
    }
}

} // namespace

bool DecodeOutputFormat::givesRows(uint16_t type, uint32_t id)
{
    return rowLayoutSize(type, id) != 0;
}

int DecodeOutputFormat::rowBytes(uint16_t type, uint32_t id)
{
    return rowLayoutSize(type, id);
}

void DecodeOutputFormat::appendFloat(std::string &out, float value)
{
    putFloatG(out, value);
}

bool DecodeOutputFormat::appendHeader(std::string &out, uint16_t type, uint32_t firstId)
{
    switch (type) {
    case 0:
        if (firstId == 265) {
            static const std::string longHeader = buildLongHeader();
            out += longHeader;
        } else {
            out += kShortHeader;
        }
        return true;
    case 1:
        out += kInsHeader;
        return true;
    case 2: {
        static const std::string h = buildBoardHeader(2);
        out += h;
        return true;
    }
    case 3: {
        static const std::string h = buildBoardHeader(3);
        out += h;
        return true;
    }
    case 4: {
        static const std::string h = buildBoardHeader(4);
        out += h;
        return true;
    }
    case 5: {
        static const std::string h = buildNineHeader();
        out += h;
        return true;
    }
    default:
        return false;
    }
}

void DecodeOutputFormat::reset()
{
    std::memset(m_rec81, 0, sizeof m_rec81);
    std::memset(m_rec82, 0, sizeof m_rec82);
    std::memset(m_rec83, 0, sizeof m_rec83);
}

bool DecodeOutputFormat::storeInsRecord(uint32_t id, const uint8_t *payload, uint32_t length)
{
    uint8_t *rec = id == 81 ? m_rec81 : id == 82 ? m_rec82 : id == 83 ? m_rec83 : nullptr;
    if (!rec)
        return false;
    const uint32_t size = uint32_t(id == 81 ? kRec81 : id == 82 ? kRec82 : kRec83);
    const uint32_t copied = std::min(size, length);
    std::memcpy(rec, payload, copied);
    std::memset(rec + copied, 0, size - copied);
    return true;
}

bool DecodeOutputFormat::appendRow(std::string &out, uint16_t type, uint32_t id, const uint8_t *payload,
                                   uint32_t length)
{
    const int need = rowLayoutSize(type, id);
    if (need == 0)
        return false;
    if (type == 1) {
        storeInsRecord(id, payload, length);
        appendInsRow(out);
        return true;
    }
    // A short frame reads zeros beyond its end, never bytes of an earlier frame.
    const uint8_t *p = payload;
    thread_local std::vector<uint8_t> padded;
    if (length < uint32_t(need)) {
        padded.assign(size_t(need), 0);
        std::memcpy(padded.data(), payload, length);
        p = padded.data();
    }
    switch (type) {
    case 0:
        if (id == 265)
            longRow(out, p);
        else
            ahrsRow(out, p, id == 3);
        return true;
    case 2:
    case 3:
    case 4:
        boardRow(out, type, p);
        return true;
    case 5:
        nineRow(out, p);
        return true;
    default:
        return false;
    }
}

void DecodeOutputFormat::appendInsRow(std::string &out) const
{
    auto sep = [&] { out.push_back(','); };
    const uint8_t *a = m_rec81;
    putU(out, u32(a, 0));
    sep();
    for (int off : {18, 22, 26, 6, 10, 14}) {
        putFloatG(out, f32(a, off));
        sep();
    }
    putDegE7(out, i32(a, 74));
    sep();
    putDegE7(out, i32(a, 78));
    sep();
    putFixed(out, double(float(i32(a, 82)) / 1000.0f), 3);
    sep();
    const float vn = f32(a, 62), ve = f32(a, 66), vd = f32(a, 70);
    for (float v : {vn, ve, vd}) {
        putFixed(out, double(v), 3);
        sep();
    }
    const float speed = std::sqrt(vn * vn + ve * ve + vd * vd);
    putFixed(out, double(speed), 3);
    sep();
    for (int off : {50, 54, 58}) {
        putFloatG(out, f32(a, off));
        sep();
    }

    const uint8_t *b = m_rec82;
    putU(out, b[14]);
    sep();
    putU(out, u32(b, 0));
    sep();
    putU(out, b[15]);
    sep();
    putU(out, u16(b, 57));
    sep();
    putI(out, i16(b, 53) / 100);
    sep();
    putI(out, i16(b, 49) / 100);
    sep();
    putDegE7(out, i32(b, 17));
    sep();
    putDegE7(out, i32(b, 21));
    sep();
    putG(out, double(i32(b, 25)) / 1000.0);
    sep();
    putFixed(out, double(f32(b, 41)), 3);
    sep();
    putFloatG(out, f32(b, 45));
    sep();

    const uint8_t *c = m_rec83;
    putU(out, c[4]);
    sep();
    putFloatG(out, f32(c, 9));
    sep();
    putFloatG(out, f32(c, 5));
    sep();
    out.push_back('\n');
}
