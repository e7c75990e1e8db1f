// Text forms of a module's identity as the side bar shows them.
#pragma once
#include <QString>
#include <cstdint>

namespace IdentityText {
// The word whose bytes, lowest first, read "BOOT": the module runs its bootloader.
constexpr uint32_t kBootloaderMark = 0x544F4F42u;

// One serial-number word as eight lowercase hex digits, lowest byte first.
QString serialWordText(uint32_t word);
// The three words joined: the 24-digit serial number that names recordings.
QString serialNumberText(uint32_t w0, uint32_t w1, uint32_t w2);
// Board label: the model number for the 83x models, else the board word as
// text; "BOOT" whenever the module runs its bootloader.
QString boardVersionText(uint16_t model, uint32_t boardVersionWord);
} // namespace IdentityText
