// The result lines of a factory page: one CSV file per day in a folder of the
// page's own under "./log/", a header line when the file is new, every line
// on disk as soon as it is written. The lines are what the record check of
// the additional page joins (field 1 the serial number, field 2 "0" passed).
#pragma once
#include <QDate>
#include <QString>

class FactoryResultLog
{
public:
    // folder relative to the working folder ("log/FACTORY_835_LOG"); the file
    // of a day is prefix + "yyyy_MMdd" + ".csv".
    FactoryResultLog(const QString &folder, const QString &prefix, const QString &header);

    QString pathFor(const QDate &day) const;
    // Appends line (without its end) to the day's file. False with a reason
    // when the folder or the file cannot be written.
    bool append(const QString &line, const QDate &day, QString *error);

    // A free text (the operator's name) made safe for one field of a line.
    static QString field(QString text);

private:
    QString m_folder;
    QString m_prefix;
    QString m_header;
};
