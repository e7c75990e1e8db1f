#include "ReplayProgress.h"

std::atomic<uint8_t> replaySpeedCode{4};
std::atomic<uint8_t> replayStopPercentage{0};

int ReplayProgress::waitMs(uint8_t speedCode)
{
    switch (speedCode) {
    case 0:
        return kPause;
    case 1:
        return 50;
    case 2:
        return 10;
    case 3:
        return 1;
    default:
        return 0;
    }
}

QString ReplayProgress::text(uint64_t fed, uint64_t size)
{
    const float percent = size ? float(fed) / float(size) * 100.0f : 100.0f;
    return QString::number(double(percent), 'f', 1) + QLatin1Char('%');
}

bool ReplayProgress::reachedStop(uint64_t fed, uint64_t size, int stopPercent)
{
    if (stopPercent <= 0)
        return false;
    return fed * 100 >= uint64_t(stopPercent) * size;
}
