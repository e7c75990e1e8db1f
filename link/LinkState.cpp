#include "LinkState.h"

#include "LiveValues.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>

std::array<std::atomic<uint8_t>, 16> portConnectedFlag{};
QString currentPortName;
std::atomic<uint8_t> currentPageIndex{0};
std::atomic<uint8_t> recordingActive{0};
QString deviceSnText = QStringLiteral("NA");
std::atomic<uint32_t> badFrameCount{0};
std::atomic<uint32_t> linkErrorCount{0};
std::atomic<uint8_t> autoBaudActive{0};
std::atomic<uint32_t> mainBaudSetting{0};
std::atomic<uint8_t> upgradeRunning{0};
std::atomic<uint8_t> nineImuSelect{0};
std::atomic<uint8_t> latencySetting{2};

ImuStatusTable imuStatusTable;

std::array<int32_t, ImuStatusTable::kImus> boardImuCounters(int row)
{
    return imuStatusTable.counters(row);
}

SharedTable<ModuleRawFrame> moduleRawFrame;
SharedTable<GnssInsRecord> gnssInsRecord;
SharedTable<FirmwareInfoRecord> firmwareInfoRecord;
SharedTable<Factory835TestRecord> factory835TestRecord;
SharedTable<FactoryK500TestRecord> factoryK500TestRecord;
SharedTable<ScreeningBlock> screeningBlock;
SharedTable<CalibParamExport> calibParamExport;
SharedTable<RetestParamExport> retestParamExport;

void registerLinkMetaTypes()
{
    qRegisterMetaType<uint8_t>("uint8_t");
    qRegisterMetaType<uint16_t>("uint16_t");
    qRegisterMetaType<int16_t>("int16_t");
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<int32_t>("int32_t");
    qRegisterMetaType<QByteArray>("QByteArray");
    qRegisterMetaType<QString>("QString");
    qRegisterMetaType<QList<float>>("QList<float>");
    qRegisterMetaType<AhrsSample>("AhrsSample");
    qRegisterMetaType<AhrsMagSample>("AhrsMagSample");
}
