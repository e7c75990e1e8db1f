// The make-neutral vocabulary as the vesko, vesko-with-chamber and selmora
// makes carry it: moves and rates pass through with their angle or rate, a
// stop of either ring stops both, everything else (the swing move among it)
// is not carried.
#pragma once
#include <cstdint>
#include <vector>

namespace TurntableCommandMapping {

// The codes of send_turn_table_cmd for one cmd_id, in sending order.
inline std::vector<uint8_t> codes(uint8_t cmdId)
{
    switch (cmdId) {
    case 31:
    case 47:
        return {31, 47};
    case 17:
    case 19:
    case 33:
    case 35:
        return {cmdId};
    default:
        return {};
    }
}

} // namespace TurntableCommandMapping
