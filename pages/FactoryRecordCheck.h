// The offline check of factory result files (CSV, a header line per file,
// field 1 the serial number, field 2 the error code with "0" for passed): the
// chosen files are joined, failed tests dropped, repeated serial numbers
// dropped (the first record wins) and the rest saved. Each step works on the
// result of the one before, kept in scratch files for the whole run, so a step
// can be repeated without choosing the files again.
#pragma once
#include <QString>
#include <QStringList>

class QTemporaryFile;

class FactoryRecordCheck
{
public:
    // The one check of the program.
    static FactoryRecordCheck &instance();

    // Joins the files (a line end is put between files when one lacks it) and
    // returns the number of records (lines minus one header per file).
    int join(const QStringList &paths);
    int keepPassed();   // records whose field 2 is exactly "0"
    int dropRepeated(); // first record of each serial number
    // Writes the unique records to path, replacing its content.
    bool save(const QString &path, QString *error);

    QStringList chosenFiles() const { return m_files; }

private:
    FactoryRecordCheck() = default;
    QTemporaryFile *scratch(int which);

    QStringList m_files;
    QTemporaryFile *m_scratch[3] = {nullptr, nullptr, nullptr}; // joined, passed, unique
};
