// The DC supply's log: "./log/log_dc_power/<yyyy_MMdd>/T<yyyy_MMdd_HHmm_ss>.txt"
// under a base folder, a header line and one comma-separated line per voltage
// report, each flushed as it is written.
#pragma once
#include <QDateTime>
#include <QFile>
#include <QString>
#include <memory>

class DcPowerLog
{
public:
    // Closes the log in use, then opens a new one for the moment given. False
    // (and no log in use) when the folder or the file cannot be made.
    bool open(const QString &baseFolder, const QDateTime &now);
    void close();
    bool isOpen() const { return m_file && m_file->isOpen(); }
    QString fileName() const { return m_file ? m_file->fileName() : QString(); }
    // "t,voltage,current,voltage_set,current_set" columns; false when not open
    // or the write failed.
    bool writeLine(const QDateTime &at, const QString &voltage, const QString &current, const QString &voltageSet,
                   const QString &currentSet);

private:
    bool writeText(const QString &line);
    std::unique_ptr<QFile> m_file;
};
