// A temporary folder as the working folder of a test program: the pages keep
// their registers and logs in the working folder, so every run gets its own.
// The folder of before is the working folder again when this one goes.
#pragma once
#include <QDir>
#include <QString>
#include <QTemporaryDir>

class WorkingFolder
{
public:
    WorkingFolder() : m_before(QDir::currentPath()) {}
    ~WorkingFolder() { QDir::setCurrent(m_before); }
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

    // Makes it the working folder; false when it could not be made or entered.
    bool enter() { return m_dir.isValid() && QDir::setCurrent(m_dir.path()); }

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QString m_before;
    QTemporaryDir m_dir;
};
