// Splits the byte stream a host sends into frames (sync 55 AA, u16 id, u16 length,
// payload, u32 CRC-32 seeded with 1). Bad frames are skipped one byte at a time,
// so a good frame right behind a broken one is still found.
#pragma once
#include <QByteArray>
#include <QVector>
#include <cstdint>

class SimHostParser
{
public:
    struct Frame
    {
        uint16_t id = 0;
        QByteArray payload;
    };

    // Anything longer is taken for a false sync: host frames are short.
    static constexpr int kMaxPayload = 4096;

    // Appends the bytes and returns the frames completed by them.
    QVector<Frame> feed(const uint8_t *data, int count);
    // Drops a partly received frame (the line speed changed under it).
    void reset() { m_buffer.clear(); }
    uint64_t badFrames() const { return m_badFrames; }

private:
    QByteArray m_buffer;
    uint64_t m_badFrames = 0;
};
