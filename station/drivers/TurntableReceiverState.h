// What every make's status receiver keeps between bytes: its state, the
// running 8-bit sum and the frame body between the header and the check.
// Each make's push() walks its own header and check around it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

template <size_t BodySize>
struct TurntableReceiverState {
    uint8_t state = 0;
    uint8_t length = 0;
    uint8_t sum = 0;
    std::array<uint8_t, BodySize> body{};

    void reset()
    {
        state = 0;
        length = 0;
        sum = 0;
    }
    void addToSum(uint8_t byte) { sum = uint8_t(sum + byte); }
    // Stores one body byte, added to the sum when summed; true once the body is full.
    bool collect(uint8_t byte, bool summed = true)
    {
        if (length < body.size()) {
            body[length++] = byte;
            if (summed)
                addToSum(byte);
        }
        return length >= body.size();
    }
};
