// First argument of signal_log(uint8_t, QString): picks the receiving widget
// and often serves as an event code. Pages ignore the labels they do not use.
#pragma once
#include <cstdint>

namespace LogLabel {
enum : uint8_t {
    ParamTable = 0,      // table read/write progress (internal parameter page)
    BaudDetected = 1,    // detected rate in decimal (main window selects it)
    BaudStatus = 2,      // "查询波特率…", "已检测到波特率…" (main window's baud label)
    SlaveInfo = 3,       // slave serial number, CRC results, screening flags
    ExportFile = 4,      // per exported parameter file, success or failure
    UserParam = 5,       // user parameter status lines
    IdentityLine = 37,   // "1_<software>_<sn words>" for the station page
    RecordEnded = 41,    // "1": a recording ended by itself
    RecordFailed = 43,   // the record file could not be opened or written
    PortLost = 44,       // the port failed or hung up; the link has closed it
    Upgrade = 42,
    UsbCan = 52,
    UpgradeState = 54,
    RetestRequest = 56,
    RetestBlockDone = 69,
    RetestFileDone = 70,
    CalibFileDone = 71,
};
}
