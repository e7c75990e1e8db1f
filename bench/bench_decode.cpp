// Throughput of the recording decoder, printed as figures:
//  - a plain copy of each recording to a new file (1 MiB reads and writes),
//    timed before and after the decodes in the same run (median of five)
//  - a plain read-and-CRC pass over each recording (1 MiB reads, crc32Update)
//  - the decoder with its output formatting off (frames found and checked only)
//  - the full decode into a text file, on every core and on one thread, and
//    the time of the full decode as a multiple of the copy's (goal: 3 or less),
// for a 256 MiB recording of message 2 frames under decode type 0 and one of
// 46772 board frames under type 4, in MB/s of input. Every result is checked,
// and a wrong one makes the program exit with 1: the outcome of each run, its
// good-frame and CRC-error counts against the frames written, the number of
// text lines and bytes, the whole text of the parallel decode against the
// one-thread decode, every float of the recording formatted as C's printf
// "%g" formats it, every row of the type 0 text against printf, and the first
// rows of the type 4 text field by field count and by their time and index.
#include "Crc.h"
#include "FrameCodec.h"
#include "DecodeOutputFormat.h"
#include "RecordingDecoder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t kRecordingBytes = uint64_t(256) << 20;

uint32_t nextRandom(uint32_t &x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Frames of one id with varied float payloads up to kRecordingBytes.
bool writeRecording(const QString &path, uint16_t id, uint16_t payloadLength, uint64_t &frames)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::vector<uint8_t> payload(payloadLength), frame(payloadLength + FrameCodec::kOverhead);
    std::vector<uint8_t> chunk;
    chunk.reserve(4 << 20);
    uint32_t x = 0x12345678u;
    uint64_t written = 0;
    frames = 0;
    while (written + frame.size() <= kRecordingBytes) {
        const uint32_t t = uint32_t(frames);
        std::memcpy(payload.data(), &t, 4);
        for (size_t off = 4; off + 4 <= payload.size(); off += 4) {
            // Values of the sizes the module sends: small, signed, fractional.
            const float v = float(int32_t(nextRandom(x) % 2000001u) - 1000000) / float(1u << (nextRandom(x) % 20));
            std::memcpy(payload.data() + off, &v, 4);
        }
        FrameCodec::writeFrame(frame.data(), false, id, payload.data(), payloadLength);
        chunk.insert(chunk.end(), frame.begin(), frame.end());
        if (chunk.size() >= (4u << 20)) {
            if (f.write(reinterpret_cast<const char *>(chunk.data()), qint64(chunk.size())) != qint64(chunk.size()))
                return false;
            chunk.clear();
        }
        written += frame.size();
        ++frames;
    }
    return f.write(reinterpret_cast<const char *>(chunk.data()), qint64(chunk.size())) == qint64(chunk.size());
}

double mbps(uint64_t bytes, qint64 ns) { return double(bytes) / 1e6 / (double(ns) / 1e9); }

double readAndCrc(const QString &path, uint64_t &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    std::vector<char> block(1 << 20);
    uint32_t crc = 1;
    bytes = 0;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const qint64 n = f.read(block.data(), qint64(block.size()));
        if (n <= 0)
            break;
        crc = crc32Update(crc, reinterpret_cast<const uint8_t *>(block.data()), uint32_t(n));
        bytes += uint64_t(n);
    }
    const qint64 ns = timer.nsecsElapsed();
    std::printf("    (crc %08x)\n", crc);
    return mbps(bytes, ns);
}

// A plain copy of the file to a new one, in MB/s of input; 0 when it fails.
// The copy is kept until every run is timed: a file removed just before
// would hand its freed pages to the next copy, which the decode's new text
// never finds.
double copyFile(const QString &from, const QString &to)
{
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    std::vector<char> block(1 << 20);
    uint64_t bytes = 0;
    ::sync(); // no earlier run's writes left to slow this one
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const qint64 n = in.read(block.data(), qint64(block.size()));
        if (n <= 0)
            break;
        if (out.write(block.data(), n) != n)
            return 0;
        bytes += uint64_t(n);
    }
    out.close();
    return mbps(bytes, timer.nsecsElapsed());
}

// Every 4-byte float of every frame's payload (from offset 4, as
// writeRecording fills them) through the decoder's formatting and through
// printf("%g"), on every core. Returns how many differ; counts the floats.
uint64_t floatsUnlikePrintf(const QString &source, uint16_t payloadLength, uint64_t &floats)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return ~uint64_t(0);
    const QByteArray all = in.readAll();
    const size_t frameSize = payloadLength + FrameCodec::kOverhead;
    const size_t frames = size_t(all.size()) / frameSize;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::atomic<uint64_t> wrong{0}, seen{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            uint64_t w = 0, n = 0;
            std::string ours;
            char ref[64];
            for (size_t f = t; f < frames; f += threads) {
                const char *p = all.constData() + f * frameSize + 6;
                for (size_t off = 4; off + 4 <= payloadLength; off += 4) {
                    float v;
                    std::memcpy(&v, p + off, 4);
                    ours.clear();
                    DecodeOutputFormat::appendFloat(ours, v);
                    const int len = std::snprintf(ref, sizeof ref, "%g", double(v));
                    if (ours.size() != size_t(len) || std::memcmp(ours.data(), ref, size_t(len)) != 0) {
                        if (w == 0)
                            std::printf("  float %a: %s, printf %s\n", double(v), ours.c_str(), ref);
                        ++w;
                    }
                    ++n;
                }
            }
            wrong += w;
            seen += n;
        });
    for (std::thread &t : pool)
        t.join();
    floats = seen;
    return wrong;
}

// Byte for byte.
bool sameFiles(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    for (;;) {
        const QByteArray x = fa.read(1 << 20), y = fb.read(1 << 20);
        if (x != y)
            return false;
        if (x.isEmpty())
            return true;
    }
}

struct DecodeRun {
    double mbps = 0;
    qint64 ns = 0;
    RecordingDecoder::Outcome outcome = RecordingDecoder::Outcome::Stopped;
    uint32_t good = 0, crcErrors = 0;
    uint64_t out = 0, rows = 0;
};

DecodeRun decode(const QString &source, const QString &target, uint16_t type, bool formatting, uint64_t bytes,
                 int threads = 0)
{
    RecordingDecoder d;
    d.setFormatting(formatting);
    d.setThreads(threads);
    ::sync();
    QElapsedTimer timer;
    timer.start();
    DecodeRun r;
    r.outcome = d.run(source, target, type);
    r.ns = timer.nsecsElapsed();
    r.mbps = mbps(bytes, r.ns);
    r.good = d.goodFrames();
    r.crcErrors = d.crcErrors();
    r.out = d.bytesOut();
    r.rows = d.rows();
    return r;
}

bool check(bool ok, const char *what)
{
    if (!ok)
        std::printf("  WRONG: %s\n", what);
    return ok;
}

// Lines of a text file.
uint64_t lineCount(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    std::vector<char> block(1 << 20);
    uint64_t lines = 0;
    for (;;) {
        const qint64 n = f.read(block.data(), qint64(block.size()));
        if (n <= 0)
            break;
        lines += uint64_t(std::count(block.data(), block.data() + n, '\n'));
    }
    return lines;
}

// The first rows of a type 4 text: as many fields as the header names, and
// the frame's time (payload offset 0, the frame number) and index (offset 4)
// as the last two.
bool checkType4(const QString &source, const QString &text, int rows, uint16_t payloadLength)
{
    QFile in(source), out(text);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::ReadOnly))
        return false;
    const int frameSize = payloadLength + int(FrameCodec::kOverhead);
    const QByteArray rec = in.read(qint64(rows + 1) * frameSize);
    const int names = out.readLine().split(',').size();
    for (int r = 1; r <= rows; ++r) {
        const QList<QByteArray> fields = out.readLine().split(',');
        const char *p = rec.constData() + r * frameSize + 6;
        uint32_t t, index;
        std::memcpy(&t, p, 4);
        std::memcpy(&index, p + 4, 4);
        // Every value is followed by ",": the last split field is the line end.
        if (fields.size() != names || fields.at(names - 3).toUInt() != t || fields.at(names - 2).toUInt() != index) {
            std::printf("row %d differs\n", r);
            return false;
        }
    }
    return true;
}

// The rows of a type 0 text against printf("%g") of the recording.
bool checkType0(const QString &source, const QString &text, int rows)
{
    QFile in(source), out(text);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::ReadOnly))
        return false;
    const QByteArray rec = in.read(qint64(rows + 1) * 54);
    if (rec.size() != (rows + 1) * 54)
        return false;
    out.readLine(); // header
    for (int r = 1; r <= rows; ++r) {
        const char *p = rec.constData() + r * 54 + 6;
        uint32_t t;
        std::memcpy(&t, p, 4);
        char line[512];
        int n = std::snprintf(line, sizeof line, "%u", t);
        for (int off : {16, 20, 24, 28, 32, 36, 40, 8, 4, 12}) {
            float v;
            std::memcpy(&v, p + off, 4);
            n += std::snprintf(line + n, sizeof line - size_t(n), ",%g", double(v));
        }
        line[n++] = '\n';
        if (out.readLine() != QByteArray(line, n)) {
            std::printf("row %d differs\n", r);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    struct Case {
        const char *name;
        uint16_t id, length, type;
    } cases[] = {{"type 0, message 2", 2, 44, 0}, {"type 4, board 46772", 46772, 16680, 4}};

    bool ok = true;
    for (const Case &c : cases) {
        const QString src = dir.filePath(QStringLiteral("rec%1.dat").arg(c.type));
        const QString dst = dir.filePath(QStringLiteral("rec%1.txt").arg(c.type));
        uint64_t frames = 0, bytes = 0;
        if (!writeRecording(src, c.id, c.length, frames)) {
            std::printf("cannot write %s\n", qPrintable(src));
            return 1;
        }
        std::printf("%s: %llu frames, %.1f MiB\n", c.name, (unsigned long long)frames,
                    double(QFileInfo(src).size()) / 1048576.0);
        readAndCrc(src, bytes); // warms the page cache
        const double crc = readAndCrc(src, bytes);
        const DecodeRun parse = decode(src, dst, c.type, false, bytes);
        std::printf("  read and CRC pass        %8.1f MB/s\n", crc);
        std::printf("  decoder, no formatting   %8.1f MB/s  (%.0f%% of read and CRC), %u frames\n", parse.mbps,
                    100.0 * parse.mbps / crc, parse.good);
        ok = check(parse.outcome == RecordingDecoder::Outcome::Done, "outcome without formatting") && ok;
        ok = check(parse.good == frames, "good frames without formatting") && ok;
        ok = check(parse.crcErrors == 0, "CRC errors without formatting") && ok;
        ok = check(!QFile::exists(dst), "no text without formatting") && ok;
        auto copy = [&](int k) { return dir.filePath(QStringLiteral("copy%1-%2.dat").arg(c.type).arg(k)); };
        // The copy's speed varies with the page cache from one run to the next:
        // the median of two copies before the decodes and three after.
        std::vector<double> copies{copyFile(src, copy(0)), copyFile(src, copy(1))};
        const DecodeRun full = decode(src, dst, c.type, true, bytes);
        for (int k = 2; k < 5; ++k)
            copies.push_back(copyFile(src, copy(k)));
        for (int k = 0; k < 5; ++k)
            QFile::remove(copy(k));
        const QString one = dir.filePath(QStringLiteral("one%1.txt").arg(c.type));
        const DecodeRun single = decode(src, one, c.type, true, bytes, 1);
        std::vector<double> sorted = copies;
        std::sort(sorted.begin(), sorted.end());
        ok = check(sorted.front() > 0, "plain copy") && ok;
        const double copyMbps = sorted[sorted.size() / 2];
        const double copyNs = double(bytes) / 1e6 / copyMbps * 1e9;
        std::printf("  plain copy               %8.1f MB/s  (median; before the decodes %.0f %.0f, after %.0f %.0f %.0f)\n",
                    copyMbps, copies[0], copies[1], copies[2], copies[3], copies[4]);
        std::printf("  full decode to text      %8.1f MB/s  (%.1f MiB of text), %u frames, %d threads\n", full.mbps,
                    double(full.out) / 1048576.0, full.good, QThread::idealThreadCount());
        std::printf("  full decode, one thread  %8.1f MB/s\n", single.mbps);
        const double times = double(full.ns) / copyNs;
        std::printf("  full decode takes %.1f times the copy (goal 3 or less: %s); one thread %.1f times\n", times,
                    times <= 3.0 ? "met" : "NOT MET", double(single.ns) / copyNs);
        ok = check(full.outcome == RecordingDecoder::Outcome::Done, "outcome of the full decode") && ok;
        ok = check(single.outcome == RecordingDecoder::Outcome::Done, "outcome of the one-thread decode") && ok;
        ok = check(full.good == frames, "good frames of the full decode") && ok;
        ok = check(full.crcErrors == 0, "CRC errors of the full decode") && ok;
        // The first frame makes the header, every later one a row.
        ok = check(full.rows + 1 == frames, "rows of the full decode") && ok;
        ok = check(uint64_t(QFileInfo(dst).size()) == full.out, "bytes of text on disk") && ok;
        ok = check(lineCount(dst) == frames, "lines of text (header and rows)") && ok;
        const bool sameText = sameFiles(dst, one);
        std::printf("  text of every core against one thread: %s\n", sameText ? "identical" : "DIFFERENT");
        ok = ok && sameText;
        QFile::remove(one);
        uint64_t floats = 0;
        const uint64_t unlike = floatsUnlikePrintf(src, c.length, floats);
        std::printf("  every float of the recording (%llu) as printf %%g: %s\n", (unsigned long long)floats,
                    unlike == 0 ? "identical" : "DIFFERENT");
        ok = check(unlike == 0 && floats > 0, "floats as printf") && ok;
        if (c.type == 0) {
            const int rows = int(frames - 1);
            const bool same = checkType0(src, dst, rows);
            std::printf("  all %d rows as printf %%g: %s\n", rows, same ? "identical" : "DIFFERENT");
            ok = ok && same;
        } else {
            const bool same = checkType4(src, dst, 1000, c.length);
            std::printf("  first 1000 rows, fields and time/index: %s\n", same ? "right" : "WRONG");
            ok = ok && same;
        }
        QFile::remove(src);
        QFile::remove(dst);
    }
    std::printf("%s\n", ok ? "all results checked: right" : "RESULTS WRONG");
    return ok ? 0 : 1;
}
