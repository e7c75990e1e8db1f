// The upgrade options the upgrade page writes (GUI thread) and the upgrade
// steps read (link thread).
#pragma once
#include <atomic>
#include <cstdint>

struct UploaderSettings {
    std::atomic<uint8_t> skipFirstGeneration{1}; // 0: try the first generation first
    std::atomic<uint8_t> canUpload{0};           // through the USB-to-CAN adapter
    std::atomic<uint8_t> adapterSelfUpgrade{0};  // the target is the adapter itself
    std::atomic<uint32_t> bootBaud{0};           // second-generation rate; 0 = 115200
    std::atomic<uint32_t> canRestoreBaud{1000000};
};

extern UploaderSettings uploaderSettings;
