// Finds module-to-host device frames (AA 55, u16 id, u16 length, payload,
// u32 CRC-32 from seed 1) in a raw recording. Deliberately looser than the
// link's receiver: any non-zero length is accepted, no per-id bound applies,
// a byte that breaks the sync is dropped rather than re-examined, and CRC
// errors are counted only once a good frame has been seen (a recording
// usually starts in the middle of a frame).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class DecodeFrameParser
{
public:
    static constexpr uint32_t kBufferSize = 100000;

    DecodeFrameParser();

    // Back to state 0 with the counters cleared; the payload buffer keeps its bytes.
    void reset();

    // Consumes bytes until a good frame completes or the data ends and returns
    // how many were consumed. On a completed frame frameReady is true and
    // id()/length()/payload() describe it until the next call; payload() may
    // point into data, which must stay valid until then.
    size_t feed(const uint8_t *data, size_t count, bool &frameReady);
    // One byte; true when it completed a good frame.
    bool feedByte(uint8_t byte);

    uint32_t id() const { return m_id; }
    uint32_t length() const { return m_length; }
    const uint8_t *payload() const { return m_payload; }
    uint32_t goodFrames() const { return m_goodFrames; }
    uint32_t crcErrors() const { return m_crcErrors; }
    int state() const { return m_state; }

private:
    void crcFailed(uint32_t received);

    int m_state = 0;
    uint32_t m_index = 0;
    uint32_t m_id = 0;
    uint32_t m_length = 0;
    uint8_t m_idLow = 0;
    uint8_t m_lengthLow = 0;
    uint8_t m_crcBytes[3] = {0, 0, 0};
    uint32_t m_crc = 0;
    uint32_t m_goodFrames = 0;
    uint32_t m_crcErrors = 0;
    std::vector<uint8_t> m_buffer;
    // The last good frame's payload: in the buffer, or in the caller's data
    // when the whole frame came in one piece.
    const uint8_t *m_payload = nullptr;
};
