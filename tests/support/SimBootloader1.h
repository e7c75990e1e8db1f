// A first-generation bootloader: single-byte opcodes ended by 0x20, answers
// followed by the status bytes 0x12 0x10. Version (0x31), sync (0x21), erase
// (0x23), program packets (0x27 count length data crc8 0x20), expected size
// (0x22 0x04), image CRC (0x29) and leave (0x30). Fault switches for the tests.
#pragma once
#include "SimPtyLine.h"

#include <QByteArray>
#include <QVector>

#include <mutex>

class SimBootloader1 : public SimLineDevice
{
public:
    explicit SimBootloader1(const QByteArray &key);

    void onHostBytes(const QByteArray &bytes, uint32_t baud) override;

    void setRequiredBaud(uint32_t baud); // default 256000; 0: any
    void setReportedSize(uint32_t size); // default 0x3C000
    void setSilent(bool on);
    void setVersionSilent(bool on);      // no answer to the version query
    void setCrcMismatch(bool on);
    void setEraseStatus(uint8_t first, uint8_t second); // default 0x12 0x10
    void setDropPacket(int index, int times); // the packet with this index (0-based) is lost `times` times

    QByteArray image() const;
    int syncs() const;
    int erases() const;
    int left() const; // 0x30 seen
    QVector<QByteArray> packets() const; // every program packet as received, resends included

private:
    void take(uint8_t b);
    void status(uint8_t a = 0x12, uint8_t b = 0x10);

    mutable std::mutex m_mutex;
    const QByteArray m_key;
    uint32_t m_requiredBaud = 256000;
    uint32_t m_reportedSize = 0x3C000;
    bool m_silent = false;
    bool m_versionSilent = false;
    bool m_crcMismatch = false;
    uint8_t m_eraseA = 0x12, m_eraseB = 0x10;
    int m_dropIndex = -1;
    int m_dropTimes = 0;

    enum State { Idle, WantEnd, InfoItem, InfoEnd, PktCount, PktLen, PktData, PktCrc, PktEnd };
    State m_state = Idle;
    uint8_t m_op = 0;
    uint8_t m_pktCount = 0;
    int m_pktLen = 0;
    QByteArray m_pktData;
    uint8_t m_pktCrc = 0;
    QByteArray m_raw;

    QByteArray m_image;
    int m_syncs = 0;
    int m_erases = 0;
    int m_left = 0;
    int m_packetIndex = 0;
    QVector<QByteArray> m_packets;
};
