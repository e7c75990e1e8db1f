// The USB-to-CAN adapter in front of a simulated module: takes "AT+..." lines
// from the host and passes everything else over the CAN bus, where the module
// listens at 1 Mbps; at another CAN rate, or while in configuration mode,
// nothing gets through in either direction.
#pragma once
#include "SimPtyLine.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <mutex>

class SimCanAdapter : public SimLineDevice
{
public:
    static constexpr uint32_t kBusRate = 1000000;

    SimCanAdapter(SimLineDevice *module, uint32_t canRate);

    void onHostBytes(const QByteArray &bytes, uint32_t baud) override;
    void onTick() override;

    void setSplitReplies(bool on);     // every reply in two pieces, 40 ms apart
    void setRefuseRate(uint32_t rate); // "AT+CAN_BAUD=<rate>" answers ERROR

    uint32_t canRate() const;
    bool inConfigMode() const;
    QStringList commands() const; // AT lines as received, without the line end
    int resets() const;

private:
    void handleLine(const QByteArray &line);
    void answer(const QByteArray &text);
    void forward(const QByteArray &bytes);

    mutable std::mutex m_mutex;
    SimLineDevice *m_module;
    uint32_t m_canRate;
    bool m_config = false;
    bool m_split = false;
    uint32_t m_refuse = 0;
    QByteArray m_buffer;
    std::chrono::steady_clock::time_point m_heldSince{};
    QStringList m_commands;
    int m_resets = 0;
};
