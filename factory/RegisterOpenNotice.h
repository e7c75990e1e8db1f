// Registers that could not be opened while the pages were being built, told
// together: one notice naming every file, once the event loop runs, instead of
// a modal box per page in the middle of building the main window.
#pragma once
#include <QString>
#include <QStringList>

class RegisterOpenNotice
{
public:
    // A register's file and why it did not open; the first one of a start
    // schedules the notice.
    static void add(const QString &fileName, const QString &why);
    // The notice's text for files given as "file：why" lines.
    static QString text(const QStringList &lines);
};
