/*
 * Sits between the host line and a simulated module, splitting the host's bytes into AT lines,
 * which it handles itself, and other bytes, which forward hands to the module. The module's output
 * returns through the callback set in the constructor. Both directions test the same mode and
 * rate, so a command changes what passes from that moment on.
 */
#include "SimCanAdapter.h"

SimCanAdapter::SimCanAdapter(SimLineDevice *module, uint32_t canRate) : m_module(module), m_canRate(canRate)
{
    // Called on the line's thread from inside onHostBytes/onTick, with the lock held.
    m_module->setOutput([this](const QByteArray &bytes, int delayMs) {
        // No lock is taken here, because std::mutex cannot be locked twice by one thread. Output
        // sent while the bus is closed is lost, not queued.
        if (!m_config && m_canRate == kBusRate)
            send(bytes, delayMs);
    });
}

void SimCanAdapter::setSplitReplies(bool on) { std::lock_guard<std::mutex> l(m_mutex); m_split = on; }
void SimCanAdapter::setRefuseRate(uint32_t rate) { std::lock_guard<std::mutex> l(m_mutex); m_refuse = rate; }
uint32_t SimCanAdapter::canRate() const { std::lock_guard<std::mutex> l(m_mutex); return m_canRate; }
bool SimCanAdapter::inConfigMode() const { std::lock_guard<std::mutex> l(m_mutex); return m_config; }
QStringList SimCanAdapter::commands() const { std::lock_guard<std::mutex> l(m_mutex); return m_commands; }
int SimCanAdapter::resets() const { std::lock_guard<std::mutex> l(m_mutex); return m_resets; }

void SimCanAdapter::answer(const QByteArray &text)
{
    if (m_split && text.size() > 1) {
        send(text.left(1));
        send(text.mid(1), 40);
    } else {
        send(text);
    }
}

void SimCanAdapter::forward(const QByteArray &bytes)
{
    if (bytes.isEmpty() || m_config || m_canRate != kBusRate)
        return;
    m_module->onHostBytes(bytes, 0);
}

void SimCanAdapter::onHostBytes(const QByteArray &bytes, uint32_t)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_buffer += bytes;
    for (;;) {
        const int at = m_buffer.indexOf("AT+");
        if (at < 0) {
            // Hold back a possible start of "AT+" until the next bytes or a tick.
            int keep = 0;
            if (m_buffer.endsWith("AT"))
                keep = 2;
            else if (m_buffer.endsWith('A'))
                keep = 1;
            forward(m_buffer.left(m_buffer.size() - keep));
            m_buffer = m_buffer.right(keep);
            m_heldSince = std::chrono::steady_clock::now();
            return;
        }
        // Bytes before a command go out under the old mode: with xyz, an AT+CG line and abc in one
        // write, an open bus carries xyz but not abc.
        forward(m_buffer.left(at));
        m_buffer.remove(0, at);
        const int end = m_buffer.indexOf("\r\n");
        // An unfinished line stays at the front of the buffer, and onTick does not release it.
        if (end < 0)
            return;
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 2);
        handleLine(line);
    }
}

void SimCanAdapter::onTick()
{
    std::lock_guard<std::mutex> l(m_mutex);
    // A lone A or AT that nothing followed for 20 ms is taken as module data after all.
    if (!m_buffer.isEmpty() && !m_buffer.startsWith("AT+")
        && std::chrono::steady_clock::now() - m_heldSince > std::chrono::milliseconds(20)) {
        forward(m_buffer);
        m_buffer.clear();
    }
    m_module->onTick();
}

void SimCanAdapter::handleLine(const QByteArray &line)
{
    m_commands << QString::fromLatin1(line);
    if (line == "AT+CG") {
        m_config = true;
        answer("OK\r\n");
    } else if (line == "AT+ET") {
        const bool was = m_config;
        m_config = false;
        answer(was ? "OK\r\n" : "ERROR\r\n");
    } else if (line == "AT+CAN_BAUD=?") {
        // The query is tested before the prefix below, which it also matches.
        if (m_config)
            answer("+CAN_BAUD:" + QByteArray::number(m_canRate) + "\r\nOK\r\n");
        else
            answer("ERROR\r\n");
    } else if (line.startsWith("AT+CAN_BAUD=")) {
        bool ok = false;
        const uint32_t rate = line.mid(12).toUInt(&ok);
        if (!m_config || !ok || rate == m_refuse || (rate != 1000000 && rate != 500000 && rate != 250000)) {
            answer("ERROR\r\n");
        } else {
            // The new rate holds at once, without a reset: 500000 closes the bus to the module.
            m_canRate = rate;
            answer("OK\r\n");
        }
    } else if (line == "AT+RST_TARVOLIN_USB_TO_CAN") {
        // Counted without a reply; mode and rate stay as they are.
        ++m_resets;
    } else {
        answer("ERROR\r\n");
    }
}
