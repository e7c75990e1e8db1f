// The heat-box log: "./log/log_heatbox/<yyyy_MMdd>/T<yyyy_MMdd_HHmm_ss>.txt"
// under a base folder. A header, then comma-separated lines of the chamber's
// readings (one per reading) and of the normal run (one per tick), each ending
// with the 256 IMU temperatures and the 256 time_ms values of the status table.
#pragma once
#include "ImuStatusTable.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <memory>

class HeatBoxLog
{
public:
    // Closes the log in use, then opens a new one for the moment given. False
    // (and no log in use) when the folder or the file cannot be made.
    bool open(const QString &baseFolder, const QDateTime &now);
    void close();
    bool isOpen() const { return m_file && m_file->isOpen(); }
    QString fileName() const { return m_file ? m_file->fileName() : QString(); }
    // Where the log of this moment goes.
    static QString folderFor(const QString &baseFolder, const QDateTime &now);

    static QString header();
    // A chamber reading: time, temperature, the set temperature's text.
    bool writeReading(const QDateTime &at, float temperature, const QString &setText, const ImuStatusTable &table);
    // A tick of the normal run: time, elapsed estimate, then the texts of the
    // current temperature, set temperature, slope, loop (as a number) and user
    // target.
    bool writeTick(const QDateTime &at, uint32_t elapsedEstimate, const QString &current, const QString &set,
                   const QString &slope, int loop, const QString &target, const ImuStatusTable &table);

    static QString imuColumns(const ImuStatusTable &table);

private:
    bool writeText(const QString &line);
    std::unique_ptr<QFile> m_file;
};
