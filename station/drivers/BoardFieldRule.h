// Which fields of a board's status row the board links take from each message.
// It differs from the main link's rule: a 46772/46773 message leaves
// calib_status and calib_flag_h as they are; a 46774/46776 message writes them
// but not zupt (54) nor the words at 80 and 84, which only message 1911 (one
// whole status image for IMU 1) writes. The replay of a recorded board stream
// takes less from 46774/46776: calib_status, calib_flag_h and the words at
// 64..69 only (not 60..63 nor 74..79). Plain C++, no Qt.
#pragma once
#include "ImuStatusTable.h"

#include <cstddef>
#include <cstdint>

class BoardFieldRule
{
public:
    // A run of status-image positions [from, from + length).
    struct Range {
        uint8_t from;
        uint8_t length;
    };
    enum class Variant {
        BoardLink, // the board links 2 to 16
        Replay,    // the replay into board 1's row
    };
    enum class Result {
        Ignored,    // not a message of the rule, or too short for its layout
        StatusRow,  // 46772/46773/46774/46776: all 16 records and the counters
        FirstImu,   // 1911: record of IMU 1 only
    };

    // The positions every status message writes, and those only 46774/46776 add.
    static const Range *everyStatusMessage(size_t &count);
    static const Range *fullStatusOnly(size_t &count, Variant variant = Variant::BoardLink);
    // The messages the rule stores: 46772, 46773, 46774, 46776 and 1911.
    static bool handles(uint16_t id);
    // True when message `id` writes status-image position `position` (0..143)
    // of each record it carries.
    static bool writes(uint16_t id, int position, Variant variant = Variant::BoardLink);

    // Stores a received payload into a board row. A payload shorter than its
    // message's full size is not decoded: bytes it did not bring would be an
    // earlier frame's, shown as fresh.
    static Result apply(uint16_t id, const uint8_t *payload, size_t length, ImuStatusTable::Board &row,
                        Variant variant = Variant::BoardLink);
};
