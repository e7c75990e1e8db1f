// ".firmware" images: the family bytes of the plaintext, whole-file encryption
// and decryption, the padded image CRC and the scratch copies.
//
// Block completion: a source whose length is not a multiple of 16 gets its
// last block completed with 0xFF bytes (the value of erased flash) before it is
// encrypted or decrypted. Nothing reads these bytes as data; the module and
// both CRCs take the completed block whole.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

class QIODevice;

constexpr uint8_t kBlockFill = 0xFF;
// The CRC tool's fill length.
constexpr uint32_t kCrcToolFillLength = 0x3C000;
// The largest application flash of the modules served: a size a bootloader
// reports above it is refused rather than hashed.
constexpr uint32_t kMaxFlashSize = 0x400000;

// Family letter ("G", "H", "A", "ATU", "S") of plaintext bytes 5 and 6, or an
// empty text for an image of no known family.
QString firmwareFamily(uint8_t byte5, uint8_t byte6);

struct CipherRun {
    bool ok = false;
    QString error;        // operator text when not ok
    int systemError = 0;  // errno-like code of a failed read or write, else 0
    qint64 written = 0;   // bytes written to the target
};

// Reads src from its current position to its end in 16-byte blocks, completes a
// short last block, encrypts or decrypts each block with the 32-byte key and
// writes it to dst. Read, write and cipher failures end the run and are named.
CipherRun cipherDevice(QIODevice &src, QIODevice &dst, const QByteArray &key, bool encrypt);

// CRC-32 started from 0 (reflected, no final inversion) over the first length
// bytes of image (read from its start), continued over 0xFF bytes until
// fillLimit bytes have been taken; nothing is added when fillLimit <= length.
// A read that returns nothing ends the CRC at the bytes taken so far; a read
// error also sets *readError to the system's code (when given). *imageBytes
// (when given) receives the number of image bytes taken: fewer than length
// means the CRC is not the image's.
uint32_t paddedImageCrc(QIODevice &image, uint32_t length, uint32_t fillLimit, int *readError = nullptr,
                        uint32_t *imageBytes = nullptr);

// A scratch copy under a fixed name in a private temporary folder of its own
// (readable by this user only), never in the working folder: a file the
// operator keeps under that name there, an image being checked included, is
// never replaced, truncated or deleted. open() creates the folder and the
// copy; remove(), and at the latest the destructor, removes both, on every
// path.
class ScratchFile
{
public:
    explicit ScratchFile(const QString &name) : m_name(name) {}
    ~ScratchFile() { remove(); }
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
    bool open();
    QFile &file() { return m_file; }
    QString errorString() const { return m_error.isEmpty() ? m_file.errorString() : m_error; }
    void remove();

private:
    QString m_name;
    QString m_error;
    std::unique_ptr<QTemporaryDir> m_dir;
    QFile m_file;
};

// Decrypts the image held in src (from its start) into the scratch copy.
CipherRun decryptFirmwareFile(QIODevice &src, ScratchFile &target, const QByteArray &key);

// The CRC a bootloader reports for an encrypted image: the image held in
// encrypted (from its start) decrypted with the installed key into a scratch
// copy, which is gone again on return, and hashed as paddedImageCrc does. An
// empty image, and a copy that yields fewer than length bytes, give no CRC:
// a CRC of nothing is no image's CRC.
struct ImageCrcRun {
    enum Failure { None, NoKey, Empty, Decrypt, Read } failure = None;
    uint32_t crc = 0;
    QString error;       // operator text of a missing key or failed decryption
    int systemError = 0; // errno-like code of a failed read or write, else 0
};
ImageCrcRun decryptedImageCrc(QIODevice &encrypted, const QString &scratchName, uint32_t length,
                              uint32_t fillLimit);

// The errno-like code behind a QFileDevice error (EIO when unknown).
int systemErrorOf(const QFileDevice &device);
