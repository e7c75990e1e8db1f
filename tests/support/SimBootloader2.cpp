/*
 * Plays the framed bootloader: onHostBytes searches the raw stream for the tag, then passes what
 * follows to the host parser, and handle acts on each frame it returns. Until the tag is seen,
 * onTick may send the banner. Program frames write the encrypted image by offset, and the CRC
 * command later decrypts and hashes it. The public methods take the mutex; handle and reply run
 * with it already held.
 */
#include "SimBootloader2.h"

#include "SimBootImage.h"
#include "SimBytes.h"
#include "SimModule.h"

namespace {
QByteArray le32(uint32_t v)
{
    QByteArray b(4, '\0');
    put32(b, 0, v);
    return b;
}
} // namespace

SimBootloader2::SimBootloader2(const QByteArray &tag, const QByteArray &banner, const QByteArray &key)
    : m_tag(tag), m_banner(banner), m_key(key), m_tagged(tag.isEmpty())
{
}

void SimBootloader2::setRequiredBaud(uint32_t baud) { std::lock_guard<std::mutex> l(m_mutex); m_requiredBaud = baud; }
void SimBootloader2::setReportedSize(uint32_t size) { std::lock_guard<std::mutex> l(m_mutex); m_reportedSize = size; }
void SimBootloader2::setSilent(bool on) { std::lock_guard<std::mutex> l(m_mutex); m_silent = on; }
void SimBootloader2::setDropAckAt(uint32_t offset, int times)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_dropAt = offset;
    m_dropTimes = times;
}
void SimBootloader2::setWrongOffsetAt(uint32_t offset, int times)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_wrongAt = offset;
    m_wrongTimes = times;
}
void SimBootloader2::setCrcMismatch(bool on) { std::lock_guard<std::mutex> l(m_mutex); m_crcMismatch = on; }
void SimBootloader2::setEraseFailures(int count) { std::lock_guard<std::mutex> l(m_mutex); m_eraseFailures = count; }
void SimBootloader2::setSplitReplies(bool on) { std::lock_guard<std::mutex> l(m_mutex); m_split = on; }

QByteArray SimBootloader2::image() const { std::lock_guard<std::mutex> l(m_mutex); return m_image; }
bool SimBootloader2::tagged() const { std::lock_guard<std::mutex> l(m_mutex); return m_tagged; }
int SimBootloader2::booted() const { std::lock_guard<std::mutex> l(m_mutex); return m_booted; }
QVector<uint32_t> SimBootloader2::programOffsets() const { std::lock_guard<std::mutex> l(m_mutex); return m_offsets; }
QVector<QByteArray> SimBootloader2::programFrames() const { std::lock_guard<std::mutex> l(m_mutex); return m_frames; }
uint32_t SimBootloader2::bytesLostToBaud() const { std::lock_guard<std::mutex> l(m_mutex); return m_lost; }

int SimBootloader2::count(uint16_t id) const
{
    std::lock_guard<std::mutex> l(m_mutex);
    for (const auto &c : m_idCounts)
        if (c.first == id)
            return c.second;
    return 0;
}

void SimBootloader2::onHostBytes(const QByteArray &bytes, uint32_t baud)
{
    std::lock_guard<std::mutex> l(m_mutex);
    // Bytes at the wrong speed are counted and the parser is reset, so a frame begun earlier is
    // not joined to later bytes. They do not count as hearing the host.
    if (m_requiredBaud != 0 && baud != 0 && baud != m_requiredBaud) {
        m_lost += uint32_t(bytes.size());
        m_parser.reset();
        return;
    }
    m_heard = true;
    QByteArray data = bytes;
    if (!m_tagged) {
        // Collecting across calls finds a tag that arrives in pieces. The trim keeps 64 bytes,
        // more than a 16-byte tag, so a partly received one survives.
        m_pre += data;
        const int at = m_pre.indexOf(m_tag);
        if (at < 0) {
            if (m_pre.size() > 4096)
                m_pre = m_pre.right(64);
            return;
        }
        m_tagged = true;
        // Frames sent right behind the tag in the same write are parsed at once.
        data = m_pre.mid(at + m_tag.size());
        m_pre.clear();
    }
    const auto frames = m_parser.feed(reinterpret_cast<const uint8_t *>(data.constData()), data.size());
    for (const auto &f : frames)
        handle(f);
}

void SimBootloader2::onTick()
{
    std::lock_guard<std::mutex> l(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    if (m_tagged || !m_heard || m_silent || m_banner.isEmpty() || now - m_lastBanner < std::chrono::milliseconds(200))
        return;
    m_lastBanner = now;
    send(m_banner + "\r\n");
}

void SimBootloader2::reply(uint16_t id, uint32_t a, uint32_t b)
{
    const QByteArray frame = SimModule::buildFrame(id, le32(a) + le32(b));
    if (m_split) {
        send(frame.left(7));
        send(frame.mid(7), 20);
    } else {
        send(frame);
    }
}

void SimBootloader2::handle(const SimHostParser::Frame &f)
{
    bool found = false;
    for (auto &c : m_idCounts)
        if (c.first == f.id) {
            ++c.second;
            found = true;
        }
    if (!found)
        m_idCounts.append({f.id, 1});
    // Silence comes after the counting, so count() still reports these commands, but they have no
    // other effect on the image or the boot count.
    if (m_silent)
        return;
    switch (f.id) {
    case 33:
        reply(100, 16, 0);
        break;
    case 35:
        // A failed erase leaves the stored image as it was.
        if (m_eraseFailures > 0) {
            --m_eraseFailures;
            break;
        }
        m_image.clear();
        reply(100, 16, 0);
        break;
    case 39: {
        if (f.payload.size() != 71)
            break;
        // The data field fills the first 64 bytes, then come the offset at 64 and the length at
        // 68, low byte first: 0x40 0x00 is 64.
        const uint32_t offset = get32(f.payload, 64);
        const int len = uint8_t(f.payload[68]) | uint8_t(f.payload[69]) << 8;
        // Noted before the checks below, so lost and rejected frames appear as well.
        m_offsets.append(offset);
        m_frames.append(f.payload);
        if (len < 1 || len > 64 || offset > 0x400000)
            break;
        // A dropped frame is not stored either, so its data arrives only with a resend.
        if (offset == m_dropAt && m_dropTimes > 0) {
            --m_dropTimes;
            break;
        }
        // Written by offset, not appended: a resend overwrites its own range, and offset 128 with
        // 64 bytes needs an image of at least 192.
        if (m_image.size() < int(offset) + len)
            m_image.resize(int(offset) + len);
        m_image.replace(int(offset), len, f.payload.left(len));
        // Only the echo is falsified; the data is already stored at the true offset.
        uint32_t echo = offset;
        if (offset == m_wrongAt && m_wrongTimes > 0) {
            --m_wrongTimes;
            echo = offset + 1;
        }
        reply(30013, 0, echo);
        break;
    }
    case 34:
        reply(100, 16, m_reportedSize);
        break;
    case 41: {
        uint32_t crc = SimBootImage::paddedCrc(SimBootImage::decrypt(m_image, m_key), m_reportedSize);
        if (m_crcMismatch)
            crc += 1;
        reply(30012, 0, crc);
        break;
    }
    case 48:
        // Every boot command is counted, but the banner goes out for the first alone.
        if (++m_booted == 1)
            send(QByteArrayLiteral("APP_RUNNING\r\n"), 5);
        break;
    default:
        break;
    }
}
