// What a simulated bootloader does with the image it was sent: keeps the
// encrypted bytes as they came and hashes the decrypted image as a module does.
#pragma once
#include <QByteArray>
#include <cstdint>

namespace SimBootImage {
// AES-256-ECB decryption of whole blocks with a 32-byte key.
QByteArray decrypt(const QByteArray &encrypted, const QByteArray &key);
QByteArray encrypt(const QByteArray &plain, const QByteArray &key);
// CRC-32 from 0 (reflected, no final inversion) of data, then 0xFF up to fillTo.
uint32_t paddedCrc(const QByteArray &data, uint32_t fillTo);
} // namespace SimBootImage
