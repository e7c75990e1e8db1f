// Byte builders of the bootloader dialogues that are not ordinary device
// frames: the additive-sum command frames of the reboot set, the first-
// generation program packet, and the fixed values the module firmware expects.
// All numbers little-endian.
#pragma once
#include <QByteArray>
#include <array>
#include <cstdint>

namespace BootFrames {
// The six guard words the module firmware expects with its reboot commands
// (packed frame and Send_BL_CMD alike).
constexpr std::array<uint16_t, 6> kRebootGuard = {0x5AA5, 0xA55A, 0x1357, 0x2468, 0x0F0F, 0xF0F0};
constexpr uint8_t kRebootCommand = 120;
// The two argument sets of long command 35003 (reboot into the bootloader).
constexpr uint16_t kRebootLongCommand = 35003;
struct LongArgs {
    float cm1, cm2;
    uint32_t cm3, cm4;
    int32_t cm5, cm6;
};
constexpr LongArgs kRebootArgs1 = {1.0f, 0.0f, 0x5AA5A55Au, 0xA55A5AA5u, 100, 200};
constexpr LongArgs kRebootArgs2 = {2.0f, 0.0f, 0xA55A5AA5u, 0x5AA5A55Au, 200, 100};

// Send_BL_CMD: 33 bytes, sum over bytes 0-28.
QByteArray blCommand(uint16_t cmd, uint16_t cm1, uint16_t cm2, uint16_t cm3, uint16_t cm4, uint16_t cm5,
                     uint16_t cm6);
// Send_UserConfig: 16 bytes, sum over bytes 0-11.
QByteArray userConfig(uint8_t cmd, float param, int16_t rev1, uint8_t rev2);
// The user-config frame followed by 25 zero bytes (41 bytes).
QByteArray userConfig41(uint8_t cmd, float param, int16_t rev1, uint8_t rev2);
// Packed command frame: 41 bytes, six u16 values, sum over bytes 0-16.
QByteArray packedCommand(uint8_t cmd, const std::array<uint16_t, 6> &values);

// First-generation program packet: 0x27, low byte of the running count, length,
// the bytes, their CRC-8, 0x20. length 1 to 128.
QByteArray programPacketV1(uint32_t sentIncludingChunk, const uint8_t *data, uint8_t length);

// Payload (71 bytes) of the second-generation program frame (id 39): 64 data
// bytes (the first length are image bytes, the rest zero), offset, length, 0.
QByteArray programPayloadV2(uint32_t offset, const uint8_t *data, uint16_t length);
constexpr uint16_t kProgramFrameId = 39;
constexpr int kProgramFrameSize = 81;

// Sync tags, 16 ASCII bytes.
QByteArray syncTag(const char *sixteen);
} // namespace BootFrames
