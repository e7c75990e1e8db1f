// One decode run of a raw ".dat" recording into comma-separated text, without
// Qt's event loop: the worker thread and the benchmark both drive it. The
// source is only ever read. The text goes to a temporary file beside the
// target, opened on the first good frame, and replaces the target only when
// the whole run was written: a failed write, a stop or a run without a frame
// of the chosen type removes it and leaves an older target as it was.
#pragma once
#include "DecodeFrameParser.h"
#include "DecodeOutputFormat.h"

#include <QSaveFile>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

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

    void setProgressHandler(ProgressHandler handler) { m_progress = std::move(handler); }
    void setStatusHandler(StatusHandler handler) { m_status = std::move(handler); }
    // Off: frames are found and counted but no text is made or written (to
    // measure the parser on its own).
    void setFormatting(bool on) { m_formatting = on; }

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

private:
    void status(const QString &text) const;
    bool openOutput();
    void writeText();
    void discardOutput();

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
};
