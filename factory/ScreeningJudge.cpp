#include "ScreeningJudge.h"

#include "Helpers.h"

#include <cmath>
#include <map>

std::optional<uint32_t> ScreeningReferences::wholeNumber(const QString &text)
{
    bool ok = false;
    const uint32_t v = text.trimmed().toUInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<float> ScreeningReferences::limit(const QString &text)
{
    bool ok = false;
    const float v = text.trimmed().toFloat(&ok);
    if (!ok || !std::isfinite(v) || v <= 0.0f)
        return std::nullopt;
    return v;
}

QString ScreeningJudge::rowTitle(int row)
{
    static const char *const titles[kFilledRows] = {
        "计数", "软件版本", "硬件版本", "底板版本", "SN",
        "gyro_num", "accel_num", "lp_type", "stream_mode", "calib_flag",
        "imu_fCode", "config_fCode", "calibParam_fCode", "slave_status",
        "acc_norm", "sys_clk",
        "状态82", "状态99", "状态100", "状态101", "状态102", "状态103",
        "零偏1 x", "零偏1 y", "零偏1 z", "零偏2 x", "零偏2 y", "零偏2 z",
    };
    if (row < 0 || row >= kFilledRows)
        return QString();
    return QString::fromUtf8(titles[row]);
}

QString ScreeningJudge::cellText(const ScreeningRecord &r, int row)
{
    auto f = [](float v) { return QString::number(double(v), 'g', 6); };
    switch (row) {
    case FirstWord: return QString::number(r.firstWord);
    case SoftwareVer: return QString::number(r.softwareVer);
    case HardwareVer: return QString::number(r.hardwareVer);
    case BoardVer: return versionWordText(r.boardVer);
    case Sn: return r.snText();
    case GyroNum: return QString::number(r.gyroNum);
    case AccelNum: return QString::number(r.accelNum);
    case LpType: return QString::number(r.lpType);
    case StreamMode: return QString::number(r.streamMode);
    case CalibFlag: return QString::number(r.calibFlag);
    case ImuFCode: return QString::number(r.imuFCode);
    case ConfigFCode: return QString::number(r.configFCode);
    case CalibParamFCode: return QString::number(r.calibParamFCode);
    case SlaveStatus: return QString::number(r.slaveStatus);
    case AccNorm: return f(r.accNorm);
    case SysClk: return QString::number(r.sysClk);
    case State82: return QString::number(r.state82);
    case State103: return QString::number(r.state103);
    default: break;
    }
    if (row >= State99 && row < State99 + 4)
        return QString::number(r.state99[row - State99]);
    if (row >= Bias1 && row < Bias1 + 3)
        return f(r.bias1[row - Bias1]);
    if (row >= Bias2 && row < Bias2 + 3)
        return f(r.bias2[row - Bias2]);
    return QString();
}

bool ScreeningJudge::isKept(int row)
{
    return row == FirstWord || (row >= State82 && row < Bias2 + 3);
}

bool ScreeningJudge::isUniformityRow(int row)
{
    switch (row) {
    case GyroNum:
    case AccelNum:
    case StreamMode:
    case CalibFlag:
    case ImuFCode:
    case ConfigFCode:
    case CalibParamFCode: return true;
    default: return false;
    }
}

uint32_t ScreeningJudge::rowValue(const ScreeningRecord &r, int row)
{
    switch (row) {
    case GyroNum: return r.gyroNum;
    case AccelNum: return r.accelNum;
    case StreamMode: return r.streamMode;
    case CalibFlag: return r.calibFlag;
    case ImuFCode: return r.imuFCode;
    case ConfigFCode: return r.configFCode;
    case CalibParamFCode: return r.calibParamFCode;
    default: return 0;
    }
}

bool ScreeningJudge::ownCheckFails(const ScreeningRecord &r, int row, uint32_t tick, const ScreeningReferences &refs)
{
    const bool biasWindow = tick >= 7 && tick <= 12;
    switch (row) {
    case SoftwareVer: return cellText(r, row) != refs.softwareVer.trimmed();
    case HardwareVer: return cellText(r, row) != refs.hardwareVer.trimmed();
    case BoardVer: return cellText(r, row) != refs.boardVer.trimmed();
    case StreamMode: return refs.streamMode && r.streamMode != *refs.streamMode;
    case ImuFCode: return r.imuFCode != 0;
    case ConfigFCode: return r.configFCode != 0;
    case AccNorm: return tick < 15 && (r.accNorm > 1.1f || r.accNorm < 0.9f);
    case SysClk: return refs.sysClk && r.sysClk != *refs.sysClk;
    case State82: return tick >= 6 && tick <= 9 && r.state82 != 1;
    default: break;
    }
    if (row >= State99 && row < State99 + 4)
        return r.state99[row - State99] == 2;
    if (row >= Bias1 && row < Bias1 + 3)
        return biasWindow && std::fabs(r.bias1[row - Bias1]) >= 0.02f;
    if (row >= Bias2 && row < Bias2 + 3)
        return biasWindow && refs.bias2Limit && std::fabs(r.bias2[row - Bias2]) >= *refs.bias2Limit;
    return false;
}

namespace {
// The value most present modules share, or none when two or more values are
// shared by equally many (no majority to hold the others against).
std::optional<uint32_t> mostShared(const ScreeningJudge::Records &records, int row)
{
    std::map<uint32_t, int> counts;
    for (const ScreeningRecord &r : records)
        if (r.isPresent())
            ++counts[ScreeningJudge::rowValue(r, row)];
    std::optional<uint32_t> best;
    int bestCount = 0;
    bool tie = false;
    for (const auto &c : counts) {
        if (c.second > bestCount) {
            best = c.first;
            bestCount = c.second;
            tie = false;
        } else if (c.second == bestCount) {
            tie = true;
        }
    }
    if (tie)
        return std::nullopt;
    return best;
}
} // namespace

ScreeningJudge::Failures ScreeningJudge::judge(const Records &records, uint32_t tick,
                                               const ScreeningReferences &refs)
{
    Failures out{};
    for (int row = 0; row < kFilledRows; ++row) {
        const bool uniformity = isUniformityRow(row);
        const std::optional<uint32_t> common = uniformity ? mostShared(records, row) : std::nullopt;
        for (int m = 0; m < ScreeningRecord::kModules; ++m) {
            const ScreeningRecord &r = records[size_t(m)];
            if (!r.isPresent())
                continue;
            bool fails = ownCheckFails(r, row, tick, refs);
            if (uniformity && (!common || rowValue(r, row) != *common))
                fails = true;
            out[size_t(m)][size_t(row)] = fails;
        }
    }
    return out;
}
