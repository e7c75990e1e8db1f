/*
 * Sends parameter commands through the link and works out from the replies whether they succeeded.
 * Requests and replies meet only in shared state: handleFrame decodes a frame and stamps the entry
 * or acknowledgement with the next serial, while the requesting methods remember a serial before
 * sending and poll entryFresh or ackFresh. Replies are handled on the same thread during waitMs or
 * readDate, so a loop that called neither would not see its answer. Flags such as
 * retestBlockAccepted carry state from retestRequest to the handlers.
 */
#include "ParamExchange.h"

#include "CommandIds.h"
#include "Crc.h"
#include "DeviceParamTable.h"
#include "Helpers.h"
#include "LinkState.h"
#include "LogLabel.h"
#include "MessageLayouts.h"
#include "WorkerThread.h"

#include <QElapsedTimer>
#include <QStringList>

#include <cmath>
#include <cstring>

namespace {

// Formats with six significant digits: 0.1234567 becomes 0.123457, and 1000000 becomes 1e+06,
// which is why the baud rate goes through wholeNumber instead.
QString g6(float v)
{
    return QString::number(double(v), 'g', 6);
}

// Float to integer without the undefined behaviour of an out-of-range cast.
int64_t wholeNumber(float v)
{
    if (!std::isfinite(v))
        return 0;
    const double d = std::trunc(double(v));
    if (d >= 9.2e18 || d <= -9.2e18)
        return 0;
    return int64_t(d);
}

} // namespace

ParamExchange::ParamExchange(WorkerThread &link) : m_link(link), m_entrySeen(DeviceParamTable::kEntries, 0) {}

void ParamExchange::send(uint16_t cmd, float cm1, float cm2, uint32_t cm3, uint32_t cm4, int32_t cm5, int32_t cm6)
{
    m_link.Send_CMD_LONG(cmd, cm1, cm2, cm3, cm4, cm5, cm6);
}

void ParamExchange::log(uint8_t label, const QString &text)
{
    m_link.log(label, text);
}

// Each table entry has its own serial, so other entries arriving in between do not hide it: with
// since 7, entry 25 stamped 8 and entry 3 stamped 9, entry 25 is still fresh. An index outside the
// table has no slot and counts only while it is the last one reported.
bool ParamExchange::entryFresh(uint32_t index, uint64_t since) const
{
    if (index < uint32_t(DeviceParamTable::kEntries))
        return m_entrySeen[int(index)] > since;
    return m_lastParamIndex == index && m_entrySerial > since;
}

bool ParamExchange::ackFresh(uint32_t value, uint64_t since) const
{
    return m_ackSeen.value(value, 0) > since;
}

// --- received messages ------------------------------------------------------

void ParamExchange::handleFrame(uint16_t id, const uint8_t *p, size_t n)
{
    switch (id) {
    case ParamCmd::AckMsg:
        if (n < 4)
            return;
        // The value is either an entry index or a store or check result, and the two ranges
        // overlap, so only the serial tells an old acknowledgement of 100 from a new one.
        m_paramAckValue = readLe<uint16_t>(p + 2);
        m_ackSeen[m_paramAckValue] = ++m_ackSerial;
        break;
    case ParamCmd::TableEntryMsg:
        if (n >= 12)
            onTableEntry(p);
        break;
    // A part is 64 words (256 bytes), a 4-byte start index and a 2-byte count, 262 bytes in all.
    case ParamCmd::RetestMsg:
        if (n >= 262)
            onRetestPart(p);
        break;
    default:
        break;
    }
}

void ParamExchange::onTableEntry(const uint8_t *p)
{
    const float value = readLe<float>(p);
    const uint32_t index = readLe<uint32_t>(p + 8);
    m_lastParamIndex = index;
    ++m_entrySerial;
    const bool inTable = index < uint32_t(DeviceParamTable::kEntries);
    if (inTable) {
        setDeviceParam(int(index), value);
        m_entrySeen[int(index)] = m_entrySerial;
    }
    m_link.Send_CMD_ACK(ParamCmd::Ack, ParamCmd::WriteEntry, uint16_t(index));
    if (inTable)
        log(LogLabel::ParamTable, QStringLiteral("已收到参数个数:%1/127").arg(index + 1));
    if (index != uint32_t(DeviceParamTable::kCrcIndex))
        return;

    // The list handed on is exactly the table the CRC was computed over.
    const DeviceParamTable table = deviceParamTable.read();
    const uint32_t computed = paramTableCrc(table.entry);
    // The CRC travels as the bit pattern of a float; it is compared as an integer because a
    // pattern that happens to be a NaN would not equal itself as a float.
    const uint32_t received = floatBits(value);
    m_paramList.clear();
    for (int i = 0; i < DeviceParamTable::kEntries; ++i)
        m_paramList.append(table.entry[i]);
    QString text = QStringLiteral("已获取用户参数：127/127");
    if (computed == received) {
        text += QStringLiteral(",CRC校验通过");
        emit m_link.signal_send_normal_param(m_paramList);
    } else {
        text += QStringLiteral(",CRC校验不通过");
    }
    log(LogLabel::ParamTable, text);
    if (tableResultReported.load() == 0) {
        log(LogLabel::SlaveInfo, text);
        tableResultReported = 1;
    }
}

void ParamExchange::onRetestPart(const uint8_t *p)
{
    const uint32_t start = readLe<uint32_t>(p + 256);
    const uint32_t count = readLe<uint16_t>(p + 260);
    uint16_t length = 0;
    bool complete = false;
    bool crcOk = false;
    retestParamBlock.update([&](RetestParamBlock &b) {
        for (uint32_t k = 0; k < count && k < 64; ++k) {
            // Added in 64 bits so a huge start cannot wrap: 0xFFFFFFFF + 1 would be 0 in 32 bits
            // and overwrite the first word.
            const uint64_t at = uint64_t(start) + k;
            if (at < uint64_t(RetestParamBlock::kWords))
                b.word[at] = readLe<uint32_t>(p + 4 * k);
        }
        // The length comes from the block itself, after the copy. With 1000 bytes there are 250
        // words, and a part with start 192 and count 58 completes it. Earlier parts are not
        // tracked; a gap is left for the CRC to reveal.
        length = b.lengthBytes();
        complete = length >= 4 && uint64_t(start) + count == uint64_t(length / 4);
        if (complete && retestBlockAccepted.load() == 0) {
            // The last word holds the CRC of everything before it: for 1000 bytes it covers 996
            // and is compared with word 249.
            const uint32_t words = length / 4u;
            crcOk = crc32Update(1, reinterpret_cast<const uint8_t *>(b.word), length - 4u) == b.word[words - 1];
        }
    });
    m_link.Send_CMD_ACK(ParamCmd::Ack, ParamCmd::WriteEntry, uint16_t(start & 0xFFFFu));
    log(LogLabel::ParamTable,
        QStringLiteral("已收到以32位计数的复测参数个数:%1/%2").arg(uint64_t(start) + count).arg(length / 4));
    // crcOk stays false when the block was accepted earlier, since the CRC is then not computed;
    // without this return such a part would be reported as a failure.
    if (!complete || retestBlockAccepted.load() == 1)
        return;
    if (crcOk) {
        retestBlockAccepted = 1;
        log(LogLabel::RetestBlockDone, QString());
        log(LogLabel::SlaveInfo, QStringLiteral("已获取IMU参数:%1,IMU参数CRC校验通过").arg(length / 4));
    } else if (retestFailReported.load() == 0) {
        retestFailReported = 1;
        log(LogLabel::ParamTable,
            QStringLiteral("复测参数CRC校验不通过。。。。。。。。。。。。。。。。。。。。。。。。。。。失败"));
    }
}

// --- single entries ---------------------------------------------------------

uint8_t ParamExchange::readOne(uint32_t index)
{
    m_link.resetReceiver();
    // Taken after the receiver is reset and before the send, so a report left from an earlier
    // request does not end the wait.
    const uint64_t since = m_entrySerial;
    send(ParamCmd::ReadOne, 0, 0, index);
    QElapsedTimer t;
    t.start();
    while (!entryFresh(index, since) && t.elapsed() < 5000) {
        if (!m_link.waitMs(10))
            break; // port gone or teardown: no more requests
        if (entryFresh(index, since))
            break;
        send(ParamCmd::ReadOne, 0, 0, index);
    }
    if (entryFresh(index, since))
        return 1;
    log(LogLabel::UserParam, QStringLiteral("获取参数失败!"));
    return 0;
}

uint8_t ParamExchange::setOne(float value, uint32_t index)
{
    m_link.resetReceiver();
    const uint64_t since = m_ackSerial;
    send(ParamCmd::SetOne, value, 0, index);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        if (ackFresh(index, since))
            return 1;
        send(ParamCmd::SetOne, value, 0, index);
        if (!m_link.waitMs(20))
            break;
    }
    if (ackFresh(index, since))
        return 1;
    log(LogLabel::UserParam, QStringLiteral("参数设置失败！"));
    return 0;
}

// Unlike setOne it leaves the receiver as it is and logs success too. Acknowledgements arriving
// during the opening second do not count, because the serial is taken after it.
uint8_t ParamExchange::setOneByUi(float value, uint32_t index)
{
    log(LogLabel::UserParam, QStringLiteral("开始设置"));
    m_link.waitMs(1000);
    m_paramAckValue = 0;
    const uint64_t since = m_ackSerial;
    send(ParamCmd::SetOne, value, 0, index);
    QElapsedTimer t;
    t.start();
    bool done = false;
    while (t.elapsed() < 10000 && m_link.linkUsable()) {
        if ((done = ackFresh(index, since)))
            break;
        send(ParamCmd::SetOne, value, 0, index);
        if (!m_link.waitMs(20))
            break;
    }
    if (done || ackFresh(index, since)) {
        log(LogLabel::UserParam, QStringLiteral("参数设置成功！"));
        return 1;
    }
    log(LogLabel::UserParam, QStringLiteral("参数设置失败！"));
    return 0;
}

// --- the whole table --------------------------------------------------------

bool ParamExchange::writeTable(const QList<float> &list)
{
    if (list.size() != DeviceParamTable::kEntries) {
        log(LogLabel::ParamTable, QStringLiteral("参数写入flash失败：参数个数为%1，应为127").arg(list.size()));
        return false;
    }
    m_paramAckValue = 0;
    float values[DeviceParamTable::kEntries];
    for (int i = 0; i < DeviceParamTable::kEntries; ++i)
        values[i] = list.at(i);
    // The module checks the table against its last entry: it must be the CRC
    // of what is actually sent.
    values[DeviceParamTable::kCrcIndex] = crcAsFloat(paramTableCrc(values));

    // From here on the loops fetch input with readDate themselves. Each return below has to switch
    // the mode back first, the early failures included.
    m_link.setPortReadsByEvent(false);
    QStringList unacked;
    for (uint32_t i = 0; i < uint32_t(DeviceParamTable::kEntries); ++i) {
        // Without a port every remaining entry would wait out its 5 s.
        if (!m_link.linkUsable()) {
            log(LogLabel::ParamTable, QStringLiteral("参数写入flash失败：串口已关闭，参数%1起未发送").arg(i));
            m_link.setPortReadsByEvent(true);
            return false;
        }
        const uint64_t since = m_ackSerial;
        send(ParamCmd::WriteEntry, values[i], 0, i);
        m_link.waitMs(50);
        m_link.readDate();
        QElapsedTimer t;
        t.start();
        while (!ackFresh(i, since) && t.elapsed() < 5000 && m_link.linkUsable()) {
            if (!m_link.waitMs(50))
                break;
            m_link.readDate();
            if (ackFresh(i, since))
                break;
            send(ParamCmd::WriteEntry, values[i], 0, i);
        }
        // A silent entry costs its 5 seconds but does not stop the write; the check of the whole
        // table decides whether it matters.
        if (!ackFresh(i, since))
            unacked << QString::number(i);
        log(LogLabel::ParamTable, QStringLiteral("已发送参数:%1/127").arg(i));
    }

    log(LogLabel::ParamTable, QStringLiteral("正在校验参数"));
    // A new serial is essential: entry 100 is acknowledged with 100, the same value as
    // TableCheckedAck, and against an older serial it would pass for the check result.
    uint64_t since = m_ackSerial;
    send(ParamCmd::CheckTable);
    int polls = 0;
    QElapsedTimer t;
    t.start();
    while (!ackFresh(ParamCmd::TableCheckedAck, since) && t.elapsed() < 5000 && m_link.linkUsable()) {
        m_link.waitMs(100);
        m_link.readDate();
        ++polls;
    }
    const bool checked = ackFresh(ParamCmd::TableCheckedAck, since);
    const QString unackedText = QStringLiteral("参数%1未应答").arg(unacked.join(QLatin1Char(',')));

    if (!checked) {
        // Without the module's confirmation of the whole table's CRC nothing
        // is stored: flash would keep a table that differs from what was meant.
        QStringList why;
        if (!unacked.isEmpty())
            why << unackedText;
        why << QStringLiteral("CRC校验未确认");
        log(LogLabel::ParamTable,
            QStringLiteral("参数写入flash失败：%1，参数未保存").arg(why.join(QStringLiteral("，"))));
        m_link.setPortReadsByEvent(true);
        return false;
    }
    // The module has the table it checked: an entry whose acknowledgement got
    // lost on the way back was received all the same.
    if (!unacked.isEmpty())
        log(LogLabel::ParamTable, unackedText + QStringLiteral("，整表CRC校验已通过，继续存储"));

    log(LogLabel::ParamTable, QStringLiteral("开始存储用户参数"));
    since = m_ackSerial;
    send(ParamCmd::StoreTable);
    while (!ackFresh(ParamCmd::TableStoredAck, since)) {
        const bool usable = m_link.waitMs(100);
        m_link.readDate();
        // polls runs on from the check: if that took 20, the 81st poll here is the 101st and gives
        // up, some 8 seconds after the store command. The acknowledgement is tested once more so
        // that one read just now still counts.
        if ((++polls > 100 || !usable) && !ackFresh(ParamCmd::TableStoredAck, since)) {
            log(LogLabel::ParamTable, QStringLiteral("参数写入flash失败"));
            m_link.setPortReadsByEvent(true);
            return false;
        }
    }
    log(LogLabel::ParamTable, QStringLiteral("发送参数完毕，写入flash成功，已通过CRC校验并保存完毕"));
    m_link.setPortReadsByEvent(true);
    return true;
}

// --- user parameters --------------------------------------------------------

void ParamExchange::userRead()
{
    for (int i = 0; i < 10 && m_link.waitMs(10); ++i)
        send(CommandIds::Identity);
    log(LogLabel::UserParam, QStringLiteral("读取参数中"));

    struct Item {
        uint32_t index;
        const char *text;
    };
    static const Item items[] = {
        {25, "获取默认数据流:"}, {3, "获取波特率:"},       {5, "获取自动扣零偏:"},
        {21, "获取更新率"},      {31, "获取滤波器"},       {8, "获取陀螺校准x"},
        {9, "获取陀螺校准y"},    {10, "获取陀螺校准z"},    {16, "获取安装误差校准角x"},
        {17, "获取安装误差校准角y"}, {18, "获取安装误差校准角z"},
    };
    for (const Item &it : items) {
        if (!readOne(it.index))
            return;
        const float v = deviceParam(int(it.index));
        log(LogLabel::UserParam, QString::fromUtf8(it.text) + g6(v));
        switch (it.index) {
        case 25: log(ParamLabel::StreamMode, g6(v)); break;
        case 3: log(ParamLabel::Baud, QString::number(wholeNumber(v))); break;
        case 5:
            // The stored number is mapped to a code for the log: 0 becomes 1, 10 becomes 2 and
            // other values become 0.
            log(ParamLabel::GyroBiasAutoDel,
                v == 0.0f ? QStringLiteral("1") : v == 10.0f ? QStringLiteral("2") : QStringLiteral("0"));
            break;
        case 21: log(ParamLabel::Odr, g6(v)); break;
        case 31: {
            // One value holds both filter choices, gyro in bits 0 to 3 and accelerometer in bits 4
            // to 7, each shown plus one: 35 is 0x23, so the gyro shows 4 and the accelerometer 3.
            const int64_t b = wholeNumber(v);
            log(ParamLabel::GyroFilter, QString::number((b & 0xF) + 1));
            log(ParamLabel::AccelFilter, QString::number(((b >> 4) & 0xF) + 1));
            break;
        }
        case 8: log(ParamLabel::GyroBiasX, g6(v)); break;
        case 9: log(ParamLabel::GyroBiasY, g6(v)); break;
        case 10: log(ParamLabel::GyroBiasZ, g6(v)); break;
        case 16: log(ParamLabel::InstallX, g6(v)); break;
        case 17: log(ParamLabel::InstallY, g6(v)); break;
        case 18: log(ParamLabel::InstallZ, g6(v)); break;
        default: break;
        }
    }
    log(LogLabel::UserParam, QStringLiteral("读取参数完成"));
}

// Sends six entries from the shared parameter table, so the wanted values must be in it before the
// call. They are acknowledged one by one, and the store command follows only when all are in; a
// failure in between leaves the earlier entries set but not stored by this call.
void ParamExchange::userWrite()
{
    log(LogLabel::UserParam, QStringLiteral("设置用户参数"));
    struct Item {
        const char *text;
        uint32_t index;
    };
    static const Item items[] = {{"设置数据流模式", 25}, {"设置波特率", 3},         {"设置输出频率", 21},
                                 {"设置滤波器", 31},     {"设置自动扣陀螺零偏", 5}, {"设置坐标系", 35}};
    for (const Item &it : items) {
        log(LogLabel::UserParam, QString::fromUtf8(it.text));
        if (!setOne(deviceParam(int(it.index)), it.index)) {
            log(LogLabel::UserParam, QStringLiteral("参数设置失败！"));
            return;
        }
    }
    log(LogLabel::UserParam, QStringLiteral("参数设置完成"));
    m_link.resetReceiver();
    m_paramAckValue = 0;
    // UserStoredAck is 1, which is also the acknowledgement of entry 1, so only one newer than
    // this serial may count.
    const uint64_t since = m_ackSerial;
    send(ParamCmd::StoreUser);
    log(LogLabel::UserParam, QStringLiteral("参数存储到flash中。。。"));
    QElapsedTimer t;
    t.start();
    while (!ackFresh(ParamCmd::UserStoredAck, since) && t.elapsed() < 10000 && m_link.waitMs(20)) {
    }
    log(LogLabel::UserParam, ackFresh(ParamCmd::UserStoredAck, since) ? QStringLiteral("存储参数到flash成功")
                                                                       : QStringLiteral("存储参数失败"));
}

void ParamExchange::gyroCalibRead()
{
    static const char *const texts[3] = {"获取陀螺校准x", "获取陀螺校准y", "获取陀螺校准z"};
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t index = 8 + k;
        if (!readOne(index))
            return;
        const float v = deviceParam(int(index));
        log(LogLabel::UserParam, QString::fromUtf8(texts[k]) + g6(v));
        // Relies on the three labels being consecutive: 13, 14 and 15 for entries 8, 9 and 10.
        log(uint8_t(ParamLabel::GyroBiasX + k), g6(v));
        emit m_link.signal_send_k500_test();
    }
}

// --- blocks -----------------------------------------------------------------

void ParamExchange::retestRequest()
{
    m_link.readDate();
    // Cleared so that the serial number found below can only come from a reply handled after this
    // point.
    m_link.clearLastSlaveSn();
    tableResultReported = 0;
    // Must be 0 before parts arrive: with an old 1, a new block would be stored but neither
    // checked nor reported.
    retestBlockAccepted = 0;
    log(LogLabel::RetestRequest, QStringLiteral("获取版本号..."));
    for (int i = 0; i < 4 && m_link.linkUsable(); ++i) {
        send(CommandIds::Identity);
        m_link.waitMs(500);
    }
    auto identified = [this] {
        const uint32_t *sn = m_link.lastSlaveSn();
        return sn[0] != 0 || sn[1] != 0 || sn[2] != 0;
    };
    QElapsedTimer t;
    t.start();
    while (!identified() && t.elapsed() < 5000 && m_link.linkUsable()) {
        m_link.readDate();
        m_link.waitMs(1);
    }
    if (!identified()) {
        log(LogLabel::RetestRequest,
            QStringLiteral("无法建立通信，请检查硬件。。。。。。。。。。。。。。。。。。。。。。。。。。。失败"));
        return;
    }
    retestFailReported = 0;
    log(LogLabel::RetestRequest, QStringLiteral("开始获取复测参数...."));
    send(ParamCmd::SendRetest);
}

// Starts an export and zeroes the block it belongs to, so data from an earlier export is not taken
// for new. The screening commands later read their serial numbers from the retest block.
void ParamExchange::exportRequest(bool calib)
{
    retestFailReported = 0;
    if (calib) {
        log(LogLabel::RetestRequest, QStringLiteral("开始通过i2c获取标定参数...."));
        send(ParamCmd::ExportCalib);
        calibParamExport.update([](CalibParamExport &e) { std::memset(e.bytes, 0, sizeof e.bytes); });
    } else {
        log(LogLabel::RetestRequest, QStringLiteral("开始通过i2c获取复测参数...."));
        send(ParamCmd::ExportRetest);
        retestParamExport.update([](RetestParamExport &e) { std::memset(e.bytes, 0, sizeof e.bytes); });
    }
    m_link.resetExport();
}

// Goes through the 16 export slots in 20 passes, one command per slot: 320 commands with 100 ms
// after each, so a full run takes at least 32 seconds. The retest export must be in the shared
// table beforehand, since the serial numbers come from there.
void ParamExchange::screeningFlags()
{
    auto startStream = [this] {
        send(CommandIds::StartStream, CommandIds::StreamStation, 0, CommandIds::StreamGuardWord1,
             CommandIds::StreamGuardWord2, CommandIds::StreamGuard5, CommandIds::StreamGuard6);
    };
    log(LogLabel::ParamTable, QStringLiteral("下发筛选状态位指令"));
    for (int i = 0; i < 5; ++i)
        startStream();
    m_link.waitMs(500);
    for (int pct = 0; pct < 100 && m_link.linkUsable(); pct += 5) {
        for (int slot = 0; slot < 16 && m_link.linkUsable(); ++slot) {
            uint8_t sn[8];
            retestParamExport.inspect([&](const RetestParamExport &e) {
                // Each slot takes 5904 bytes with its serial number at byte 5864: slot 2 is read
                // from 11808 + 5864 = 17672. Copying under the lock keeps the eight bytes
                // consistent.
                std::memcpy(sn, e.bytes + 5904 * slot + 5864, sizeof sn);
                return 0;
            });
            // The serial bytes are taken most significant first, whatever the host's order: 12 34
            // 56 78 becomes 0x12345678.
            auto be32 = [](const uint8_t *b) {
                return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
            };
            send(ParamCmd::ScreeningFlags, 0, 0, be32(sn), be32(sn + 4), ParamCmd::ScreeningGuard1,
                 ParamCmd::ScreeningGuard2);
            m_link.waitMs(100);
        }
        log(LogLabel::ParamTable, QStringLiteral("下发筛选状态位指令：%1%").arg(pct));
    }
    log(LogLabel::ParamTable, QStringLiteral("重新请求数据流"));
    for (int i = 0; i < 5; ++i)
        startStream();
    // Two seconds of reading give new status messages time to arrive before the flags below are
    // taken from the table.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2000 && m_link.linkUsable()) {
        m_link.readDate();
        m_link.waitMs(1);
    }
    log(LogLabel::ParamTable, QStringLiteral("筛选标志位写入结果"));
    const ImuStatusTable::Board board = imuStatusTable.board(0);
    for (const ImuStatusRecord &r : board.imu)
        log(LogLabel::SlaveInfo, QStringLiteral("筛选flag:%1,筛选故障码:%2").arg(int(r.user_flag)).arg(r.user_fcode));
}
