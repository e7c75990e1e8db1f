// Ring rates of the VK turntable, derived from the positions and the frame
// counter (modulo 100, 100 frames a second) of its status frames and smoothed
// by a first-order filter (0.9 old, 0.1 new). A frame that repeats the counter
// or would give a rate that is not a finite number leaves the rates as they
// were; its positions still become the reference of the next frame.
#pragma once
#include <cstdint>

class TurntableVeskoRateFilter
{
public:
    // Positions in degrees. False when the rates were left unchanged.
    bool update(uint8_t counter, float innerDeg, float outerDeg);
    float innerRate() const { return m_innerRate; } // deg/s
    float outerRate() const { return m_outerRate; }

    // Position step in degrees, taken the short way round.
    static float step(float from, float to);

private:
    uint8_t m_counter = 0;
    float m_inner = 0;
    float m_outer = 0;
    float m_innerRate = 0;
    float m_outerRate = 0;
};
