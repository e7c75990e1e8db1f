// The make-neutral vocabulary as the vesko, vesko-with-chamber and selmora
// makes carry it: moves and rates pass through with their angle or rate, a
// stop of either ring stops both, everything else (the swing move among it)
// is not carried.
#pragma once
#include "TurnTableCmdIds.h"

#include <cstdint>
#include <vector>

namespace TurntableCommandMapping {

// The codes of send_turn_table_cmd for one cmd_id, in sending order.
inline std::vector<uint8_t> codes(uint8_t cmdId)
{
    using namespace turnTableCmdIds;
    switch (cmdId) {
    case InnerStop:
    case OuterStop:
        return {InnerStop, OuterStop};
    case InnerToAngle:
    case InnerAtRate:
    case OuterToAngle:
    case OuterAtRate:
        return {cmdId};
    default:
        return {};
    }
}

} // namespace TurntableCommandMapping
