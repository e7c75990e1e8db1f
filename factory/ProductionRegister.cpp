/*
 * Keeps one pass or fail row per serial number in an SQLite file and counts the rows. Each
 * operation goes through ensureOpen, which opens the file and creates the table when needed; a
 * failed statement closes the file again, so the next operation starts afresh. Single results are
 * saved under the register's policy, while a batch is written in one transaction that is stored
 * whole or not at all. Errors collect in m_lastError and are copied into the outcome, and the
 * operator hears of them through the presenter's functions.
 */
#include "ProductionRegister.h"

#include "FactorySound.h"
#include "Helpers.h"
#include "RegisterOpenNotice.h"

#include <QDebug>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace {
// Qt finds connections by name, and adding one under a name in use replaces the older. The number
// keeps registers with the same tag apart: the first one made gets the suffix "_1".
std::atomic<int> connectionNumber{0};

QString errorText(const QSqlError &e)
{
    const QString text = e.text().trimmed();
    return text.isEmpty() ? QStringLiteral("未知错误") : text;
}
} // namespace

// The default message box is modal and returns only when the operator answers, so callers must not
// hold the write lock when they use it. A presenter may leave functions empty, as each is tested
// before it is called.
ProductionRegister::Presenter ProductionRegister::defaultPresenter()
{
    Presenter p;
    p.notice = [](const QString &text) { showAutoCloseNotice(text); };
    p.messageBox = [](const QString &title, const QString &text) {
        QMessageBox::information(nullptr, title, text, QMessageBox::Ok);
    };
    p.sound = [](const QString &resource) { playFactorySound(resource); };
    return p;
}

// Nothing is opened here; the first operation does that.
ProductionRegister::ProductionRegister(const QString &connectionTag, const QString &fileName, const QString &table,
                                       Policy policy, Presenter presenter)
    : m_connectionName(connectionTag + QLatin1Char('_') + QString::number(++connectionNumber)),
      m_fileName(fileName),
      m_table(table),
      m_policy(policy),
      m_presenter(std::move(presenter))
{
}

ProductionRegister::~ProductionRegister()
{
    if (m_db.isValid()) {
        m_db.close();
        // The member must let go of the connection before removeDatabase, otherwise Qt warns that
        // it is still in use. A register that was never opened has no connection to remove.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

bool ProductionRegister::fail(const QString &text)
{
    // Recorded and logged even in quiet mode, which holds back only the box. The constant false
    // lets callers write "return fail(...)".
    m_lastError = text;
    qWarning().noquote() << m_fileName << text;
    if (m_presenter.messageBox && !m_quiet)
        m_presenter.messageBox(QStringLiteral("提示"), text);
    return false;
}

bool ProductionRegister::failStatement(const QString &text)
{
    // The next use opens the file again and puts back a table that went missing.
    m_db.close();
    return fail(text);
}

bool ProductionRegister::ensureOpen()
{
    // A connection that is already open is taken as it is: the table is created only on the way
    // through a fresh open.
    if (m_db.isValid() && m_db.isOpen())
        return true;
    // The table name is part of the statements' text; only plain names pass.
    if (!QRegularExpression(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$")).match(m_table).hasMatch())
        return fail(QStringLiteral("数据库表名无效：%1").arg(m_table));
    // Closing leaves the connection valid, so after a failed statement only open() is repeated and
    // the name is not registered twice.
    if (!m_db.isValid()) {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_db.setDatabaseName(m_fileName);
        // Connect options take effect at open(), so the timeout has to be set before it. It limits
        // how long a statement waits for another program's lock.
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    }
    if (!m_db.open()) {
        qDebug() << "无法建立数据库连接";
        return fail(QStringLiteral("无法建立数据库连接：%1\n%2").arg(m_fileName, errorText(m_db.lastError())));
    }
    QSqlQuery create(m_db);
    if (!create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (sn TEXT PRIMARY KEY, result INTEGER)").arg(m_table))) {
        qDebug().noquote() << "数据库创建错误!" << create.lastError().text();
        // Copied before close(), which invalidates the queries of this connection.
        const QString why = errorText(create.lastError());
        m_db.close();
        return fail(QStringLiteral("数据库创建错误：%1\n%2").arg(m_fileName, why));
    }
    qDebug() << "create table success!";
    return true;
}

bool ProductionRegister::setUp()
{
    return ensureOpen();
}

bool ProductionRegister::setUpAtStart()
{
    // Quiet for this one attempt only; left on, it would hide the boxes of all later failures too.
    m_quiet = true;
    const bool open = ensureOpen();
    m_quiet = false;
    if (!open)
        RegisterOpenNotice::add(m_fileName, m_lastError);
    return open;
}

QString ProductionRegister::repeatNotice(const QString &stored, bool passed)
{
    // Compared as text, so a stored value other than "1" or "0", such as NULL, yields an empty
    // notice and save shows none.
    if (stored == QLatin1String("1"))
        return passed ? QStringLiteral("当前SN号已成功测试过，本次仍然成功，但不重复计数")
                      : QStringLiteral("当前SN号已成功测试过，本次失败不计入");
    if (stored == QLatin1String("0"))
        return passed ? QStringLiteral("当前SN号已测试过，但未成功，本次测试成功")
                      : QStringLiteral("当前SN号已测试过，但之前和本次测试都失败");
    return QString();
}

QString ProductionRegister::reminderText(int passed)
{
    return QStringLiteral("又测好了完整的100个,当前数量:") + QString::number(passed) + QStringLiteral("，请检查!");
}

ProductionRegister::SaveOutcome ProductionRegister::save(const QString &sn, bool passed)
{
    SaveOutcome out;
    if (!ensureOpen()) {
        out.error = m_lastError;
        return out;
    }

    QSqlQuery find(m_db);
    // A table name cannot be a bound value, hence the check in ensureOpen; the serial number is
    // bound and may hold any characters.
    find.prepare(QStringLiteral("SELECT result FROM %1 WHERE sn = ?").arg(m_table));
    find.addBindValue(sn);
    if (!find.exec()) {
        failStatement(QStringLiteral("数据库查询失败，本次结果未保存：%1\n%2").arg(sn, errorText(find.lastError())));
        out.error = m_lastError;
        return out;
    }

    const int result = passed ? 1 : 0;
    if (find.next()) {
        const QString stored = find.value(0).toString();
        // The value is read first, since finish() gives up the row. Finishing releases the SELECT
        // before the same table is written.
        find.finish();
        // With LastResultStands this stays true, and a failure replaces a stored pass without a
        // notice. With FirstPassStands a stored 1 survives a failure, and a stored 0 becomes 1 on
        // a pass.
        bool write = true;
        if (m_policy == Policy::FirstPassStands) {
            out.notice = repeatNotice(stored, passed);
            if (!out.notice.isEmpty() && m_presenter.notice)
                m_presenter.notice(out.notice);
            // A failure never changes a stored row, and a pass changes only
            // one not stored as passed.
            write = passed && stored != QLatin1String("1");
        }
        if (write) {
            QSqlQuery update(m_db);
            update.prepare(QStringLiteral("UPDATE %1 SET result = ? WHERE sn = ?").arg(m_table));
            update.addBindValue(result);
            update.addBindValue(sn);
            if (!update.exec()) {
                failStatement(QStringLiteral("数据库更新失败，本次结果未保存：%1\n%2").arg(sn, errorText(update.lastError())));
                out.error = m_lastError;
                return out;
            }
        }
    } else {
        find.finish();
        QSqlQuery insert(m_db);
        const QString statement = QStringLiteral("INSERT INTO %1 (sn, result) VALUES (?, ?)").arg(m_table);
        insert.prepare(statement);
        insert.addBindValue(sn);
        insert.addBindValue(result);
        if (!insert.exec()) {
            failStatement(QStringLiteral("数据库写入失败，本次结果未保存：%1\n%2").arg(sn, errorText(insert.lastError())));
            out.error = m_lastError;
            return out;
        }
        qDebug().noquote() << "保存DB:" << statement << sn << result;
    }
    // The row is in the file from here on. A recount that fails leaves saved true and counted
    // false, with the reason in error.
    out.saved = true;
    out.counted = count();
    if (!out.counted)
        out.error = m_lastError;
    return out;
}

bool ProductionRegister::rollBack(const QString &text)
{
    // Takes back the whole batch, including rows already written in the loop, before the file is
    // closed. The caller has built its text by now, while its query could still give the error.
    QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
    return failStatement(text);
}

// Writes every result in one transaction. The policy is not consulted: the newest result replaces
// the stored one and no repeat notices are shown.
ProductionRegister::SaveOutcome ProductionRegister::saveAll(const QVector<Result> &results)
{
    SaveOutcome out;
    if (results.isEmpty()) {
        // Answered before the file is opened, so an empty batch cannot fail.
        out.saved = true; // nothing to store
        return out;
    }
    if (!ensureOpen()) {
        out.error = m_lastError;
        return out;
    }
    const QString unsaved = QStringLiteral("本次%1个结果均未保存").arg(results.size());
    // The write lock is taken first: a register that another connection
    // holds fails here, after the short busy wait, before anything is read.
    {
        QSqlQuery begin(m_db);
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            failStatement(QStringLiteral("数据库被占用或无法写入，%1：%2\n%3")
                              .arg(unsaved, m_fileName, errorText(begin.lastError())));
            out.error = m_lastError;
            return out;
        }
    }
    // The passes as each result lands, for the reminder of every hundredth.
    int passes = 0;
    {
        // Each query lives in its own block or loop pass, so none is still active when COMMIT
        // runs. The count is read under the write lock, so no other connection can change it
        // before the commit.
        QSqlQuery rows(m_db);
        if (!rows.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE result = 1").arg(m_table)) || !rows.next()) {
            rollBack(QStringLiteral("数据库查询失败，%1：%2\n%3").arg(unsaved, m_fileName, errorText(rows.lastError())));
            out.error = m_lastError;
            return out;
        }
        passes = rows.value(0).toInt();
    }
    int reminderAt = 0;
    for (const Result &r : results) {
        const int result = r.passed ? 1 : 0;
        QSqlQuery find(m_db);
        find.prepare(QStringLiteral("SELECT result FROM %1 WHERE sn = ?").arg(m_table));
        find.addBindValue(r.sn);
        if (!find.exec()) {
            rollBack(QStringLiteral("数据库查询失败，%1：%2\n%3").arg(unsaved, r.sn, errorText(find.lastError())));
            out.error = m_lastError;
            return out;
        }
        const bool known = find.next();
        // Read before finish() and before the write, because the old verdict is needed to correct
        // the number of passes.
        const bool wasPassed = known && find.value(0).toInt() == 1;
        find.finish();
        QSqlQuery write(m_db);
        // Both statements take the result first and the serial number second, so the same two
        // bindings fit either one. Changing the column order of one would swap its values.
        const QString statement = known ? QStringLiteral("UPDATE %1 SET result = ? WHERE sn = ?").arg(m_table)
                                         : QStringLiteral("INSERT INTO %1 (result, sn) VALUES (?, ?)").arg(m_table);
        write.prepare(statement);
        write.addBindValue(result);
        write.addBindValue(r.sn);
        if (!write.exec()) {
            rollBack(QStringLiteral("数据库写入失败，%1：%2\n%3").arg(unsaved, r.sn, errorText(write.lastError())));
            out.error = m_lastError;
            return out;
        }
        if (!known)
            qDebug().noquote() << "保存DB:" << statement << r.sn << result;
        // A result changes the count by 1, 0 or -1. From 99, a new pass gives 100 and sets
        // reminderAt; if the next result turns a stored pass into a failure, the count falls to 99
        // but the reminder for 100 remains. Zero is left out because it also divides by 100.
        passes += (r.passed ? 1 : 0) - (wasPassed ? 1 : 0);
        if (passes != 0 && passes % 100 == 0)
            reminderAt = passes;
    }
    {
        QSqlQuery commit(m_db);
        if (!commit.exec(QStringLiteral("COMMIT"))) {
            rollBack(QStringLiteral("数据库写入失败，%1：%2\n%3").arg(unsaved, m_fileName, errorText(commit.lastError())));
            out.error = m_lastError;
            return out;
        }
    }
    out.saved = true;
    // Uses countRows and not count(), which could give a reminder of its own besides the one
    // below.
    out.counted = ensureOpen() && countRows();
    if (!out.counted)
        out.error = m_lastError;
    // Told once the lock is given back: the box waits for the operator.
    if (reminderAt != 0)
        remind(reminderAt);
    return out;
}

void ProductionRegister::remind(int passed)
{
    // The default box waits for its answer, so the sound plays after it is closed.
    if (m_presenter.messageBox)
        m_presenter.messageBox(QStringLiteral("提醒"), reminderText(passed));
    if (m_presenter.sound)
        m_presenter.sound(QString::fromLatin1(kReminderSound));
}

bool ProductionRegister::countRows()
{
    QSqlQuery rows(m_db);
    if (!rows.exec(QStringLiteral("SELECT result FROM %1").arg(m_table)))
        return failStatement(QStringLiteral("数据库统计失败：%1\n%2").arg(m_fileName, errorText(rows.lastError())));
    // Counted in locals and handed over at the end, so a failed query leaves the former totals in
    // place. A NULL result reads as 0 and counts as not passed.
    int total = 0;
    int passed = 0;
    while (rows.next()) {
        ++total;
        if (rows.value(0).toInt() == 1)
            ++passed;
    }
    m_total = total;
    m_passed = passed;
    return true;
}

bool ProductionRegister::count()
{
    if (!ensureOpen() || !countRows())
        return false;
    // Only a register without FirstPassStands gives reminders here: 200 passes bring one up, 201
    // do not, and neither does an empty table.
    if (m_policy == Policy::FirstPassStands) {
        qDebug() << "总共个数" << m_total;
    } else if (m_passed != 0 && m_passed % 100 == 0) {
        remind(m_passed);
    }
    return true;
}
