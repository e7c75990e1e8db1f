/*
 * Holds what both chamber kinds share: the poll period, the stop check, and the one path by which
 * a current temperature is stored, shown and reported.
 */
#include "WorkerThread_hothouse.h"

#include "ChamberCurrentTemp.h"
#include "StationWorkerLifecycle.h"

#include <atomic>

namespace {
std::atomic<int> g_pollIntervalMs{2000};
constexpr uint8_t kLabelLink = 37;
} // namespace

namespace StationSettingsKeys {
const char *const HothouseLanAddress = "hothouse/lan_address";
}
const char *const kDefaultHothouseLanAddress = "192.168.1.100";

WorkerThread_hothouse::~WorkerThread_hothouse() = default;

void WorkerThread_hothouse::setPollIntervalMs(int ms)
{
    // Zero or a negative value falls back to 2000, so a timer started with this period cannot
    // spin.
    g_pollIntervalMs = ms > 0 ? ms : 2000;
}

int WorkerThread_hothouse::pollIntervalMs()
{
    return g_pollIntervalMs.load();
}

void WorkerThread_hothouse::log(uint8_t label, QString logstr)
{
    emit signal_log(label, logstr);
}

void WorkerThread_hothouse::publishCurrentTemp(float temp)
{
    // Stored before the signal, so a directly connected slot that reads chamberCurrentTemp finds
    // the new value.
    chamberCurrentTemp = temp;
    emit signal_show_current_temp(temp);
    log(kLabelLink, QStringLiteral("hothouse_0_0"));
}

bool WorkerThread_hothouse::stopRequested()
{
    return StationWorkerLifecycle::endRequested();
}
