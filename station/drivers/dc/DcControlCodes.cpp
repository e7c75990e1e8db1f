/*
 * Two lookups over the control codes: whether a code is in the table, and which debug text
 * precedes its steps.
 */
#include "DcControlCodes.h"

namespace dcControlCodes {

bool isKnown(uint16_t code)
{
    switch (code) {
    case PowerOn:
    case PowerOff:
    case TempCalibPrepare:
    case TempRetestPrepare:
    case TempCalibStart:
    case TempCalibStop:
    case TempRetestStart:
    case TempRetestStop:
    case EndAt25:
        return true;
    default:
        return false;
    }
}

const char *firstDebugLine(uint16_t code)
{
    switch (code) {
    case PowerOn:
        return "开启电源命令";
    case PowerOff:
        return "关闭电源命令";
    case TempRetestPrepare:
        return "温度复测准备命令";
    case TempCalibStart:
        return "开始温度校准命令";
    case TempCalibStop:
        return "结束温度校准命令";
    case TempRetestStart:
        return "开始温度复测命令";
    case TempRetestStop:
        return "结束温度复测命令";
    // TempCalibPrepare and EndAt25 end up here as well as unknown codes. The result is empty but
    // not null, so runCode can test its first character directly.
    default:
        return "";
    }
}
} // namespace dcControlCodes
