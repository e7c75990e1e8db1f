// Checksums of the device protocol and of firmware images.
#pragma once
#include <cstdint>

// Reflected CRC-32 of IEEE 802.3 (polynomial 0xEDB88320) with no inversion at
// either end: the given value is the starting state and the final state is
// returned, so a CRC can be continued over several calls. It equals
// ~crc32(~crc, data, count) of zlib, which computes the long runs.
// Device frames and the parameter table start from 1, image CRCs from 0.
uint32_t crc32Update(uint32_t crc, const uint8_t *data, uint32_t count);

// The same computation with the starting value as the last argument.
uint32_t crc32UpdateInitLast(const uint8_t *data, uint32_t count, uint32_t crc);

// CRC-8, polynomial 0x07, MSB first, initial value 0, no final XOR.
uint8_t crc8(const uint8_t *data, uint8_t count);
