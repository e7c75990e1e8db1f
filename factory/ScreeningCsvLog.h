// The CSV log of a screening run: "./log/IMU_SCREENING_LOG/LOG_<time>.csv",
// opened for appending, its header written when the file is new, one line per
// module at the end of the run, each flushed as it is written.
#pragma once
#include "ScreeningRecord.h"
#include "ScreeningRun.h"

#include <QDateTime>
#include <QFile>
#include <QString>

class ScreeningCsvLog
{
public:
    static constexpr const char *kFolder = "./log/IMU_SCREENING_LOG";
    static const QString &header(); // without its line feed
    // "yyyy_MMdd_HHmm_ss", the form of the file name and of the time column.
    static QString timeText(const QDateTime &t);
    static QString fileName(const QDateTime &t); // "LOG_<time>.csv"
    // One line without its line feed; floats as a text stream writes them.
    static QString line(const QString &sn, const QString &startTime, const ScreeningRecord &r,
                        const ScreeningMaxima &m);

    // Makes the folder and opens the run's file in it; false (with
    // errorString()) when either fails.
    bool open(const QString &folder, const QDateTime &now);
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }
    QString errorString() const { return m_error; }
    // Appends one line and flushes it; false when it did not reach the file.
    bool append(const QString &lineText);
    void close();

private:
    QFile m_file;
    QString m_error;
};
