/*
 * Plays the byte-wise bootloader as a state machine: onHostBytes feeds each byte to take, which
 * moves from Idle through the operand and packet states and back. An erase empties the stored
 * image, program packets append to it still encrypted, and the CRC command decrypts it for the
 * hash. The public methods take the mutex, so take and status rely on it being held already.
 */
#include "SimBootloader1.h"

#include "SimBootImage.h"

namespace {
QByteArray le32(uint32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// CRC-8 with polynomial 0x07, high bit first, starting from 0. It covers the packet's data alone,
// not the opcode, count or length.
uint8_t crc8Of(const QByteArray &d)
{
    uint8_t crc = 0;
    for (char c : d) {
        crc ^= uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = uint8_t((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}
} // namespace

SimBootloader1::SimBootloader1(const QByteArray &key) : m_key(key) {}

void SimBootloader1::setRequiredBaud(uint32_t baud) { std::lock_guard<std::mutex> l(m_mutex); m_requiredBaud = baud; }
void SimBootloader1::setReportedSize(uint32_t size) { std::lock_guard<std::mutex> l(m_mutex); m_reportedSize = size; }
void SimBootloader1::setSilent(bool on) { std::lock_guard<std::mutex> l(m_mutex); m_silent = on; }
void SimBootloader1::setVersionSilent(bool on) { std::lock_guard<std::mutex> l(m_mutex); m_versionSilent = on; }
void SimBootloader1::setCrcMismatch(bool on) { std::lock_guard<std::mutex> l(m_mutex); m_crcMismatch = on; }
void SimBootloader1::setEraseStatus(uint8_t first, uint8_t second)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_eraseA = first;
    m_eraseB = second;
}
void SimBootloader1::setDropPacket(int index, int times)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_dropIndex = index;
    m_dropTimes = times;
}

QByteArray SimBootloader1::image() const { std::lock_guard<std::mutex> l(m_mutex); return m_image; }
int SimBootloader1::syncs() const { std::lock_guard<std::mutex> l(m_mutex); return m_syncs; }
int SimBootloader1::erases() const { std::lock_guard<std::mutex> l(m_mutex); return m_erases; }
int SimBootloader1::left() const { std::lock_guard<std::mutex> l(m_mutex); return m_left; }
QVector<QByteArray> SimBootloader1::packets() const { std::lock_guard<std::mutex> l(m_mutex); return m_packets; }

void SimBootloader1::onHostBytes(const QByteArray &bytes, uint32_t baud)
{
    std::lock_guard<std::mutex> l(m_mutex);
    // Bytes at another speed are dropped and also cancel a half-received command. A baud of 0, as
    // SimCanAdapter passes, skips the check.
    if (m_requiredBaud != 0 && baud != 0 && baud != m_requiredBaud) {
        m_state = Idle;
        return;
    }
    for (char c : bytes)
        take(uint8_t(c));
}

void SimBootloader1::status(uint8_t a, uint8_t b)
{
    if (!m_silent)
        send(QByteArray(1, char(a)) + char(b));
}

void SimBootloader1::take(uint8_t b)
{
    switch (m_state) {
    case Idle:
        switch (b) {
        case 0x31:
            // Answered on the opcode itself; a 0x20 that follows lands in Idle and is ignored.
            if (!m_silent && !m_versionSilent) {
                send(le32(0x00010203));
                status();
            }
            break;
        case 0x21:
        case 0x23:
        case 0x29:
        case 0x30:
            m_op = b;
            m_state = WantEnd;
            break;
        case 0x22:
            m_state = InfoItem;
            break;
        case 0x27:
            m_raw = QByteArray(1, char(b));
            m_state = PktCount;
            break;
        default:
            break; // padding, tags, stray end bytes
        }
        break;
    case WantEnd:
        // Back to Idle before the check, so a wrong end byte cancels the command and is itself
        // consumed, not read as an opcode.
        m_state = Idle;
        if (b != 0x20)
            break;
        if (m_op == 0x21) {
            ++m_syncs;
            status();
        } else if (m_op == 0x23) {
            ++m_erases;
            m_image.clear();
            // Packet numbers restart here, so the index given to setDropPacket counts from the
            // latest erase.
            m_packetIndex = 0;
            status(m_eraseA, m_eraseB);
        } else if (m_op == 0x29) {
            uint32_t crc = SimBootImage::paddedCrc(SimBootImage::decrypt(m_image, m_key), m_reportedSize);
            if (m_crcMismatch)
                crc ^= 0x80000000u;
            if (!m_silent)
                send(le32(crc));
            status();
        } else if (m_op == 0x30) {
            ++m_left;
        }
        break;
    case InfoItem:
        m_state = b == 0x04 ? InfoEnd : Idle;
        break;
    case InfoEnd:
        m_state = Idle;
        if (b == 0x20 && !m_silent) {
            send(le32(m_reportedSize));
            status();
        }
        break;
    case PktCount:
        m_raw.append(char(b));
        m_pktCount = b;
        m_state = PktLen;
        break;
    case PktLen:
        m_raw.append(char(b));
        m_pktLen = b;
        m_pktData.clear();
        // A length outside 1 to 128 abandons the packet, and the bytes after it are read as
        // opcodes again.
        m_state = (m_pktLen >= 1 && m_pktLen <= 128) ? PktData : Idle;
        break;
    case PktData:
        m_raw.append(char(b));
        m_pktData.append(char(b));
        if (m_pktData.size() == m_pktLen)
            m_state = PktCrc;
        break;
    case PktCrc:
        m_raw.append(char(b));
        m_pktCrc = b;
        m_state = PktEnd;
        break;
    case PktEnd: {
        m_raw.append(char(b));
        m_state = Idle;
        m_packets.append(m_raw);
        if (b != 0x20)
            break;
        // A lost packet gets no answer and does not advance the index, so its resend meets the
        // same test: with index 2 and times 1, the packet after two stored ones vanishes once and
        // its resend can be stored.
        if (m_packetIndex == m_dropIndex && m_dropTimes > 0) {
            --m_dropTimes;
            break;
        }
        // The count byte is the low byte of the image size once this packet is added: 128 bytes
        // stored plus 128 more is 256, so 0 is expected. Repeating a packet already stored
        // therefore fails.
        const uint8_t expectedCount = uint8_t((m_image.size() + m_pktLen) & 0xFF);
        if (m_pktCrc != crc8Of(m_pktData) || m_pktCount != expectedCount) {
            status(0x12, 0x11);
            break;
        }
        m_image += m_pktData;
        ++m_packetIndex;
        status();
        break;
    }
    }
}
