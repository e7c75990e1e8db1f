// Payload layouts of the messages a module sends, and the readers that turn a
// received payload into records. Every reader first checks that the payload
// holds its whole layout: a short frame is never decoded, so no stale byte of
// an earlier frame can pass for fresh data.
#pragma once
#include "ImuStatusTable.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace MsgId {
enum : uint16_t {
    NineAxis = 1,
    Ahrs = 2,
    AhrsMag = 3,
    Ins134 = 134,
    Ins136 = 136,
    Identity = 255,
    BoardImu1911 = 1911,
    CalibExport = 25016,
    RetestExport = 25017,
    FirmwareInfo = 31001,
    Board46772 = 46772,
    Board46773 = 46773,
    Board46774 = 46774,
    Board46776 = 46776,
    Screening = 47802,
    Factory835 = 61155,
    FactoryK500 = 65267,
};
}

// Smallest payload that holds the whole layout of a decoded message; 0 for ids
// the decoder does not know.
size_t requiredPayloadLength(uint16_t id);

template <typename T>
inline T readLe(const uint8_t *p)
{
    T v;
    std::memcpy(&v, p, sizeof v); // the host is little-endian like the wire
    return v;
}

struct DeviceVersionInfo {
    uint32_t softwareVersion = 0;
    uint32_t hardwareVersion = 0;
    uint32_t snWord0 = 0, snWord1 = 0, snWord2 = 0;
    uint32_t boardVersionWord = 0;
    uint16_t model = 0;
    uint8_t configFaultCode = 0;
    uint8_t calibFaultCode = 0;
    uint8_t masterSlave = 0; // 1 master, 0 slave
};
bool readIdentity(const uint8_t *payload, size_t length, DeviceVersionInfo &out);

struct AhrsSample {
    float ax, ay, az, gx, gy, gz, roll, pitch, yaw, temp;
};
struct AhrsMagSample {
    AhrsSample s;
    float mx, my, mz;
};
bool readAhrs(const uint8_t *payload, size_t length, AhrsSample &out);
bool readAhrsMag(const uint8_t *payload, size_t length, AhrsMagSample &out);

#pragma pack(push, 1)
struct ModuleRawFrame {
    uint32_t time;
    float record[33][7]; // acc x, y, z, gyro x, y, z, temperature
};
struct GnssInsRecord {
    uint8_t bytes[312];
};
struct FirmwareInfoRecord {
    uint8_t bytes[214];
};
struct Factory835TestRecord {
    uint8_t bytes[150];
};
struct FactoryK500TestRecord {
    uint8_t bytes[143];
};
struct ScreeningBlock {
    uint8_t bytes[1984];
};
#pragma pack(pop)
static_assert(sizeof(ModuleRawFrame) == 928, "wire layout");

// The twenty-two values of an INS/GNSS record that travel as signal arguments.
struct GnssInsValues {
    uint32_t pps_time_us, revc_time_us, itow;
    uint8_t fixtype, numSV;
    int32_t lat, lon, alt;
    float vn, ve, vd, gspeed, headMot, hacc, sacc;
    uint16_t diff_age;
    uint32_t drtk_itow;
    uint8_t drtk_fixtype;
    float drtk_heading, drtk_heading_std, drtk_pitch, drtk_pitch_std;
};
GnssInsValues readGnssInsValues(const GnssInsRecord &record);

// Parameter-file export: one file per IMU slot, sent in 128-byte chunks.
struct ParamExportLayout {
    uint32_t slotStride; // bytes per slot in the export buffer
    uint32_t dataBytes;  // bytes covered by the file CRC
    uint32_t lastChunk;  // index of the last chunk
};
constexpr ParamExportLayout kCalibExportLayout{20184, 20180, 157};
constexpr ParamExportLayout kRetestExportLayout{5904, 5900, 46};

struct CalibParamExport {
    uint8_t bytes[16 * 20184];
};
struct RetestParamExport {
    uint8_t bytes[16 * 5904];
};

// Board messages 46772/46773/46774/46776: record length L and counter offset.
struct BoardMessageLayout {
    uint32_t recordLength;
    uint32_t countersOffset;
    bool fullTail; // 46774/46776 carry the whole status tail
};
bool boardMessageLayout(uint16_t id, BoardMessageLayout &out);
// Stores one board message into a board row: heads and the fields the message
// carries; the rest of each record keeps its contents.
void applyBoardMessage(const BoardMessageLayout &layout, const uint8_t *payload, ImuStatusTable::Board &board);
