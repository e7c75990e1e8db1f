/*
 * Turns a module's identity words into label text for the window: serial words byte by byte, the
 * board word by model.
 */
#include "IdentityText.h"

#include "Helpers.h"

namespace IdentityText {

QString serialWordText(uint32_t word)
{
    QString text;
    // The word 0x12345678 comes out as 78563412.
    for (int i = 0; i < 4; ++i)
        text += QStringLiteral("%1").arg((word >> (8 * i)) & 0xFFu, 2, 16, QLatin1Char('0'));
    return text;
}

QString serialNumberText(uint32_t w0, uint32_t w1, uint32_t w2)
{
    return serialWordText(w0) + serialWordText(w1) + serialWordText(w2);
}

QString boardVersionText(uint16_t model, uint32_t boardVersionWord)
{
    // Tested before the model, so an 835 in its bootloader shows BOOT, not 835.
    if (boardVersionWord == kBootloaderMark)
        return versionWordText(boardVersionWord);
    if (model == 832 || model == 835 || model == 838 || model == 8332)
        return QString::number(model);
    return versionWordText(boardVersionWord);
}

} // namespace IdentityText
