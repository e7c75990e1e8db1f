// Command ids and fixed arguments the pages and the station send to a module.
#pragma once
#include <cstdint>

namespace CommandIds {
constexpr uint16_t Identity = 1;     // identity request, all arguments 0
constexpr uint16_t StartStream = 3;  // cm1 selects the stream
constexpr uint16_t ReadParam = 6;    // one-parameter read, cm3 the index
constexpr uint16_t SoftReboot = 9;   // all arguments 0
constexpr uint16_t GyroCalib = 10;   // all arguments 0
constexpr uint16_t ScreeningStep1 = 24902;
constexpr uint16_t ScreeningStep2 = 24903;
constexpr uint16_t StationStep1 = 51000;
constexpr uint16_t StationStep2 = 52000;

// Stream ids carried in cm1 of StartStream.
constexpr float StreamAhrs = 1.0f;
constexpr float StreamNineAxis = 2.0f;
constexpr float StreamStation = 3.0f;
constexpr float StreamIns = 6.0f;
constexpr float StreamFactory835 = 5.0f;
constexpr float StreamFactoryK500 = 51.0f;
constexpr float StreamScreening = 91.0f;

// Every stream request carries this fixed pair in cm3 and cm4 and 100, 200 in
// cm5 and cm6, so that a stray frame cannot start a stream.
constexpr uint32_t StreamGuardWord1 = 0x5AA5A55Au;
constexpr uint32_t StreamGuardWord2 = 0xA55A5AA5u;
constexpr int32_t StreamGuard5 = 100;
constexpr int32_t StreamGuard6 = 200;
} // namespace CommandIds
