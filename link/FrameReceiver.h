// Byte-by-byte receive state machine for module→host frames (AA 55 sync).
// Waits for AA, then 55 (a second AA restarts the frame), assembles id and
// length, collects the payload and compares the CRC-32 (seed 1) over sync,
// id, length and payload. There is no time-out and no rescan: the bytes of a
// rejected frame are consumed. A good frame's payload stays in the buffer
// until the next frame overwrites it.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class FrameReceiver
{
public:
    enum class LengthRule {
        NonZero,    // main link: only a zero length is rejected (and counted)
        BelowBound, // board links, replay: 0 < length < maxPayloadLength(id), silently
        PeerBound,  // peer station link: 1..kPeerMaxLength for any id, silently
    };
    static constexpr uint16_t kPeerMaxLength = 9999;
    static constexpr size_t kBufferSize = 100000;

    explicit FrameReceiver(LengthRule rule = LengthRule::NonZero, std::atomic<uint32_t> *badCounter = nullptr);

    // One byte; true when it completed a frame whose CRC matched.
    bool push(uint8_t byte);

    // Many bytes; calls onFrame() for every good frame, in order, while the
    // frame's payload is in the buffer. Same result as push() per byte, with
    // whole frames and payload runs taken at once.
    template <typename F>
    void feed(const uint8_t *data, size_t count, F &&onFrame)
    {
        size_t i = 0;
        while (i < count) {
            bool good = false;
            i += take(data + i, count - i, good);
            if (good)
                onFrame();
        }
    }

    void reset() { m_state = kWaitSync1; }
    int state() const { return m_state; }
    uint16_t id() const { return m_id; }
    uint16_t length() const { return m_length; }
    const uint8_t *payload() const { return m_buffer.get(); }

private:
    enum : int {
        kWaitSync1 = 0,
        kWaitSync2,
        kIdLow,
        kIdHigh,
        kLenLow,
        kLenHigh,
        kPayload,
        kCrc0,
        kCrc1,
        kCrc2,
        kCrc3,
    };
    // Consumes bytes up to the end of a frame at most; good when that frame
    // was good. Returns how many bytes were consumed (at least one).
    size_t take(const uint8_t *data, size_t count, bool &good);
    bool lengthAllowed(); // false: the frame is dropped (and counted when the rule counts it)
    void startPayload();
    void takePayload(const uint8_t *data, size_t run);
    void countBad();

    LengthRule m_rule;
    std::atomic<uint32_t> *m_badCounter;
    int m_state = kWaitSync1;
    uint16_t m_id = 0;
    uint16_t m_length = 0;
    uint8_t m_low = 0;
    uint32_t m_count = 0;
    uint32_t m_crc = 0;
    uint32_t m_rxCrc = 0;
    std::unique_ptr<uint8_t[]> m_buffer;
};
