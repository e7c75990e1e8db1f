// Texts of the codes the IMUs report: the step code in calib_status
// (calibStatusCodes) and the calibration flag in calib_flag_h (calibFlagTexts).
#pragma once
#include <QString>
#include <cstdint>

struct CalibCodeText {
    uint32_t code;
    const char *text;
};

// Each status text begins with a blank, so that it follows the number directly.
extern const CalibCodeText calibStatusCodes[25];
// The three flags a finished run leaves: chamber, turntable, Allan retest.
extern const CalibCodeText calibFlagTexts[3];

// The text of a code, empty for a code without one.
QString calibStatusText(uint32_t code);
QString calibFlagText(uint32_t flag);
