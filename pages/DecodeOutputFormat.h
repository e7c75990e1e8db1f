// The comma-separated text of a decoded recording: one header per decode type
// and one row per frame of the ids the type covers. Text is UTF-8, lines end
// in "\n", floats print as C's %g (six significant digits) or with the fixed
// decimals a column asks for, always with '.' whatever the process locale.
// Fields sit at fixed payload offsets; a frame shorter than its layout reads
// zeros past its end.
#pragma once
#include <cstdint>
#include <string>

class DecodeOutputFormat
{
public:
    // Decode types: 0 AHRS (messages 2, 3, 265), 1 INS/GNSS (81, 82, 83),
    // 2 to 4 one bottom board (46774/46776, 46773, 46772), 5 nine-axis (1).
    static constexpr uint16_t kTypeCount = 6;

    static bool isKnownType(uint16_t type) { return type < kTypeCount; }

    // A frame of this id gives rows under the type (a frame of the type).
    static bool givesRows(uint16_t type, uint32_t id);
    // Payload bytes the row of this type and id reads; 0 when it gives none.
    static int rowBytes(uint16_t type, uint32_t id);

    // The header of the type; for type 0 the first frame's id picks the long
    // header (265) or the short one. False, and nothing appended, for an
    // unknown type.
    static bool appendHeader(std::string &out, uint16_t type, uint32_t firstId);

    // A float as printf("%g") writes it in the C locale.
    static void appendFloat(std::string &out, float value);

    // Clears the latest INS/GNSS records.
    void reset();

    // Appends the row this frame gives under the type; false when it gives none.
    // Type 1 frames also update the latest record of their message first.
    bool appendRow(std::string &out, uint16_t type, uint32_t id, const uint8_t *payload, uint32_t length);

    // The type 1 row from the latest three records.
    void appendInsRow(std::string &out) const;

    // Keeps the leading bytes of a type 1 frame (81, 82 or 83) as its latest
    // record; false for any other id.
    bool storeInsRecord(uint32_t id, const uint8_t *payload, uint32_t length);

    static constexpr int kRec81 = 86;
    static constexpr int kRec82 = 59;
    static constexpr int kRec83 = 24;

private:
    uint8_t m_rec81[kRec81] = {};
    uint8_t m_rec82[kRec82] = {};
    uint8_t m_rec83[kRec83] = {};
};
