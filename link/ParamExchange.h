// The link's side of the parameter exchange with a module: the whole table
// (read entry by entry with an acknowledgement each, written entry by entry,
// CRC-checked and stored in flash by the module), single entries, the user
// parameter read and write sequences, the retest block and the export and
// screening requests. It runs in the link's thread; every wait processes
// events, so replies (and other queued calls of the link) arrive during it.
//
// A wait is satisfied only by a reply that arrived after its own request:
// every entry report and every acknowledgement gets a serial number, and a wait
// compares against the serial taken when it sent.
#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>
#include <cstddef>
#include <cstdint>

class WorkerThread;

// signal_log labels of the user parameter read-out (one per page widget).
namespace ParamLabel {
enum : uint8_t {
    Baud = 6,
    Odr = 7,
    GyroFilter = 8,
    AccelFilter = 9,
    GyroBiasX = 13,
    GyroBiasY = 14,
    GyroBiasZ = 15,
    InstallX = 16,
    InstallY = 17,
    InstallZ = 18,
    StreamMode = 35,
    GyroBiasAutoDel = 36,
};
}

namespace ParamCmd {
enum : uint16_t {
    StoreUser = 5,
    ReadOne = 6,
    SetOne = 14,
    ScreeningFlags = 277,
    ExportCalib = 25016,
    ExportRetest = 25017,
    ReadTable = 30000,
    SendRetest = 30002,
    WriteEntry = 30004,
    StoreTable = 30009,
    CheckTable = 30011,
    Ack = 30013,
};
enum : uint16_t { TableEntryMsg = 30000, AckMsg = 30013, RetestMsg = 174 };
// Acknowledgement values of the store and check commands.
enum : uint16_t { UserStoredAck = 1, TableCheckedAck = 100, TableStoredAck = 300 };
// Guard values carried by every screening-flag command.
constexpr int32_t ScreeningGuard1 = 0x13572468;
constexpr int32_t ScreeningGuard2 = 0x24681357;
} // namespace ParamCmd

class ParamExchange
{
public:
    explicit ParamExchange(WorkerThread &link);

    // Every good frame passes here first; other ids are left alone.
    void handleFrame(uint16_t id, const uint8_t *payload, size_t length);

    uint8_t readOne(uint32_t index);
    uint8_t setOne(float value, uint32_t index);
    uint8_t setOneByUi(float value, uint32_t index);

    // Writes the 127 values, has the module check and store them. True when
    // the module confirmed the table's CRC and the store; entries whose
    // acknowledgement was lost are named in the log.
    bool writeTable(const QList<float> &values);
    void userRead();
    void userWrite();
    void gyroCalibRead();
    void retestRequest();
    void exportRequest(bool calib);
    void screeningFlags();

    uint32_t lastParamIndex() const { return m_lastParamIndex; }
    uint32_t paramAckValue() const { return m_paramAckValue; }
    const QList<float> &paramList() const { return m_paramList; }

private:
    void send(uint16_t cmd, float cm1 = 0, float cm2 = 0, uint32_t cm3 = 0, uint32_t cm4 = 0, int32_t cm5 = 0,
              int32_t cm6 = 0);
    void log(uint8_t label, const QString &text);
    bool entryFresh(uint32_t index, uint64_t since) const;
    bool ackFresh(uint32_t value, uint64_t since) const;
    void onTableEntry(const uint8_t *p);
    void onRetestPart(const uint8_t *p);

    WorkerThread &m_link;
    uint32_t m_lastParamIndex = 0;
    uint32_t m_paramAckValue = 0;
    QList<float> m_paramList;

    uint64_t m_entrySerial = 0;
    uint64_t m_ackSerial = 0;
    QVector<uint64_t> m_entrySeen; // per table index: serial of its last report
    QHash<uint32_t, uint64_t> m_ackSeen; // per ack value: serial of its last arrival
};
