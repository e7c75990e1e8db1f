// The make-neutral turntable commands, without Qt: the workers and the
// makes' protocol pieces share them.
#pragma once
#include <cstdint>

// cmd_id of send_turn_table_cmd_general. High nibble: ring (1 inner, 2 outer);
// low nibble: action. Angles in degrees, rates in deg/s.
namespace turnTableCmdIds {
enum : uint8_t {
    InnerToAngle = 0x11,   // param1 angle, param3 move rate
    InnerSwingMove = 0x12, // param1 target angle, param3 30 (QZ only)
    InnerAtRate = 0x13,    // param1 signed rate, param3 40 / 20
    InnerStop = 0x1F,
    OuterToAngle = 0x21,
    OuterAtRate = 0x23,
    OuterStop = 0x2F,
};
}
