/*
 * Decides which bytes of an IMU's status record a board message may change, and copies them from
 * the payload into the board's row. Range tables hold offsets into ImuStatusRecord: one applies to
 * every status message, another is added for the two full ids and is shorter for replay. writes
 * answers for a single byte what apply does for a whole message, so both draw on the same tables.
 * BoardImu1911 bypasses the tables and replaces the first IMU's whole record.
 */
#include "BoardFieldRule.h"

#include "MessageLayouts.h"

#include <cstring>

namespace {

// Status-image positions (ImuStatusRecord offsets).
constexpr BoardFieldRule::Range kEveryStatusMessage[] = {
    {0, 32},   // time_ms, acceleration x y z, rate x y z, temperature
    {36, 4},   // calib_flag
    {44, 4},   // 6pos_count
    {48, 5},   // imu_fCode, config_fCode, calib_fCode, byte 51, lp_filter
    {56, 4},   // imu_range, imu_type, gyro_fuse_n, accel_fuse_n
    {96, 4},   // software_ver
    {100, 4},  // harware_ver
    {104, 32}, // cpuid
};
constexpr BoardFieldRule::Range kFullStatusOnly[] = {
    {32, 4},  // calib_status
    {40, 4},  // calib_flag_h
    {60, 10}, // duration, consume, roll, pitch, yaw
    {74, 2},  // freq, user_flag
    {76, 4},  // user_fcode
};
// Unlike the table above, this one leaves bytes 60 to 63 and 74 to 79 as they were in the row.
constexpr BoardFieldRule::Range kFullStatusOnlyReplay[] = {
    {32, 4}, // calib_status
    {40, 4}, // calib_flag_h
    {64, 6}, // roll, pitch, yaw
};

bool isFull(uint16_t id)
{
    return id == MsgId::Board46774 || id == MsgId::Board46776;
}

bool inRanges(const BoardFieldRule::Range *r, size_t n, int position)
{
    // The end is exclusive: {36, 4} covers positions 36 to 39, not 40.
    for (size_t i = 0; i < n; ++i)
        if (position >= r[i].from && position < r[i].from + r[i].length)
            return true;
    return false;
}

} // namespace

const BoardFieldRule::Range *BoardFieldRule::everyStatusMessage(size_t &count)
{
    count = sizeof kEveryStatusMessage / sizeof kEveryStatusMessage[0];
    return kEveryStatusMessage;
}

const BoardFieldRule::Range *BoardFieldRule::fullStatusOnly(size_t &count, Variant variant)
{
    if (variant == Variant::Replay) {
        count = sizeof kFullStatusOnlyReplay / sizeof kFullStatusOnlyReplay[0];
        return kFullStatusOnlyReplay;
    }
    count = sizeof kFullStatusOnly / sizeof kFullStatusOnly[0];
    return kFullStatusOnly;
}

bool BoardFieldRule::handles(uint16_t id)
{
    BoardMessageLayout layout;
    return id == MsgId::BoardImu1911 || boardMessageLayout(id, layout);
}

bool BoardFieldRule::writes(uint16_t id, int position, Variant variant)
{
    if (position < 0 || position >= int(sizeof(ImuStatusRecord)))
        return false;
    // True for any position inside the record, because apply copies this message as one block.
    if (id == MsgId::BoardImu1911)
        return true;
    BoardMessageLayout layout;
    if (!boardMessageLayout(id, layout))
        return false;
    if (inRanges(kEveryStatusMessage, sizeof kEveryStatusMessage / sizeof kEveryStatusMessage[0], position))
        return true;
    size_t n = 0;
    const Range *full = fullStatusOnly(n, variant);
    return isFull(id) && inRanges(full, n, position);
}

BoardFieldRule::Result BoardFieldRule::apply(uint16_t id, const uint8_t *payload, size_t length,
                                             ImuStatusTable::Board &row, Variant variant)
{
    // The length is checked on both paths before anything is written, so a payload that is too
    // short leaves the row unchanged.
    const size_t need = requiredPayloadLength(id);
    if (id == MsgId::BoardImu1911) {
        if (length < need)
            return Result::Ignored;
        std::memcpy(&row.imu[0], payload, sizeof row.imu[0]);
        return Result::FirstImu;
    }
    BoardMessageLayout layout;
    if (!boardMessageLayout(id, layout) || length < need)
        return Result::Ignored;
    size_t fullCount = 0;
    // For other ids fullCount stays 0, so the loop over the null pointer never runs.
    const Range *fullRanges = isFull(id) ? fullStatusOnly(fullCount, variant) : nullptr;
    constexpr size_t kHeader = 8;
    constexpr size_t kHead = 32;                            // image bytes 0..31 open the record
    // Aligns the end of the payload record with the end of the image, since the record length
    // depends on the message. With a record 4 bytes longer than the image, image byte 40 is read
    // from record byte 44.
    const size_t tailAt = layout.recordLength - sizeof(ImuStatusRecord); // image byte p >= 32 at tailAt + p
    for (int k = 0; k < ImuStatusTable::kImus; ++k) {
        const uint8_t *rec = payload + kHeader + size_t(layout.recordLength) * size_t(k);
        auto *dst = reinterpret_cast<uint8_t *>(&row.imu[k]);
        // The source is chosen by the range's first byte alone, so no range may cross byte 32; {0,
        // 32} ends just before it.
        auto copy = [&](const Range &r) {
            const uint8_t *src = r.from < kHead ? rec + r.from : rec + tailAt + r.from;
            std::memcpy(dst + r.from, src, r.length);
        };
        // Copying range by range, not the whole record, keeps earlier values in the fields this
        // message does not carry.
        for (const Range &r : kEveryStatusMessage)
            copy(r);
        for (size_t i = 0; i < fullCount; ++i)
            copy(fullRanges[i]);
    }
    // The counters lie apart from the records, as one little-endian 16-bit word per IMU.
    for (int k = 0; k < ImuStatusTable::kImus; ++k)
        row.counters[k] = readLe<uint16_t>(payload + layout.countersOffset + 2 * size_t(k));
    return Result::StatusRow;
}
