// One IMU's status as the bottom boards report it (144 bytes, packed,
// little-endian). Recordings and replay files carry this exact layout.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct ImuStatusRecord {
    int32_t time_ms;
    float accx, accy, accz;
    float gyrox, gyroy, gyroz;
    float temp;
    int32_t calib_status;
    int32_t calib_flag;
    int32_t calib_flag_h;
    int32_t pos6_count; // shown as "6pos_count"
    uint8_t imu_fCode;
    uint8_t config_fCode;
    uint8_t calib_fCode;
    uint8_t byte51;
    uint8_t lp_filter;
    uint8_t byte53;
    uint8_t zupt;
    uint8_t byte55;
    uint8_t imu_range;
    uint8_t imu_type;
    uint8_t gyro_fuse_n;
    uint8_t accel_fuse_n;
    uint16_t duration;
    uint16_t consume;
    int16_t roll;  // hundredths of a degree
    int16_t pitch;
    int16_t yaw;
    uint8_t bytes70[4];
    uint8_t freq;
    uint8_t user_flag;
    int32_t user_fcode;
    uint32_t word80;
    uint32_t word84;
    uint8_t bytes88[8];
    int32_t software_ver;
    int32_t harware_ver;
    uint8_t sn[32];
    uint8_t bytes136[8];
};
#pragma pack(pop)

static_assert(sizeof(ImuStatusRecord) == 144, "ImuStatusRecord is a wire layout");
static_assert(offsetof(ImuStatusRecord, calib_status) == 32, "layout");
static_assert(offsetof(ImuStatusRecord, imu_fCode) == 48, "layout");
static_assert(offsetof(ImuStatusRecord, duration) == 60, "layout");
static_assert(offsetof(ImuStatusRecord, freq) == 74, "layout");
static_assert(offsetof(ImuStatusRecord, user_fcode) == 76, "layout");
static_assert(offsetof(ImuStatusRecord, software_ver) == 96, "layout");
static_assert(offsetof(ImuStatusRecord, sn) == 104, "layout");
