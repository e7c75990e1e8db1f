// A board link's raw recording: the file beside the main window's recording,
// its time window and its writes. Time is passed in (seconds since 1970 on the
// clock of currentSecs), so a window of hours is tested without waiting.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>

class BoardRecorder
{
public:
    enum class Write {
        Written,
        Skipped, // no open file, empty chunk, or outside the window
        Failed,  // the file refused the bytes: the recording is closed
    };

    // The board's file for the main recording's path: a trailing ".dat" of the
    // path is replaced by "_<boardIndex + 1>.dat"; a path without one gets that
    // suffix appended. A ".dat" elsewhere (a folder name) stays as it is.
    static QString recordingPath(const QString &mainPath, int boardIndex);

    // Opens (append) the board's file for a new recording, closing any earlier
    // one. The window starts startDelaySecs after now when that is above 0 and
    // lasts durationSecs when that is above 0; either may be unlimited. False
    // when the file cannot be opened (errorString() says why).
    bool start(const QString &mainPath, int boardIndex, int startDelaySecs, int durationSecs, double nowSecs);
    void stop();

    bool isOpen() const { return m_file && m_file->isOpen(); }
    QString fileName() const { return m_path; }
    QString errorString() const { return m_error; }
    uint64_t windowStart() const { return m_start; }
    uint64_t windowEnd() const { return m_end; }
    // A chunk read at nowSecs belongs to the recording: after the window's
    // start (if any) and before its end (if any).
    bool inWindow(double nowSecs) const;

    Write write(const QByteArray &chunk, double nowSecs);

private:
    std::unique_ptr<QFile> m_file;
    QString m_path;
    QString m_error;
    uint64_t m_start = 0; // 0: no start delay
    uint64_t m_end = 0;   // 0: no end
};
