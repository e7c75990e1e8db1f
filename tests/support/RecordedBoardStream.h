// A recorded raw stream of bottom board 1 as the device link's recording
// holds it, for the replay tests: the version message, six 46774 status
// messages with the third torn off after 2000 bytes (a lost stretch of the
// line), then zeros up to the file size. The receiver has no rescan: the torn
// frame takes the first bytes of the fourth as its own, so the fourth is lost
// too, and the fifth and sixth come through. The records hold no 0xAA byte, so
// nothing in the lost fourth frame's remainder looks like a frame start.
#pragma once
#include "SimBoard.h"
#include "SimModule.h"

#include <QByteArray>
#include <QFile>
#include <QVector>

#include <cstdint>
#include <cstring>

struct RecordedBoardStream {
    static constexpr int kFrames = 6;
    static constexpr int kTorn = 2;   // index of the torn frame
    static constexpr int kTornAt = 2000;
    static constexpr int kRecordLength = 256; // 46774: image 0..31, 112 unread, image 32..143
    static constexpr int kCountersAt = 4104;
    static constexpr int kPayloadLength = 4136;

    QByteArray bytes;
    QVector<QVector<QByteArray>> records; // per frame, the 16 images it carries
    QVector<QVector<uint16_t>> counters;

    // The image of IMU imu in frame k: board 1's record, its time and
    // calib_status telling the frame, calib_flag_h 1.
    static QByteArray image(int k, int imu)
    {
        QByteArray r = SimBoard::boardRecord(1, imu);
        for (char &c : r)
            if (uint8_t(c) == 0xAA)
                c = char(0xAB);
        if (r.size() < 44)
            return r;
        const uint32_t timeMs = uint32_t(1000 * (k + 1) + imu);
        const int32_t status = 30007;
        const uint32_t flagH = 1;
        std::memcpy(r.data() + 0, &timeMs, 4);
        std::memcpy(r.data() + 32, &status, 4);
        std::memcpy(r.data() + 40, &flagH, 4);
        return r;
    }
    static QByteArray statusPayload(const QVector<QByteArray> &images, const QVector<uint16_t> &counts)
    {
        QByteArray p(kPayloadLength, 0);
        for (int i = 0; i < 16; ++i) {
            char *rec = p.data() + 8 + kRecordLength * i;
            std::memcpy(rec, images[i].constData(), 32);
            std::memcpy(rec + kRecordLength - 144 + 32, images[i].constData() + 32, 112);
            std::memcpy(p.data() + kCountersAt + 2 * i, &counts[i], 2);
        }
        return p;
    }
    static bool hasSyncByte(const QByteArray &b)
    {
        return b.contains(char(0xAA));
    }

    // totalSize: the file's size, at least the frames' (about 22800 bytes).
    explicit RecordedBoardStream(int totalSize = 25000)
    {
        bytes = SimModule::buildFrame(255, SimModule::identityPayload(SimBoard::identityFor(1)));
        for (int k = 0; k < kFrames; ++k) {
            QVector<QByteArray> images;
            QVector<uint16_t> counts;
            for (int i = 0; i < 16; ++i) {
                images << image(k, i);
                counts << uint16_t(k == 0 ? 0 : 1); // no loss jump: the board is judged on its records
            }
            QByteArray frame = SimModule::buildFrame(46774, statusPayload(images, counts));
            // The lost frame's tail must not hold a sync byte (its CRC may).
            for (uint16_t bump = 0; k == kTorn + 1 && hasSyncByte(frame.mid(frame.size() - 4)); ++bump) {
                counts[0] = uint16_t(10 * k + 100 + bump);
                frame = SimModule::buildFrame(46774, statusPayload(images, counts));
            }
            records << images;
            counters << counts;
            bytes += k == kTorn ? frame.left(kTornAt) : frame;
        }
        if (bytes.size() < totalSize)
            bytes.append(QByteArray(totalSize - bytes.size(), 0));
    }
    // The frames a replay decodes: all but the torn one and the one after it.
    static bool decoded(int k) { return k != kTorn && k != kTorn + 1; }

    bool writeTo(const QString &path) const
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return f.write(bytes) == bytes.size();
    }
};
