#include "RecordingDecoder.h"

#include <QDebug>
#include <QFileInfo>
#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

// Frames whose rows one thread makes: their ids, lengths and payload bytes
// (as much as a row reads), and the INS/GNSS records as they stood before
// the first of them, so that a block makes the rows one thread would.
struct RecordingDecoder::Block {
    struct Frame {
        uint32_t id;
        uint32_t length;
        size_t offset;
    };
    DecodeOutputFormat format;
    std::vector<Frame> frames;
    std::vector<uint8_t> bytes;
    std::string text;
    QFuture<void> done;

    void makeText(uint16_t type)
    {
        for (const Frame &f : frames)
            format.appendRow(text, type, f.id, bytes.data() + f.offset, f.length);
    }
};

const char *const RecordingDecoder::kStartText = "状态：开始解码";
const char *const RecordingDecoder::kNoFramesText = "没有解出对应帧，请确认数据文件是否正确";
const char *const RecordingDecoder::kNoFramesOfTypeText =
    "状态：没有解出所选类型的帧，未生成目标文件，请确认解码数据流选择是否正确（解码成功数：%1）";

RecordingDecoder::RecordingDecoder() = default;

RecordingDecoder::~RecordingDecoder()
{
    dropBlocks();
}

int RecordingDecoder::progressPercent(uint64_t n, uint64_t size)
{
    if (size == 0)
        return 100;
    const float pct = float(n) / float(size) * 100.0f;
    return pct >= 100.0f ? 100 : int(pct);
}

void RecordingDecoder::status(const QString &text) const
{
    if (m_status)
        m_status(text);
}

void RecordingDecoder::discardOutput()
{
    if (!m_output.isOpen())
        return;
    // Removes the temporary file; the target stays as it was.
    m_output.cancelWriting();
    m_output.commit();
}

void RecordingDecoder::beginRun(const QString &target, uint16_t type)
{
    dropBlocks();
    discardOutput();
    m_outputPath = target;
    m_type = type;
    m_parser.reset();
    m_format.reset();
    m_text.clear();
    m_headerWritten = false;
    m_writeFailed = false;
    m_writeError.clear();
    m_bytesOut = 0;
    m_rows = 0;
    m_framesOfType = 0;
}

bool RecordingDecoder::openOutput()
{
    // A device or pipe under the target's name is never written to nor
    // replaced by a file.
    const QFileInfo info(m_outputPath);
    if (info.exists() && !info.isFile()) {
        qDebug() << "打不开文件" << m_outputPath << "not a regular file";
        return false;
    }
    m_output.setFileName(m_outputPath);
    // The whole text replaces the target at the end: a shorter decode leaves
    // nothing of the old contents behind.
    if (m_output.open(QIODevice::WriteOnly))
        return true;
    qDebug() << "打不开文件" << m_outputPath << m_output.errorString();
    return false;
}

void RecordingDecoder::write(const char *data, size_t size)
{
    if (size == 0 || m_writeFailed || !m_output.isOpen())
        return;
    const qint64 n = m_output.write(data, qint64(size));
    if (n != qint64(size) || !m_output.flush()) {
        m_writeError = m_output.errorString();
        qDebug() << "decode output write failed" << m_writeError;
        m_writeFailed = true;
    } else {
        m_bytesOut += uint64_t(n);
    }
}

void RecordingDecoder::writeText()
{
    write(m_text.data(), m_text.size());
    m_text.clear();
}

void RecordingDecoder::queueRow()
{
    const uint32_t id = m_parser.id();
    // A row reads no further than its layout; a shorter frame reads zeros.
    const uint32_t length = std::min(m_parser.length(), uint32_t(DecodeOutputFormat::rowBytes(m_type, id)));
    if (!m_block) {
        m_block = std::make_unique<Block>();
        m_block->format = m_format;
        m_block->bytes.reserve(kBlockBytes + 17000);
    }
    Block &b = *m_block;
    b.frames.push_back({id, length, b.bytes.size()});
    b.bytes.insert(b.bytes.end(), m_parser.payload(), m_parser.payload() + length);
    // The records the next block starts from.
    m_format.storeInsRecord(id, m_parser.payload(), length);
    if (b.bytes.size() >= kBlockBytes || b.frames.size() >= kBlockFrames)
        submitBlock();
}

void RecordingDecoder::submitBlock()
{
    if (!m_block)
        return;
    Block *b = m_block.get();
    const uint16_t type = m_type;
    b->done = QtConcurrent::run(m_pool.get(), [b, type] { b->makeText(type); });
    m_blocks.push_back(std::move(m_block));
    // Written as soon as they are made, oldest first; a bounded number wait,
    // so memory stays small however far the parser is ahead.
    writeBlocks(m_maxBlocks);
}

void RecordingDecoder::writeBlocks(size_t keep)
{
    while (!m_blocks.empty()) {
        Block &b = *m_blocks.front();
        if (m_blocks.size() <= keep && !b.done.isFinished())
            return;
        b.done.waitForFinished(); // makes it here if no thread has taken it yet
        write(b.text.data(), b.text.size());
        m_blocks.pop_front();
    }
}

void RecordingDecoder::dropBlocks()
{
    for (const auto &b : m_blocks)
        b->done.waitForFinished();
    m_blocks.clear();
    m_block.reset();
}

bool RecordingDecoder::finishOutput()
{
    writeText();
    return !m_writeFailed;
}

bool RecordingDecoder::feedByte(uint8_t byte)
{
    return m_parser.feedByte(byte);
}

void RecordingDecoder::handleFrame()
{
    if (!m_formatting)
        return;
    if (DecodeOutputFormat::givesRows(m_type, m_parser.id()))
        ++m_framesOfType;
    if (!m_headerWritten) {
        // The first good frame only decides the header.
        qDebug() << "decode_data_type" << m_type;
        if (!DecodeOutputFormat::isKnownType(m_type)) {
            m_headerWritten = true;
            return;
        }
        if (!openOutput())
            return; // the next good frame tries again
        DecodeOutputFormat::appendHeader(m_text, m_type, m_parser.id());
        m_headerWritten = true;
        writeText();
        return;
    }
    if (!DecodeOutputFormat::isKnownType(m_type) || m_writeFailed)
        return;
    if (m_parallel) {
        if (DecodeOutputFormat::givesRows(m_type, m_parser.id())) {
            ++m_rows;
            queueRow();
        }
        return;
    }
    if (m_format.appendRow(m_text, m_type, m_parser.id(), m_parser.payload(), m_parser.length())) {
        ++m_rows;
        if (m_text.size() >= kFlushBytes)
            writeText();
    }
}

void RecordingDecoder::writeInsRow()
{
    m_format.appendInsRow(m_text);
    ++m_rows;
    writeText();
}

RecordingDecoder::Outcome RecordingDecoder::run(const QString &source, const QString &target, uint16_t type)
{
    m_stop = false;
    const QFileInfo sourceInfo(source);
    if (source.isEmpty() || !sourceInfo.exists()) {
        status(QStringLiteral("打不开文件，源文件不存在，请重新选择源文件！"));
        return Outcome::SourceMissing;
    }
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && targetInfo.canonicalFilePath() == sourceInfo.canonicalFilePath()) {
        status(QStringLiteral("状态：目标文件不能是源文件，请另选目标文件"));
        return Outcome::SameFile;
    }
    // Read-only: a write-protected recording decodes, and nothing here can
    // change or create the source.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        status(QStringLiteral("打不开文件，请检查数据文件是否存在且可读！"));
        return Outcome::SourceUnreadable;
    }

    beginRun(target, type);
    const int threads = m_threads > 0 ? m_threads : QThread::idealThreadCount();
    m_parallel = threads > 1;
    if (m_parallel) {
        if (!m_pool)
            m_pool = std::make_unique<QThreadPool>();
        m_pool->setMaxThreadCount(threads);
        m_maxBlocks = size_t(2 * threads);
    }
    status(QString::fromUtf8(kStartText));
    const uint64_t size = uint64_t(in.size());

    std::vector<uint8_t> block(1 << 20);
    uint64_t n = 0;
    int lastProgress = -1;
    Outcome outcome = Outcome::Done;
    for (;;) {
        if (m_stop) {
            outcome = Outcome::Stopped;
            break;
        }
        const qint64 got = in.read(reinterpret_cast<char *>(block.data()), qint64(block.size()));
        if (got <= 0)
            break;
        const uint8_t *p = block.data();
        size_t left = size_t(got);
        while (left > 0) {
            bool ready = false;
            const size_t used = m_parser.feed(p, left, ready);
            // Progress every 1000 bytes, as n / size in percent truncated.
            const uint64_t before = n;
            n += used;
            if (m_progress && size > 0) {
                // Checked every 1000 bytes, sent when the value moves: a fast
                // run over gigabytes would otherwise queue millions of equal
                // values on the page.
                for (uint64_t mark = (before / 1000 + 1) * 1000; mark <= n; mark += 1000) {
                    const int pct = progressPercent(mark, size);
                    if (pct != lastProgress) {
                        lastProgress = pct;
                        m_progress(pct);
                    }
                }
            }
            p += used;
            left -= used;
            if (ready)
                handleFrame();
        }
        if (m_writeFailed) {
            outcome = Outcome::TargetFailed;
            break;
        }
    }
    in.close();
    if (m_parallel) {
        if (outcome == Outcome::Done) {
            submitBlock();
            writeBlocks(0);
        }
        dropBlocks(); // after a stop or a failed write: made, but not written
        m_parallel = false;
    }
    if (outcome == Outcome::Done && !finishOutput())
        outcome = Outcome::TargetFailed;
    // What is kept: the whole decode of frames of the chosen type, nothing else.
    const bool noneOfType = m_formatting && m_parser.goodFrames() > 0 && m_framesOfType == 0;
    if (outcome == Outcome::Done && m_output.isOpen() && !noneOfType) {
        if (!m_output.commit()) {
            m_writeError = m_output.errorString();
            outcome = Outcome::TargetFailed;
        }
    } else {
        discardOutput();
    }

    if (outcome == Outcome::Stopped)
        return outcome;
    if (outcome == Outcome::TargetFailed) {
        status(QStringLiteral("状态：解码失败，写入目标文件出错（%2），不完整的解码结果已删除：%1")
                   .arg(m_outputPath, m_writeError));
        return outcome;
    }
    if (m_progress)
        m_progress(100);
    if (m_parser.goodFrames() == 0) {
        status(QString::fromUtf8(kNoFramesText));
        return Outcome::NoFrames;
    }
    if (noneOfType) {
        status(QString::fromUtf8(kNoFramesOfTypeText).arg(m_parser.goodFrames()));
        return Outcome::NoFramesOfType;
    }
    if (m_formatting && !m_headerWritten) {
        status(QStringLiteral("状态：解码失败，打不开目标文件：%1").arg(m_outputPath));
        return Outcome::TargetFailed;
    }
    status(QStringLiteral("状态：解码完成，解码误码数：%1,解码成功数：%2")
               .arg(m_parser.crcErrors())
               .arg(m_parser.goodFrames()));
    return Outcome::Done;
}
