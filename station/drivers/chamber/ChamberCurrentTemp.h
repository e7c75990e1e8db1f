// The last current temperature a chamber reported (°C, 0 until the first).
// Written by the chamber worker's thread, read by the peer-station link in its
// own thread: one float, stored and loaded whole.
#pragma once
#include <atomic>

extern std::atomic<float> chamberCurrentTemp;
