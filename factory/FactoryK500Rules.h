// The judgement rules of the K500 factory test: reference clock, CPU supply,
// noise of IMU 1, temperature, fault code, serial ports, calibration result
// and the expected firmware. Plain functions, tested from values.
#pragma once
#include <QString>

#include <cstdint>
#include <optional>

namespace FactoryK500Rules {

constexpr double kSilenceSecs = 2.0;
constexpr double kCalibAt = 5.0;    // command 10
constexpr double kReadBackAt = 8.0; // parameters 8, 9, 10
constexpr double kShowBiasAfter = 2.0;
constexpr int kShortTest = 8;
constexpr int kCalibTest = 16;

// Entry 1 of the clock box: 84 MHz, entry 0: 168 MHz, anything else 200 MHz.
float referenceClock(int comboIndex);
bool clockOk(uint32_t sysClock, int comboIndex);
// 0 V is not judged; below 3.1 V (double) or above 3.5 V (single) fails.
bool cpuVoltageFault(float volts);
bool temperatureFault(float celsius);
inline bool faultCodeFault(uint8_t code) { return code != 0; }

// The noise limits of IMU 1: acceleration x, y, z, then rate x, y, z.
constexpr double kAccNoiseLimit[3] = {0.01, 0.01, 0.03};
constexpr double kGyroNoiseLimit[3] = {0.4, 0.4, 0.3};

// One refresh of a noise verdict label.
struct NoiseVerdict {
    bool good = false;   // white, "良好"
    bool fault = false;  // one fault this refresh
    QString text;        // the label's new text; empty keeps the old one
};
// values: x, y, z of one quantity; shownText: what the label reads now (a
// label that once read "差" stays bad until the next clear).
NoiseVerdict noiseVerdict(const float values[3], const double limits[3], const QString &shownText);

struct SerialFaults {
    bool port1 = false;
    bool port2 = false;
};
SerialFaults serialFaults(uint8_t state1, uint8_t state2, bool dontTestPort1, bool dontTestEither);

// All zero (no answer) or any value beyond +-2 fails.
bool calibFault(float x, float y, float z);

// The expected firmware typed on the page: a decimal number, else nothing.
std::optional<uint32_t> expectedVersion(const QString &text);

QString boardText(uint16_t modelNumber);

} // namespace FactoryK500Rules
