#include "UpgradeDriver.h"

#include "BootFrames.h"
#include "FirmwareImage.h"
#include "FirmwareImageKey.h"
#include "FrameCodec.h"
#include "LinkSerialPort.h"
#include "LinkState.h"
#include "LogLabel.h"
#include "UploaderSettings.h"
#include "WorkerThread.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {
const QByteArray kOk = QByteArrayLiteral("OK\r\n");
const char kAtEnter[] = "AT+CG\r\n";
const char kAtQuery[] = "AT+CAN_BAUD=?\r\n";
const char kAtExit[] = "AT+ET\r\n";
const char kAdapterReset[] = "AT+RST_TARVOLIN_USB_TO_CAN\r\n";

qint64 nowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// 1 + ⌊80 × sent / size⌋ in single precision, as the module's tools count it.
int programProgress(uint32_t sent, uint32_t size)
{
    return 1 + int(80.0f * float(sent) / float(size));
}
} // namespace

UpgradeDriver::UpgradeDriver(WorkerThread *link) : m_link(link) {}

UpgradeDriver &UpgradeDriver::of(WorkerThread &link)
{
    if (auto *driver = dynamic_cast<UpgradeDriver *>(link.upgrade()))
        return *driver;
    auto driver = std::make_unique<UpgradeDriver>(&link);
    UpgradeDriver &attached = *driver;
    link.attachUpgrade(std::move(driver));
    return attached;
}

// ------------------------------------------------------------------ port helpers

LinkSerialPort *UpgradeDriver::port() const
{
    return m_link->upgradePort();
}

void UpgradeDriver::pause(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

bool UpgradeDriver::running() const
{
    return upgradeRunning.load() == 1;
}

void UpgradeDriver::write(const QByteArray &bytes)
{
    m_link->writeBytes(reinterpret_cast<const uint8_t *>(bytes.constData()), uint32_t(bytes.size()));
    // No event loop runs during the upgrade: push the bytes out here.
    flushOut();
}

void UpgradeDriver::writeRaw(uint8_t byte)
{
    write(QByteArray(1, char(byte)));
}

void UpgradeDriver::flushOut()
{
    if (LinkSerialPort *p = port()) {
        for (int i = 0; i < 50 && p->bytesToWrite() > 0; ++i)
            p->waitForBytesWritten(20);
    }
}

void UpgradeDriver::sendLong(uint16_t id)
{
    m_link->Send_CMD_LONG(id, 0, 0, 0, 0, 0, 0);
    flushOut();
}

// Waits until the port holds a byte or timeoutMs have passed since startedAt.
bool UpgradeDriver::waitForBytes(int timeoutMs, qint64 startedAt)
{
    for (;;) {
        LinkSerialPort *p = port();
        if (p && p->bytesAvailable() > 0)
            return true;
        const qint64 left = timeoutMs - (nowMs() - startedAt);
        if (left <= 0)
            return false;
        if (!p) {
            pause(int(qMin<qint64>(left, 5)));
            continue;
        }
        if (!p->waitForReadyRead(int(qMin<qint64>(left, 50))))
            pause(1); // an error returns at once: do not spin
    }
}

void UpgradeDriver::drainPort()
{
    for (int i = 0; i < 1000; ++i) {
        LinkSerialPort *p = port();
        if (!p)
            return;
        p->waitForReadyRead(0);
        if (p->bytesAvailable() == 0)
            return;
        p->readAll();
    }
}

void UpgradeDriver::log(const QString &text)
{
    m_link->log(LogLabel::Upgrade, text);
}

void UpgradeDriver::logAdapter(const QString &text)
{
    m_link->log(LogLabel::UsbCan, text);
}

void UpgradeDriver::state(const QString &text)
{
    m_link->log(LogLabel::UpgradeState, text);
}

void UpgradeDriver::progress(int percent)
{
    emit m_link->upgradeProgressChanged(percent);
}

void UpgradeDriver::setPortRate(uint32_t rate)
{
    if (LinkSerialPort *p = port())
        p->setBaudRate(qint32(rate));
}

void UpgradeDriver::restorePortRate(const QString &baudText)
{
    static const char *const kRates[] = {"1500000", "921600", "460800", "230400",
                                         "115200",  "57600",  "9600",   "38400"};
    for (const char *r : kRates)
        if (baudText == QLatin1String(r)) {
            setPortRate(baudText.toUInt());
            return;
        }
}

// ------------------------------------------------------------------ replies

void UpgradeDriver::bootloaderReply(uint16_t id, const uint8_t *payload, size_t length)
{
    if (!running() || length < 8)
        return;
    switch (id) {
    case 100:
        blStatus = le32(payload);
        blValue = le32(payload + 4);
        break;
    case 30012:
        blCrcAck = le32(payload + 4);
        break;
    case 30013:
        param_index_send_upload = le32(payload + 4);
        break;
    default:
        break;
    }
}

void UpgradeDriver::scanBanners(bool withFrames)
{
    struct Banner {
        const char *text;
        int flag;
        const char *letter;
    };
    const Banner banners[] = {
        {"GD32_UPLOADER", TypeG, "G"},
        {"AT32_UPLOADER", TypeA, "A"},
        {withFrames ? "ATUU_UPLOADER" : "AT32UU7_TARVOLIN", TypeATU, "ATU"},
        {"HC32_UPLOADER", TypeH, "H"},
    };
    for (const Banner &b : banners) {
        if (!lastReplyText.contains(QLatin1String(b.text)))
            continue;
        bootloaderTypeFlags[b.flag] = 1;
        if (bootloaderTypeAnnounced == 0) {
            bootloaderTypeAnnounced = 1;
            log(QStringLiteral("检测到BL类型：") + QLatin1String(b.letter));
        }
    }
}

void UpgradeDriver::readReplyAndDetectBootloader(int timeoutMs)
{
    const qint64 start = nowMs();
    waitForBytes(timeoutMs, start);
    QByteArray all;
    for (;;) {
        LinkSerialPort *p = port();
        const QByteArray chunk = p ? p->readAll() : QByteArray();
        if (!chunk.isEmpty()) {
            m_link->passOnUpgradeRead(chunk);
            all += chunk;
        }
        // A frame that has begun is read to its end (or to the time-out), so a
        // reply split by the line does not fail the step.
        if (m_link->receiveState() == 0 || !waitForBytes(timeoutMs, start))
            break;
    }
    lastReplyText = QString::fromUtf8(all);
    scanBanners(true);
}

void UpgradeDriver::detectBootloaderType(int timeoutMs)
{
    const qint64 start = nowMs();
    waitForBytes(timeoutMs, start);
    QByteArray all;
    for (;;) {
        LinkSerialPort *p = port();
        if (p)
            all += p->readAll();
        // Adapter replies are lines: a reply cut before its line end is read on.
        if (all.isEmpty() || all.endsWith("\r\n") || !waitForBytes(timeoutMs, start))
            break;
    }
    lastReplyText = QString::fromUtf8(all);
    logAdapter(lastReplyText);
    scanBanners(false);
}

// ------------------------------------------------------------------ reboot

void UpgradeDriver::Send_BL_CMD(uint16_t cmd, uint16_t cm1, uint16_t cm2, uint16_t cm3, uint16_t cm4, uint16_t cm5,
                                uint16_t cm6)
{
    write(BootFrames::blCommand(cmd, cm1, cm2, cm3, cm4, cm5, cm6));
}

void UpgradeDriver::Send_UserConfig(uint8_t cmd, float param, short rev1, uint8_t rev2)
{
    write(BootFrames::userConfig(cmd, param, rev1, rev2));
}

void UpgradeDriver::reboot_imu()
{
    if (uploaderSettings.adapterSelfUpgrade.load() != 0) {
        for (int i = 0; i < 10; ++i) {
            write(QByteArray(kAdapterReset));
            pause(25);
        }
        return;
    }
    const auto &g = BootFrames::kRebootGuard;
    const uint8_t cmd = BootFrames::kRebootCommand;
    for (int i = 0; i < 4; ++i)
        write(BootFrames::packedCommand(cmd, g));
    pause(20);
    for (int i = 0; i < 4; ++i)
        write(BootFrames::userConfig41(cmd, 0.0f, 0, 0));
    pause(20);
    for (int i = 0; i < 4; ++i)
        Send_BL_CMD(cmd, g[0], g[1], g[2], g[3], g[4], g[5]);
    pause(20);
    for (int i = 0; i < 4; ++i)
        Send_UserConfig(cmd, 0.0f, 0, 0);
    pause(20);
    const auto &a = BootFrames::kRebootArgs1;
    const auto &b = BootFrames::kRebootArgs2;
    for (int i = 0; i < 4; ++i)
        m_link->Send_CMD_LONG(BootFrames::kRebootLongCommand, a.cm1, a.cm2, a.cm3, a.cm4, a.cm5, a.cm6);
    for (int i = 0; i < 4; ++i)
        m_link->Send_CMD_LONG(BootFrames::kRebootLongCommand, b.cm1, b.cm2, b.cm3, b.cm4, b.cm5, b.cm6);
    flushOut();
    pause(1000);
}

// ------------------------------------------------------------------ adapter

QString UpgradeDriver::rateFromReply(const QString &reply)
{
    const int colon = reply.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return QString();
    QString rest = reply.mid(colon + 1);
    int end = rest.size();
    const int nextColon = rest.indexOf(QLatin1Char(':'));
    const int cr = rest.indexOf(QLatin1Char('\r'));
    if (nextColon >= 0)
        end = qMin(end, nextColon);
    if (cr >= 0)
        end = qMin(end, cr);
    return rest.left(end);
}

// One AT command of the upgrade: a short read first, then the reply.
bool UpgradeDriver::adapterCommand(const QByteArray &command, const char *expect)
{
    readReplyAndDetectBootloader(100);
    write(command);
    detectBootloaderType(2000);
    return lastReplyText.contains(QLatin1String(expect));
}

bool UpgradeDriver::switchAdapterTo1M()
{
    log(QStringLiteral("开始设置CAN波特率为1Mbps"));
    if (!adapterCommand(kAtEnter, "OK\r\n")) {
        log(QStringLiteral("进入CAN配置模式失败"));
        return true;
    }
    bool ok = true;
    if (!adapterCommand(kAtQuery, "CAN_BAUD")) {
        log(QStringLiteral("查询CAN波特率失败"));
    } else {
        adapterCanRateText = rateFromReply(lastReplyText);
        if (adapterCanRateText == QLatin1String("1000000")) {
            log(QStringLiteral("当前波特率为1Mbps，不用重新设置"));
        } else if (!adapterCommand("AT+CAN_BAUD=1000000\r\n", "OK\r\n")) {
            log(QStringLiteral("设置CAN波特率1M失败!!!!!!!"));
            ok = false;
        }
    }
    // Leave the configuration mode in any case: an adapter left in it passes
    // nothing on to the module.
    if (adapterCommand(kAtExit, "OK\r\n"))
        log(QStringLiteral("退出CAN设置模式成功"));
    else
        log(QStringLiteral("退出CAN设置模式失败!!!!!!!"));
    return ok;
}

void UpgradeDriver::restoreAdapterRate()
{
    if (adapterCommand(kAtEnter, "OK\r\n")) {
        const QString rate = QString::number(uploaderSettings.canRestoreBaud.load());
        if (adapterCommand(QByteArray("AT+CAN_BAUD=") + rate.toUtf8() + "\r\n", "OK\r\n"))
            log(QStringLiteral("恢复CAN波特率:") + rate + QStringLiteral("成功"));
        else
            log(QStringLiteral("恢复CAN波特率失败!!!!!!!"));
    }
    if (adapterCommand(kAtExit, "OK\r\n"))
        log(QStringLiteral("退出CAN设置模式成功"));
    else
        log(QStringLiteral("退出CAN设置模式失败!!!!!!!"));
}

void UpgradeDriver::set_usb_to_can_baudrate(uint32_t baud)
{
    auto command = [this](const QByteArray &cmd, const char *expect) {
        logAdapter(QString::fromUtf8(cmd));
        write(cmd);
        detectBootloaderType(2000);
        return lastReplyText.contains(QLatin1String(expect));
    };
    readReplyAndDetectBootloader(2000);
    logAdapter(QStringLiteral("开始设置CAN波特率"));
    if (!command(kAtEnter, "OK\r\n")) {
        logAdapter(QStringLiteral("进入CAN配置模式失败********************失败"));
        return;
    }
    logAdapter(QStringLiteral("查询当前波特率"));
    if (!command(kAtQuery, "CAN_BAUD")) {
        logAdapter(QStringLiteral("查询CAN波特率失败********************失败"));
    } else {
        adapterCanRateText = rateFromReply(lastReplyText);
        if (adapterCanRateText == QString::number(baud)) {
            logAdapter(QStringLiteral("当前波特率不用重新设置"));
        } else if (!command(QByteArray("AT+CAN_BAUD=") + QByteArray::number(baud) + "\r\n", "OK\r\n")) {
            // Still leave the configuration mode below, so the adapter passes
            // data on again.
            logAdapter(QStringLiteral("设置CAN波特率失败********************失败"));
        }
    }
    logAdapter(QStringLiteral("退出CAN设置模式"));
    if (command(kAtExit, "OK\r\n"))
        logAdapter(QStringLiteral("退出CAN设置模式成功"));
    else
        logAdapter(QStringLiteral("退出CAN设置模式失败********************失败"));
}

// ------------------------------------------------------------------ driver

int UpgradeDriver::uploadImage(const QString &baudText, const QString &path)
{
    // The page sets the flag before every request and the driver clears it when
    // the request ends: a request that finds it cleared (a second one queued
    // behind a finished or cancelled upgrade) flashes nothing.
    if (m_active || !running()) {
        log(QStringLiteral("升级取消"));
        progress(0);
        if (!m_active)
            state(QStringLiteral("1"));
        return 0;
    }
    const FirmwareKeyResult key = firmwareImageKey();
    if (!key.ok) {
        log(key.error);
        log(QStringLiteral("升级失败"));
        upgradeRunning = 0;
        state(QStringLiteral("1"));
        return 0;
    }
    m_active = true;

    reboot_imu();
    std::memset(bootloaderTypeFlags, 0, sizeof bootloaderTypeFlags);
    bootloaderTypeAnnounced = 0;
    log(QStringLiteral("发送IMU重启指令"));
    state(QStringLiteral("-2"));

    auto finish = [this] {
        upgradeRunning = 0;
        m_active = false;
        state(QStringLiteral("1"));
        return 0;
    };

    int result = kCancelled;
    if (uploaderSettings.skipFirstGeneration.load() == 0) {
        setPortRate(256000);
        result = upload_imu83x(baudText, path);
        restorePortRate(baudText);
        if (result == 0)
            return finish();
        pause(1000);
        log(QStringLiteral("V1升级失败"));
    }
    readReplyAndDetectBootloader(100);

    const bool viaAdapter = uploaderSettings.canUpload.load() == 1;
    if (viaAdapter && !switchAdapterTo1M()) {
        restorePortRate(baudText);
        return finish();
    }
    readReplyAndDetectBootloader(2000);

    const uint32_t bootBaud = uploaderSettings.bootBaud.load();
    if (bootBaud != 0)
        log(QStringLiteral("升级时使用的波特率：") + QString::number(bootBaud));
    if (bootBaud == 0)
        setPortRate(115200);
    else if (bootBaud == 115200 || bootBaud == 230400 || bootBaud == 460800 || bootBaud == 921600
             || bootBaud == 1500000)
        setPortRate(bootBaud);

    bool secondRan = false;
    if (running()) {
        result = upload_k500(baudText, path);
        secondRan = true;
    }
    readReplyAndDetectBootloader(2000);
    if (viaAdapter)
        restoreAdapterRate();
    restorePortRate(baudText);

    if (secondRan && result == 0) {
        log(QStringLiteral("升级成功"));
    } else if (!secondRan || !running()) {
        log(QStringLiteral("升级取消"));
        progress(0);
    } else {
        pause(1000);
        log(QStringLiteral("升级失败"));
    }
    return finish();
}

bool UpgradeDriver::openImage(const QString &path)
{
    imageFile.close();
    imageFile.setFileName(path);
    if (!imageFile.open(QIODevice::ReadOnly))
        return false;
    // Told before any step reaches the module.
    if (imageFile.size() == 0) {
        log(QStringLiteral("固件文件为空"));
        imageFile.close();
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ second generation

int UpgradeDriver::familyCheck(QString &family)
{
    const FirmwareKeyResult key = firmwareImageKey();
    if (!key.ok) {
        log(key.error);
        return kBadImage;
    }
    QByteArray head;
    {
        ScratchFile copy(QStringLiteral("test2.firmware"));
        const CipherRun run = decryptFirmwareFile(imageFile, copy, key.key);
        if (!run.ok) {
            log(run.error);
            return kBadImage;
        }
        copy.file().seek(0);
        head = copy.file().read(16);
    }
    const uint8_t b5 = head.size() > 5 ? uint8_t(head[5]) : 0;
    const uint8_t b6 = head.size() > 6 ? uint8_t(head[6]) : 0;
    family = head.size() > 6 ? firmwareFamily(b5, b6) : QString();
    if (family.isEmpty()) {
        log(QStringLiteral("检测到固件对应类型：错误") + QString::number(b6));
        return kBadImage;
    }
    log(QStringLiteral("检测到固件对应类型：") + family);
    if (family == QLatin1String("S")
        && (bootloaderTypeFlags[TypeG] || bootloaderTypeFlags[TypeA] || bootloaderTypeFlags[TypeH]
            || bootloaderTypeFlags[TypeATU])) {
        log(QStringLiteral("bl与固件版本不匹配"));
        return kBadImage;
    }
    return 0;
}

QByteArray UpgradeDriver::chooseTag(const QString &family, const uint8_t flags[4], bool adapterSelfUpgrade)
{
    if (adapterSelfUpgrade)
        return BootFrames::syncTag("HC32MCU_USBTOCAN");
    if (flags[TypeG] || family == QLatin1String("G"))
        return BootFrames::syncTag("GD32MCU_TARVOLIN");
    if (flags[TypeH] || family == QLatin1String("H"))
        return BootFrames::syncTag("HC32MCU_TARVOLIN");
    if (flags[TypeA] || family == QLatin1String("A"))
        return BootFrames::syncTag("AT32MCU_TARVOLIN");
    if (flags[TypeATU] || family == QLatin1String("ATU"))
        return BootFrames::syncTag("AT32UU7_TARVOLIN");
    return BootFrames::syncTag("IMU_ARRAY_UPDATE");
}

int UpgradeDriver::syncV2()
{
    for (int i = 0; i < 3; ++i) {
        pause(20);
        sendLong(33);
    }
    blStatus = 0;
    readReplyAndDetectBootloader(1000);
    return blStatus == 16 ? 0 : kWrongReply;
}

int UpgradeDriver::upload_k500(const QString &, const QString &path)
{
    if (!path.endsWith(QLatin1String(".firmware"))) {
        log(QStringLiteral("文件命名错误"));
        return kCancelled;
    }
    if (!openImage(path))
        return kBadImage;
    QString family;
    if (int r = familyCheck(family)) {
        imageFile.close();
        return r;
    }
    const QByteArray tag =
        chooseTag(family, bootloaderTypeFlags, uploaderSettings.adapterSelfUpgrade.load() != 0);
    auto sendTag = [&] {
        for (int i = 0; i < 10; ++i) {
            write(tag);
            pause(50);
        }
    };
    sendTag();
    log(QStringLiteral("等待v2 bootloader同步,若不同步请重启"));
    pause(50);
    int synced = syncV2();
    pause(50);
    while (synced != 0) {
        if (!running()) {
            imageFile.close();
            return kCancelled;
        }
        sendTag();
        synced = syncV2();
    }
    log(QStringLiteral("v2 bootloader同步成功"));
    const uint32_t size = uint32_t(imageFile.size());

    int result = kWrongReply;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (const int blocked = attemptBlocked(attempt, &UpgradeDriver::syncV2)) {
            result = blocked;
            break;
        }
        pause(50);
        bool erased = false;
        for (int t = 0; t < 4 && !erased; ++t) {
            sendLong(35);
            pause(2000);
            blStatus = 0;
            readReplyAndDetectBootloader(30000);
            erased = blStatus == 16;
        }
        if (!erased) {
            log(QStringLiteral("擦除失败，重新开始"));
            result = kWrongReply;
            continue;
        }
        progress(1);
        log(QStringLiteral("开始烧写"));
        result = programAndVerify(size, &UpgradeDriver::programV2, &UpgradeDriver::verifyV2);
        if (result != 0)
            continue;
        pause(20);
        for (int i = 0; i < 10; ++i) {
            sendLong(48);
            pause(20);
        }
        pause(20);
        log(QStringLiteral("升级成功"));
        result = 0;
        break;
    }
    imageFile.close();
    return result;
}

int UpgradeDriver::attemptBlocked(int attempt, int (UpgradeDriver::*sync)())
{
    if (!running())
        return kCancelled;
    if (attempt > 0 && (this->*sync)() != 0)
        return kWrongReply;
    return 0;
}

int UpgradeDriver::programAndVerify(uint32_t size, int (UpgradeDriver::*program)(uint32_t),
                                    int (UpgradeDriver::*verify)(uint32_t))
{
    int result = (this->*program)(size);
    if (result != 0) {
        log(QStringLiteral("烧写失败，请重新升级"));
        return result;
    }
    result = (this->*verify)(size);
    if (result != 0)
        log(QStringLiteral("校验失败，请重新升级"));
    return result;
}

// The next piece of the image. A failed or empty read ends the programming as
// a failure: the image on the module would be incomplete.
int UpgradeDriver::readImageChunk(uint8_t *chunk, qint64 want, qint64 *got)
{
    *got = imageFile.read(reinterpret_cast<char *>(chunk), want);
    if (*got < want)
        log(QStringLiteral("固件文件读取错误"));
    if (*got < 0)
        return -systemErrorOf(imageFile);
    if (*got == 0)
        return kWrongReply;
    return 0;
}

int UpgradeDriver::programV2(uint32_t size)
{
    log(QStringLiteral("正在升级，请等待"));
    param_index_send_upload = 1000000;
    imageFile.seek(0);
    uint32_t sent = 0;
    uint8_t chunk[64];
    uint8_t frame[BootFrames::kProgramFrameSize];
    while (sent < size) {
        if (!running())
            return kCancelled;
        qint64 got = 0;
        if (const int r = readImageChunk(chunk, qMin<qint64>(64, qint64(size - sent)), &got))
            return r;
        const QByteArray payload = BootFrames::programPayloadV2(sent, chunk, uint16_t(got));
        FrameCodec::writeFrame(frame, true, BootFrames::kProgramFrameId,
                               reinterpret_cast<const uint8_t *>(payload.constData()), uint16_t(payload.size()));
        const QByteArray bytes(reinterpret_cast<const char *>(frame), sizeof frame);
        write(bytes);
        pause(30);
        readReplyAndDetectBootloader(1000);
        int resends = 0;
        while (param_index_send_upload != sent) {
            if (!running())
                return kCancelled;
            if (resends >= 100)
                return kCancelled;
            for (int i = 0; i < 3; ++i) {
                pause(20);
                sendLong(33);
            }
            blStatus = 0;
            readReplyAndDetectBootloader(1000);
            write(bytes);
            pause(30);
            readReplyAndDetectBootloader(1000);
            ++resends;
        }
        sent += uint32_t(got);
        progress(programProgress(sent, size));
    }
    return 0;
}

int UpgradeDriver::verifyV2(uint32_t size)
{
    imageFile.seek(0);
    auto askSize = [this] {
        for (int i = 0; i < 3; ++i) {
            sendLong(34);
            pause(20);
        }
        pause(100);
        blStatus = 0;
        readReplyAndDetectBootloader(2000);
        return blStatus == 16;
    };
    bool sized = askSize();
    const uint32_t firstValue = blValue;
    pause(20);
    readReplyAndDetectBootloader(1000);
    blValue = firstValue;
    for (int i = 0; i < 10 && !sized; ++i)
        sized = askSize();
    if (!sized)
        return kCancelled;
    uint32_t crc = 0;
    if (const int r = plainImageCrc(QStringLiteral("test1.firmware"), size, blValue, &crc))
        return r;
    blCrcAck = 0;
    for (int i = 0; i < 10; ++i) {
        pause(20);
        sendLong(41);
    }
    pause(1000);
    readReplyAndDetectBootloader(1000);
    qDebug() << "image crc" << crc << "module crc" << blCrcAck;
    if (crc != blCrcAck)
        return kCrcMismatch;
    progress(100);
    return 0;
}

// The CRC the bootloader must report: over the decrypted image, padded to the
// size the bootloader says it holds. The plain copy lives only for this call.
int UpgradeDriver::plainImageCrc(const QString &scratchName, uint32_t size, uint32_t remoteSize, uint32_t *crc)
{
    if (remoteSize > kMaxFlashSize) {
        log(QStringLiteral("模块报告的固件大小超出范围：%1").arg(remoteSize));
        return kWrongReply;
    }
    const ImageCrcRun run = decryptedImageCrc(imageFile, scratchName, size, remoteSize);
    switch (run.failure) {
    case ImageCrcRun::None:
        *crc = run.crc;
        return 0;
    case ImageCrcRun::NoKey:
        log(run.error);
        return kWrongReply;
    case ImageCrcRun::Empty:
        log(run.error);
        return kBadImage;
    case ImageCrcRun::Decrypt:
    case ImageCrcRun::Read:
        log(run.error);
        break;
    }
    return -(run.systemError ? run.systemError : EIO);
}

// ------------------------------------------------------------------ first generation

int UpgradeDriver::readByteTimeout(uint8_t *byte, int timeoutMs)
{
    if (!waitForBytes(timeoutMs, nowMs()))
        return kTimeout;
    LinkSerialPort *p = port();
    char c = 0;
    if (!p || p->read(&c, 1) != 1)
        return kTimeout;
    *byte = uint8_t(c);
    return 0;
}

int UpgradeDriver::readWordTimeout(uint32_t *word)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        if (!running())
            return kCancelled;
        uint8_t b = 0;
        if (readByteTimeout(&b, 1000) != 0)
            return kTimeout;
        v |= uint32_t(b) << (8 * i);
    }
    *word = v;
    return 0;
}

int UpgradeDriver::readStatusPair(int timeoutMs)
{
    uint8_t a = 0, b = 0;
    if (readByteTimeout(&a, timeoutMs) != 0)
        return kTimeout;
    if (readByteTimeout(&b, timeoutMs) != 0)
        return kTimeout;
    return a == 0x12 && b == 0x10 ? 0 : kWrongReply;
}

int UpgradeDriver::syncV1()
{
    uint8_t b = 0;
    while (running() && readByteTimeout(&b, 1) == 0) {
    }
    QByteArray bytes(134, '\0');
    bytes.append(char(0x21));
    bytes.append(char(0x20));
    write(bytes);
    return readStatusPair(1000);
}

int UpgradeDriver::upload_imu83x(const QString &, const QString &path)
{
    const QByteArray tag = BootFrames::syncTag("IMU_ARRAY_UPDATE");
    for (int i = 0; i < 10; ++i) {
        write(tag);
        pause(50);
    }
    writeRaw(0x31);
    const int v = readWordTimeout(&bootloaderVersion);
    if (v == 0) {
        uint8_t b = 0;
        if (readByteTimeout(&b, 500) == 0)
            readByteTimeout(&b, 500);
    }
    writeRaw(0x20);
    if (v != 0)
        qDebug() << "bootloader version query failed" << v;
    else
        qDebug() << "bootloader version" << bootloaderVersion;

    log(QStringLiteral("等待v1 bootloader同步"));
    int r = syncV1();
    if (r != 0) {
        if (!running())
            return kCancelled;
        r = syncV1();
        if (r != 0)
            r = syncV1();
        if (r != 0) {
            log(QStringLiteral("v1 bootloader同步无响应"));
            return r;
        }
    }
    log(QStringLiteral("v1 bootloader同步成功"));
    if (!path.endsWith(QLatin1String(".firmware"))) {
        log(QStringLiteral("文件命名错误"));
        return kCancelled;
    }
    if (!openImage(path))
        return kBadImage;
    const uint32_t size = uint32_t(imageFile.size());

    int result = kWrongReply;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (const int blocked = attemptBlocked(attempt, &UpgradeDriver::syncV1)) {
            result = blocked;
            break;
        }
        write(QByteArray("\x23\x20", 2));
        result = readStatusPair(30000);
        if (result != 0) {
            log(QStringLiteral("擦除失败，重新开始"));
            continue;
        }
        progress(1);
        result = programAndVerify(size, &UpgradeDriver::programV1, &UpgradeDriver::verifyV1);
        if (result != 0)
            continue;
        pause(20);
        write(QByteArray("\x30\x20", 2));
        pause(20);
        log(QStringLiteral("升级成功"));
        result = 0;
        break;
    }
    imageFile.close();
    return result;
}

int UpgradeDriver::programV1(uint32_t size)
{
    log(QStringLiteral("正在升级，请等待"));
    imageFile.seek(0);
    uint32_t sent = 0;
    uint8_t chunk[128];
    while (sent < size) {
        if (!running())
            return kCancelled;
        qint64 got = 0;
        if (const int r = readImageChunk(chunk, qMin<qint64>(128, qint64(size - sent)), &got))
            return r;
        sent += uint32_t(got);
        const QByteArray packet = BootFrames::programPacketV1(sent, chunk, uint8_t(got));
        drainPort();
        write(packet);
        int r = readStatusPair(1000);
        int resends = 0;
        while (r != 0) {
            if (!running())
                return kCancelled;
            if (resends >= 10)
                return r;
            drainPort();
            write(packet);
            r = readStatusPair(1000);
            ++resends;
        }
        progress(programProgress(sent, size));
    }
    return 0;
}

int UpgradeDriver::verifyV1(uint32_t size)
{
    imageFile.seek(0);
    write(QByteArray("\x22\x04\x20", 3));
    uint32_t remoteSize = 0;
    int r = readWordTimeout(&remoteSize);
    if (r == 0)
        r = readStatusPair(1000);
    writeRaw(0x20);
    if (r != 0)
        return r;
    uint32_t crc = 0;
    if (const int e = plainImageCrc(QStringLiteral("test.firmware"), size, remoteSize, &crc))
        return e;
    write(QByteArray("\x29\x20", 2));
    uint32_t remoteCrc = 0;
    r = readWordTimeout(&remoteCrc);
    if (r != 0)
        return r;
    if (remoteCrc != crc)
        return kCrcMismatch;
    progress(100);
    return 0;
}
