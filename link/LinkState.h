// Process-wide values and tables through which the device links, the main
// window, the pages and the calibration station meet. Each has one writer and
// a fixed set of readers; values that cross threads are atomics, tables copy
// on read under their lock. Created before the main window, never freed.
#pragma once
#include "ImuStatusTable.h"
#include "MessageLayouts.h"
#include "SharedTable.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>

// Element 0: the main link is up; element b - 1: the station's link to board b.
extern std::array<std::atomic<uint8_t>, 16> portConnectedFlag;
extern QString currentPortName;              // GUI thread only
extern std::atomic<uint8_t> currentPageIndex;
extern std::atomic<uint8_t> recordingActive;
extern QString deviceSnText;                 // GUI thread only; "NA" until identified
extern std::atomic<uint32_t> badFrameCount;  // frames the receiver rejected
extern std::atomic<uint32_t> linkErrorCount; // failed serial writes
extern std::atomic<uint8_t> autoBaudActive;
extern std::atomic<uint32_t> mainBaudSetting; // 0 = "AUTO"
extern std::atomic<uint8_t> upgradeRunning;
extern std::atomic<uint8_t> nineImuSelect;    // 0..32
extern std::atomic<uint8_t> latencySetting;   // FTDI latency to set; 0 = leave it

extern ImuStatusTable imuStatusTable;
// The I2C loss counters of board row `row` (part of imuStatusTable's rows).
std::array<int32_t, ImuStatusTable::kImus> boardImuCounters(int row);

extern SharedTable<ModuleRawFrame> moduleRawFrame;
extern SharedTable<GnssInsRecord> gnssInsRecord;
extern SharedTable<FirmwareInfoRecord> firmwareInfoRecord;
extern SharedTable<Factory835TestRecord> factory835TestRecord;
extern SharedTable<FactoryK500TestRecord> factoryK500TestRecord;
extern SharedTable<ScreeningBlock> screeningBlock;
extern SharedTable<CalibParamExport> calibParamExport;
extern SharedTable<RetestParamExport> retestParamExport;

// Registers the argument type names of the link's signals for queued and
// text-signature connections ("uint8_t", "uint16_t", ..., "QList<float>").
void registerLinkMetaTypes();
