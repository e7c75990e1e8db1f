#include "BoardRecorder.h"

QString BoardRecorder::recordingPath(const QString &mainPath, int boardIndex)
{
    const QString suffix = QStringLiteral(".dat");
    const QString base = mainPath.endsWith(suffix) ? mainPath.left(mainPath.size() - suffix.size()) : mainPath;
    return base + QLatin1Char('_') + QString::number(boardIndex + 1) + suffix;
}

bool BoardRecorder::start(const QString &mainPath, int boardIndex, int startDelaySecs, int durationSecs,
                          double nowSecs)
{
    stop();
    m_path = recordingPath(mainPath, boardIndex);
    m_error.clear();
    m_file.reset(new QFile(m_path));
    // Unbuffered: each chunk reaches the file at once, and a full disk shows at
    // the write that hit it.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        m_error = m_file->errorString();
        m_file.reset();
        return false;
    }
    const uint64_t now = nowSecs > 0 ? uint64_t(nowSecs) : 0;
    m_start = startDelaySecs > 0 ? now + uint64_t(startDelaySecs) : 0;
    m_end = durationSecs > 0 ? now + uint64_t(startDelaySecs > 0 ? startDelaySecs : 0) + uint64_t(durationSecs) : 0;
    return true;
}

void BoardRecorder::stop()
{
    if (m_file)
        m_file->close();
    m_file.reset();
}

bool BoardRecorder::inWindow(double nowSecs) const
{
    const bool started = m_start == 0 || nowSecs > double(m_start);
    const bool ended = m_end != 0 && nowSecs >= double(m_end);
    return started && !ended;
}

BoardRecorder::Write BoardRecorder::write(const QByteArray &chunk, double nowSecs)
{
    if (chunk.isEmpty() || !isOpen() || !inWindow(nowSecs))
        return Write::Skipped;
    // A write that took only part (a disk that just filled up) reports no
    // error of its own: writing the rest gives the system's reason.
    qint64 done = 0;
    while (done < chunk.size()) {
        const qint64 n = m_file->write(chunk.constData() + done, chunk.size() - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (done == chunk.size())
        return Write::Written;
    m_error = m_file->error() != QFileDevice::NoError ? m_file->errorString()
                                                       : QStringLiteral("%1 / %2").arg(done).arg(chunk.size());
    stop();
    return Write::Failed;
}
