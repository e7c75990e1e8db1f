// A second-generation bootloader: wakes on its 16-byte tag, then answers host
// frames: 33 sync and 35 erase with message 100 status 16, 39 program frames
// with 30013 echoing the offset, 34 with the expected size in 100, 41 with the
// CRC of the decrypted image in 30012, 48 boots. Before its tag it sends its
// banner every 200 ms once the host has written anything; after the boot it
// sends an application banner. Fault switches for the tests.
#pragma once
#include "SimHostParser.h"
#include "SimPtyLine.h"

#include <QByteArray>
#include <QVector>

#include <chrono>
#include <mutex>

class SimBootloader2 : public SimLineDevice
{
public:
    // key: the image key the module shares with the host. An empty tag: awake from the start.
    SimBootloader2(const QByteArray &tag, const QByteArray &banner, const QByteArray &key);

    void onHostBytes(const QByteArray &bytes, uint32_t baud) override;
    void onTick() override;

    // --- set-up (any thread, before or while running)
    void setRequiredBaud(uint32_t baud);   // bytes at another speed are lost; 0: any
    void setReportedSize(uint32_t size);   // answer to 34; default 0x3C000
    void setSilent(bool on);               // answers nothing at all
    void setDropAckAt(uint32_t offset, int times); // no 30013 for that frame, `times` times
    void setWrongOffsetAt(uint32_t offset, int times); // echo offset + 1 instead
    void setCrcMismatch(bool on);          // report a CRC off by one
    void setEraseFailures(int count);      // the first `count` erases get no answer
    void setSplitReplies(bool on);         // each reply frame in two pieces, 20 ms apart

    // --- what happened
    QByteArray image() const; // the encrypted bytes as received, by offset
    bool tagged() const;
    int booted() const;       // boot commands seen
    int count(uint16_t id) const;
    QVector<uint32_t> programOffsets() const; // offsets of every program frame, resends included
    QVector<QByteArray> programFrames() const; // raw payloads of the program frames
    uint32_t bytesLostToBaud() const;

private:
    void handle(const SimHostParser::Frame &f);
    void reply(uint16_t id, uint32_t a, uint32_t b);

    mutable std::mutex m_mutex;
    const QByteArray m_tag, m_banner, m_key;
    uint32_t m_requiredBaud = 0;
    uint32_t m_reportedSize = 0x3C000;
    bool m_silent = false;
    uint32_t m_dropAt = 0xFFFFFFFF;
    int m_dropTimes = 0;
    uint32_t m_wrongAt = 0xFFFFFFFF;
    int m_wrongTimes = 0;
    bool m_crcMismatch = false;
    int m_eraseFailures = 0;
    bool m_split = false;

    QByteArray m_pre;     // bytes before the tag
    bool m_tagged = false;
    bool m_heard = false; // the host wrote something
    int m_booted = 0;
    SimHostParser m_parser;
    QByteArray m_image;
    QVector<uint32_t> m_offsets;
    QVector<QByteArray> m_frames;
    QVector<QPair<uint16_t, int>> m_idCounts;
    uint32_t m_lost = 0;
    std::chrono::steady_clock::time_point m_lastBanner{};
};
