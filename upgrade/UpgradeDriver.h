// The firmware upgrade as the device link runs it: reboot into the bootloader,
// the USB-to-CAN adapter's AT dialogue, the first-generation byte protocol and
// the second-generation frame protocol. Attached to a WorkerThread, which owns
// it and runs it in its thread; every step blocks that thread and polls the
// port itself (the port's readyRead is detached from the normal decoder
// meanwhile).
#pragma once
#include "LinkUpgrade.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>

class WorkerThread;
class LinkSerialPort;

class UpgradeDriver : public LinkUpgrade
{
public:
    explicit UpgradeDriver(WorkerThread *link);

    // The link's upgrade: the one attached to it, attached now if it has none.
    static UpgradeDriver &of(WorkerThread &link);

    // Slots of the link, run by WorkerThread::upload and ::set_usb_to_can_baudrate.
    void upload(const QString &baudText, const QString &path) override { uploadImage(baudText, path); }
    int uploadImage(const QString &baudText, const QString &path);
    void set_usb_to_can_baudrate(uint32_t baud) override;
    void reboot_imu();

    // Called for every good frame before it is decoded.
    void bootloaderReply(uint16_t id, const uint8_t *payload, size_t length) override;

    // Second generation.
    int upload_k500(const QString &baudText, const QString &path);
    int syncV2();
    int programV2(uint32_t size);
    int verifyV2(uint32_t size);

    // First generation.
    int upload_imu83x(const QString &baudText, const QString &path);
    int syncV1();
    int programV1(uint32_t size);
    int verifyV1(uint32_t size);
    int readImageChunk(uint8_t *chunk, qint64 want, qint64 *got);
    int plainImageCrc(const QString &scratchName, uint32_t size, uint32_t remoteSize, uint32_t *crc);
    int readByteTimeout(uint8_t *byte, int timeoutMs);
    int readWordTimeout(uint32_t *word);

    // Reply readers: wait for the first bytes, then take what is there.
    void readReplyAndDetectBootloader(int timeoutMs);
    void detectBootloaderType(int timeoutMs);

    // Additive-sum frames of the reboot set.
    void Send_BL_CMD(uint16_t cmd, uint16_t cm1, uint16_t cm2, uint16_t cm3, uint16_t cm4, uint16_t cm5,
                     uint16_t cm6);
    void Send_UserConfig(uint8_t cmd, float param, short rev1, uint8_t rev2);

    // The sync tag for an image family, the bootloader types seen (G, A, H, ATU
    // flags) and the adapter self-upgrade option.
    static QByteArray chooseTag(const QString &family, const uint8_t flags[4], bool adapterSelfUpgrade);

    bool isActive() const { return m_active; }
    enum TypeFlag { TypeG = 0, TypeA = 1, TypeH = 2, TypeATU = 3 };
    uint8_t typeFlag(int which) const { return bootloaderTypeFlags[which]; }
    const QString &lastReply() const { return lastReplyText; }

    static constexpr int kCancelled = -1;
    static constexpr int kBadImage = -2;
    static constexpr int kWrongReply = -5;
    static constexpr int kCrcMismatch = -22;
    static constexpr int kTimeout = -138;

private:
    LinkSerialPort *port() const;
    void pause(int ms);
    void write(const QByteArray &bytes);
    void writeRaw(uint8_t byte);
    void sendLong(uint16_t id);
    void flushOut();
    bool waitForBytes(int timeoutMs, qint64 startedAt);
    void drainPort();
    int readStatusPair(int timeoutMs);
    void scanBanners(bool withFrames);
    void log(const QString &text);
    void logAdapter(const QString &text);
    void state(const QString &text);
    void progress(int percent);
    bool running() const;
    void setPortRate(uint32_t rate);
    void restorePortRate(const QString &baudText);
    bool adapterCommand(const QByteArray &command, const char *expect);
    bool switchAdapterTo1M();
    void restoreAdapterRate();
    bool openImage(const QString &path);
    int familyCheck(QString &family);
    // The start of a flashing attempt: kCancelled once stopped, kWrongReply when
    // a retry finds the bootloader out of sync, else 0.
    int attemptBlocked(int attempt, int (UpgradeDriver::*sync)());
    // Programs, then verifies the image; 0, or the failure with its line logged.
    int programAndVerify(uint32_t size, int (UpgradeDriver::*program)(uint32_t),
                         int (UpgradeDriver::*verify)(uint32_t));
    static QString rateFromReply(const QString &reply);

    WorkerThread *m_link;
    bool m_active = false;
    QFile imageFile;
    uint8_t bootloaderTypeFlags[4] = {0, 0, 0, 0};
    uint8_t bootloaderTypeAnnounced = 0;
    QString lastReplyText;
    QString adapterCanRateText;
    uint32_t blStatus = 0;
    uint32_t blValue = 0;
    uint32_t blCrcAck = 0;
    uint32_t param_index_send_upload = 0;
    uint32_t bootloaderVersion = 0;
};
