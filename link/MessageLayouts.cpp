#include "MessageLayouts.h"

size_t requiredPayloadLength(uint16_t id)
{
    switch (id) {
    case MsgId::Identity: return 34;
    case MsgId::NineAxis: return 928;
    case MsgId::Ahrs: return 44;
    case MsgId::AhrsMag: return 56;
    case MsgId::Board46772: return 16680;
    case MsgId::Board46773: return 5928;
    case MsgId::Board46774:
    case MsgId::Board46776: return 4136;
    case MsgId::BoardImu1911: return sizeof(ImuStatusRecord);
    case MsgId::Screening: return 8 + sizeof(ScreeningBlock);
    case MsgId::FactoryK500: return sizeof(FactoryK500TestRecord);
    case MsgId::Factory835: return sizeof(Factory835TestRecord);
    case MsgId::FirmwareInfo: return sizeof(FirmwareInfoRecord);
    case MsgId::Ins134:
    case MsgId::Ins136: return sizeof(GnssInsRecord);
    case MsgId::CalibExport:
    case MsgId::RetestExport: return 2145;
    default: return 0;
    }
}

bool readIdentity(const uint8_t *p, size_t length, DeviceVersionInfo &out)
{
    if (length < requiredPayloadLength(MsgId::Identity))
        return false;
    out.softwareVersion = readLe<uint32_t>(p + 0);
    out.hardwareVersion = readLe<uint32_t>(p + 4);
    out.model = readLe<uint16_t>(p + 8);
    out.snWord0 = readLe<uint32_t>(p + 10);
    out.snWord1 = readLe<uint32_t>(p + 14);
    out.snWord2 = readLe<uint32_t>(p + 18);
    out.boardVersionWord = readLe<uint32_t>(p + 22);
    out.masterSlave = p[30];
    out.configFaultCode = p[32];
    out.calibFaultCode = p[33];
    return true;
}

static void readAhrsFields(const uint8_t *p, AhrsSample &out)
{
    out.pitch = readLe<float>(p + 4);
    out.roll = readLe<float>(p + 8);
    out.yaw = readLe<float>(p + 12);
    out.ax = readLe<float>(p + 16);
    out.ay = readLe<float>(p + 20);
    out.az = readLe<float>(p + 24);
    out.gx = readLe<float>(p + 28);
    out.gy = readLe<float>(p + 32);
    out.gz = readLe<float>(p + 36);
    out.temp = readLe<float>(p + 40);
}

bool readAhrs(const uint8_t *p, size_t length, AhrsSample &out)
{
    if (length < requiredPayloadLength(MsgId::Ahrs))
        return false;
    readAhrsFields(p, out);
    return true;
}

bool readAhrsMag(const uint8_t *p, size_t length, AhrsMagSample &out)
{
    if (length < requiredPayloadLength(MsgId::AhrsMag))
        return false;
    readAhrsFields(p, out.s);
    out.mx = readLe<float>(p + 44);
    out.my = readLe<float>(p + 48);
    out.mz = readLe<float>(p + 52);
    return true;
}

GnssInsValues readGnssInsValues(const GnssInsRecord &record)
{
    const uint8_t *r = record.bytes;
    GnssInsValues v;
    v.pps_time_us = readLe<uint32_t>(r + 36);
    v.revc_time_us = readLe<uint32_t>(r + 40);
    v.itow = readLe<uint32_t>(r + 44);
    v.fixtype = r[48];
    v.numSV = r[49];
    v.lat = readLe<int32_t>(r + 50);
    v.lon = readLe<int32_t>(r + 54);
    v.alt = readLe<int32_t>(r + 58);
    v.vn = readLe<float>(r + 62);
    v.ve = readLe<float>(r + 66);
    v.vd = readLe<float>(r + 70);
    v.gspeed = readLe<float>(r + 74);
    v.headMot = readLe<float>(r + 78);
    v.hacc = readLe<float>(r + 82);
    v.sacc = readLe<float>(r + 86);
    v.diff_age = readLe<uint16_t>(r + 90);
    v.drtk_itow = readLe<uint32_t>(r + 92);
    v.drtk_fixtype = r[96];
    v.drtk_heading = readLe<float>(r + 97);
    v.drtk_heading_std = readLe<float>(r + 101);
    v.drtk_pitch = readLe<float>(r + 105);
    v.drtk_pitch_std = readLe<float>(r + 109);
    return v;
}

bool boardMessageLayout(uint16_t id, BoardMessageLayout &out)
{
    switch (id) {
    case MsgId::Board46772: out = {1040, 16648, false}; return true;
    case MsgId::Board46773: out = {368, 5896, false}; return true;
    case MsgId::Board46774:
    case MsgId::Board46776: out = {256, 4104, true}; return true;
    default: return false;
    }
}

namespace {
// Tail byte t is status-record byte 32 + t. Ranges of the tail that every board
// message carries, and those only the full-tail messages carry.
struct TailRange {
    uint8_t tailOffset;
    uint8_t length;
    bool fullTailOnly;
};
constexpr TailRange kTailRanges[] = {
    {0, 8, false},   // calib_status, calib_flag
    {8, 4, true},    // calib_flag_h
    {12, 4, false},  // 6pos_count
    {16, 5, false},  // fault codes, byte 51, lp_filter
    {22, 1, true},   // zupt
    {24, 4, false},  // range, type, fused counts
    {28, 10, true},  // duration, consume, roll, pitch, yaw
    {42, 2, true},   // freq, user_flag
    {44, 12, true},  // user_fcode, words at 80 and 84
    {64, 8, false},  // software_ver, harware_ver
    {72, 32, false}, // sn
};
} // namespace

void applyBoardMessage(const BoardMessageLayout &layout, const uint8_t *payload, ImuStatusTable::Board &board)
{
    for (int k = 0; k < ImuStatusTable::kImus; ++k) {
        const uint8_t *s = payload + 8 + size_t(layout.recordLength) * size_t(k);
        const uint8_t *tail = s + layout.recordLength - 112;
        auto *rec = reinterpret_cast<uint8_t *>(&board.imu[k]);
        std::memcpy(rec, s, 32);
        for (const TailRange &r : kTailRanges) {
            if (r.fullTailOnly && !layout.fullTail)
                continue;
            std::memcpy(rec + 32 + r.tailOffset, tail + r.tailOffset, r.length);
        }
    }
    for (int k = 0; k < ImuStatusTable::kImus; ++k)
        board.counters[k] = readLe<uint16_t>(payload + layout.countersOffset + 2 * size_t(k));
}
