// What the device link knows of a firmware upgrade run on it. The upgrade
// writes through the link's raw writers and reads the port the link lends it
// (WorkerThread::upgradePort); the link hands it the upgrade requests of the
// pages and every good frame it receives, which is where the bootloader's
// replies come. The upgrade itself lives outside the link and is attached to
// each link that is to run one.
#pragma once
#include <QString>

#include <cstddef>
#include <cstdint>

class LinkUpgrade
{
public:
    virtual ~LinkUpgrade() = default;

    // The link's slots of the same names, run in the link's thread with the
    // link's own reader off the port.
    virtual void upload(const QString &baudText, const QString &path) = 0;
    virtual void set_usb_to_can_baudrate(uint32_t baud) = 0;
    // Every good frame, before the link decodes it.
    virtual void bootloaderReply(uint16_t id, const uint8_t *payload, size_t length) = 0;
};
