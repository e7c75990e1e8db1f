/*
 * Builds the masks that say which IMUs are waited for.
 */
#include "DcConfirmSet.h"

DcConfirmSet DcConfirmSet::everyImu()
{
    DcConfirmSet s;
    s.rows.fill(0xFFFFu);
    return s;
}

DcConfirmSet DcConfirmSet::of(const std::array<bool, kBoards> &boardAlive,
                              const std::array<std::array<bool, kImus>, kBoards> &shielded)
{
    DcConfirmSet s;
    for (int b = 0; b < kBoards; ++b) {
        // A board that is not alive keeps its zero row.
        if (!boardAlive[size_t(b)])
            continue;
        // If only IMU 1 and IMU 3 are unshielded, bits 0 and 2 give 0x0005.
        for (int i = 0; i < kImus; ++i)
            if (!shielded[size_t(b)][size_t(i)])
                s.rows[size_t(b)] |= uint16_t(1u << i);
    }
    return s;
}
