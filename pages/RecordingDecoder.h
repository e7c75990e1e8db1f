// One decode run of a raw ".dat" recording into comma-separated text, without
// Qt's event loop: the worker thread and the benchmark both drive it. The
// source is only ever read. The text goes to a temporary file beside the
// target, opened on the first good frame, and replaces the target only when
// the whole run was written: a failed write, a stop or a run without a frame
// of the chosen type removes it and leaves an older target as it was.
//
// Frames are found in one pass in the calling thread; the text of their rows
// is made in blocks of frames on a pool of threads and written in the order of
// the frames, so the file is the same as when one thread makes it all.
#pragma once
#include "DecodeFrameParser.h"
#include "DecodeOutputFormat.h"

#include <QSaveFile>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class QThreadPool;

class RecordingDecoder
{
public:
    enum class Outcome {
        Done,           // frames decoded and written
        NoFrames,       // no good frame in the source
        NoFramesOfType, // good frames, but none of the chosen decode type
        SourceMissing,  // the source path does not exist (nothing is created)
        SourceUnreadable,
        SameFile,       // the target is the source itself
        TargetFailed,   // the target could not be opened or written (nothing is left of the run)
        Stopped,        // requestStop() ended the run early
    };

    using ProgressHandler = std::function<void(int percent)>;
    using StatusHandler = std::function<void(const QString &text)>;

    RecordingDecoder();
    ~RecordingDecoder();

    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }
    void setStatusHandler(StatusHandler handler) { m_status = std::move(handler); }
    // Off: frames are found and counted but no text is made or written (to
    // measure the parser on its own).
    void setFormatting(bool on) { m_formatting = on; }
    // Threads that make the rows' text during run(): 1 makes them in the
    // calling thread frame by frame, more make blocks of frames at once, 0
    // (the default) one per core.
    void setThreads(int threads) { m_threads = threads; }

    // Decodes the whole source under the decode type; the operator reads the
    // outcome in the status texts.
    Outcome run(const QString &source, const QString &target, uint16_t type);
    // May be called from any thread; the run ends at its next block.
    void requestStop() { m_stop = true; }

    // The steps of a run, for a caller that feeds bytes itself; only run()
    // puts the text in place of the target.
    void beginRun(const QString &target, uint16_t type);
    bool feedByte(uint8_t byte);      // true when the byte completed a good frame
    void handleFrame();               // the frame the parser just completed
    void writeInsRow();               // one type 1 row from the latest records
    bool finishOutput();              // writes what is buffered; false on a write error
    uint64_t rows() const { return m_rows; } // rows made this run

    uint32_t goodFrames() const { return m_parser.goodFrames(); }
    uint32_t crcErrors() const { return m_parser.crcErrors(); }
    bool headerWritten() const { return m_headerWritten; }
    uint64_t bytesOut() const { return m_bytesOut; }

    // Percent of a run after n of size bytes: n / size * 100 in single
    // precision, truncated, at most 100. Sizes of 4 GiB and more count whole.
    static int progressPercent(uint64_t n, uint64_t size);

    static const char *const kStartText;
    static const char *const kNoFramesText;
    static const char *const kNoFramesOfTypeText;

    // Text is kept in memory up to this size before it goes to the file.
    static constexpr size_t kFlushBytes = 256 * 1024;
    // A block of frames for one thread: this many payload bytes or frames.
    static constexpr size_t kBlockBytes = 256 * 1024;
    static constexpr size_t kBlockFrames = 4096;

private:
    void status(const QString &text) const;
    bool openOutput();
    void writeText();
    void discardOutput();
    void write(const char *data, size_t size);
    // The parallel run: a frame's row joins the open block; full blocks go
    // to the pool, and finished ones are written in order.
    struct Block;
    void queueRow();
    void submitBlock();
    void writeBlocks(size_t keep);
    void dropBlocks();

    DecodeFrameParser m_parser;
    DecodeOutputFormat m_format;
    QSaveFile m_output;
    QString m_outputPath;
    QString m_writeError; // the system's text of the failed write
    std::string m_text;
    uint16_t m_type = 0;
    bool m_headerWritten = false;
    bool m_writeFailed = false;
    bool m_formatting = true;
    uint64_t m_bytesOut = 0;
    uint64_t m_rows = 0;
    uint32_t m_framesOfType = 0;
    std::atomic<bool> m_stop{false};
    ProgressHandler m_progress;
    StatusHandler m_status;
    int m_threads = 0;
    bool m_parallel = false; // run() is making rows on the pool
    std::unique_ptr<Block> m_block;
    std::deque<std::unique_ptr<Block>> m_blocks; // given to the pool, oldest first
    size_t m_maxBlocks = 0;
    std::unique_ptr<QThreadPool> m_pool; // after the blocks: waits for its threads before they go
};
