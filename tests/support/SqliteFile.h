// An SQLite file as a test looks into it behind the code's back: through a
// connection of the test's own, opened and removed around each use, so that
// it never shares a connection with the register under test.
#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace SqliteFile {

// Runs use on an open connection to file; false when the file did not open.
inline bool with(const QString &file, const std::function<void(QSqlDatabase &db)> &use)
{
    const QString name = QStringLiteral("test_sqlite_file");
    bool opened = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        opened = db.open();
        if (opened)
            use(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return opened;
}

// One statement; false when the file did not open or the statement failed.
inline bool exec(const QString &file, const QString &statement)
{
    bool done = false;
    const bool opened = with(file, [&](QSqlDatabase &db) { done = QSqlQuery(db).exec(statement); });
    return opened && done;
}

// A register's rows as "sn=result", in the order of sn.
inline QStringList registerRows(const QString &file, const QString &table)
{
    QStringList rows;
    with(file, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT sn, result FROM %1 ORDER BY sn").arg(table));
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    });
    return rows;
}

// Another program's hold on the file: a connection of its own that keeps a
// transaction open, begun with "BEGIN IMMEDIATE" (a write lock: others may
// still read) or "BEGIN EXCLUSIVE" (nobody else reads or writes), until it
// goes.
class HeldLock
{
public:
    HeldLock(const QString &file, const QString &begin)
    {
        static int number = 0;
        m_name = QStringLiteral("test_sqlite_lock_%1").arg(++number);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        m_held = db.open() && QSqlQuery(db).exec(begin);
    }
    ~HeldLock()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (m_held)
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    bool held() const { return m_held; }

private:
    QString m_name;
    bool m_held = false;
};

} // namespace SqliteFile
