/*
 * Runs AES-256-ECB over whole 16-byte blocks through one OpenSSL helper for both directions, and
 * computes bit by bit the CRC-32 that the simulated bootloaders report for their image.
 */
#include "SimBootImage.h"

#include <openssl/evp.h>

namespace {
QByteArray run(const QByteArray &in, const QByteArray &key, bool enc)
{
    QByteArray out(in.size(), '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int n = 0;
    EVP_CipherInit_ex(ctx, EVP_aes_256_ecb(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                      nullptr, enc ? 1 : 0);
    // With padding on, a decryption would hold back the last block until a final call, which is
    // not made here.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    // A trailing partial block is left out: 40 bytes in give 32 out.
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char *>(out.data()), &n,
                     reinterpret_cast<const unsigned char *>(in.constData()), in.size() / 16 * 16);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(n);
    return out;
}

uint32_t crcByte(uint32_t crc, uint8_t b)
{
    crc ^= b;
    for (int k = 0; k < 8; ++k)
        crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    return crc;
}
} // namespace

namespace SimBootImage {
QByteArray decrypt(const QByteArray &encrypted, const QByteArray &key)
{
    return run(encrypted, key, false);
}

QByteArray encrypt(const QByteArray &plain, const QByteArray &key)
{
    return run(plain, key, true);
}

uint32_t paddedCrc(const QByteArray &data, uint32_t fillTo)
{
    uint32_t crc = 0;
    uint32_t n = 0;
    for (char c : data) {
        crc = crcByte(crc, uint8_t(c));
        ++n;
    }
    // Data already longer than fillTo is hashed whole and gets no fill.
    for (; n < fillTo; ++n)
        crc = crcByte(crc, 0xFF);
    return crc;
}
} // namespace SimBootImage
