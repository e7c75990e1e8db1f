// AES-256 (FIPS-197) of ".firmware" images, block by block (ECB, no padding),
// carried out by OpenSSL's libcrypto.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kAesKeySize = 32;
constexpr size_t kAesBlockSize = 16;
constexpr size_t kAesScheduleSize = 240; // 15 round keys of 16 bytes

// FIPS-197 key expansion with 8 key words and 14 rounds. The first 32 bytes of
// the schedule are the key itself, which is what the block functions hand to
// libcrypto.
void aesKeyExpansion(const uint8_t key[kAesKeySize], uint8_t schedule[kAesScheduleSize]);
// One block; false only when libcrypto fails.
bool aesEncryptBlock(const uint8_t in[kAesBlockSize], const uint8_t schedule[kAesScheduleSize],
                     uint8_t out[kAesBlockSize]);
bool aesDecryptBlock(const uint8_t in[kAesBlockSize], const uint8_t schedule[kAesScheduleSize],
                     uint8_t out[kAesBlockSize]);

// A cipher context kept over many blocks (whole files).
class AesEcb
{
public:
    AesEcb(const uint8_t key[kAesKeySize], bool encrypt);
    ~AesEcb();
    AesEcb(const AesEcb &) = delete;
    AesEcb &operator=(const AesEcb &) = delete;
    bool isValid() const { return m_ctx != nullptr; }
    // count must be a multiple of 16; in and out may be the same buffer.
    bool process(const uint8_t *in, size_t count, uint8_t *out);

private:
    void *m_ctx = nullptr;
};
