// The pass/fail register of a production page: one row per serial number in an
// SQLite file of the page's own, the running totals, and the operator notices
// that go with a save.
//
// Each register opens its own connection under a name no other register uses,
// so the pages never take each other's database away. Every failed open,
// statement or count is reported to the operator and returned to the caller;
// a save that did not reach the file is never reported as saved.
//
// GUI thread only. The notices are modal: save() returns after they closed.
// A file locked by another connection is waited for kBusyTimeoutMs per
// statement at most, so a held lock costs the page a fraction of a second
// and one message, never a frozen window.
#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <functional>

class ProductionRegister
{
public:
    enum class Policy {
        FirstPassStands,  // factory pages: a pass is kept, a repeat is only noticed
        LastResultStands, // screening: every test overwrites; reminder every 100 passes
    };

    // How the register speaks to the operator. The defaults use the
    // auto-closing notice, a modal OK box and the page sounds; tests put in
    // recorders.
    struct Presenter {
        std::function<void(const QString &text)> notice;
        std::function<void(const QString &title, const QString &text)> messageBox;
        std::function<void(const QString &resource)> sound;
    };
    static Presenter defaultPresenter();

    struct SaveOutcome {
        bool saved = false;   // the row was written (inserted or updated, or kept on purpose)
        bool counted = false; // the totals were refreshed
        QString notice;       // the repeat notice that was shown, if any
        QString error;        // what went wrong, as told to the operator
    };

    // The registers of the three pages, in the working folder.
    static constexpr const char *kFile835 = "imu1123.db";
    static constexpr const char *kTable835 = "imu1123";
    static constexpr const char *kFileK500 = "k500.db";
    static constexpr const char *kTableK500 = "k500";
    static constexpr const char *kFileScreening = "imu_select.db";
    static constexpr const char *kTableScreening = "imu_select";
    static constexpr const char *kReminderSound = ":/images/class.wav";
    // SQLite's wait for a lock another connection holds, per statement.
    static constexpr int kBusyTimeoutMs = 250;

    // connectionTag names the connection ("factory_835", ...); a running
    // number is appended so that two pages of one kind stay apart too.
    ProductionRegister(const QString &connectionTag, const QString &fileName, const QString &table, Policy policy,
                       Presenter presenter = defaultPresenter());
    ~ProductionRegister();
    ProductionRegister(const ProductionRegister &) = delete;
    ProductionRegister &operator=(const ProductionRegister &) = delete;

    void setPresenter(Presenter presenter) { m_presenter = std::move(presenter); }

    // Opens the file and creates the table if it is missing. A failure is
    // shown ("提示") and returned; a later save tries to open again.
    bool setUp();
    // The same at the program's start: a failure is not shown at once but
    // gathered with the other registers' into one notice.
    bool setUpAtStart();
    // Records one result of serial number sn and refreshes the totals. Under
    // the first-pass policy a serial number stored as passed is not written
    // again.
    SaveOutcome save(const QString &sn, bool passed);
    // The results of one run (last-result policy) in one transaction: all of
    // them are stored or, told once, none; then the totals are refreshed.
    struct Result {
        QString sn;
        bool passed = false;
    };
    SaveOutcome saveAll(const QVector<Result> &results);
    // Refreshes the totals from the file (screening: with the hundred-pass
    // reminder). False, reported, when the file could not be read.
    bool count();

    int total() const { return m_total; }
    int passed() const { return m_passed; }
    int failed() const { return m_total - m_passed; }
    bool isOpen() const { return m_db.isOpen(); }
    QString connectionName() const { return m_connectionName; }
    QString fileName() const { return m_fileName; }
    QString lastError() const { return m_lastError; }

    // The repeat notice of the first-pass policy, or empty: stored is the
    // stored result as text ("1", "0" or anything else).
    static QString repeatNotice(const QString &stored, bool passed);
    static QString reminderText(int passed);

private:
    bool ensureOpen();
    bool fail(const QString &text);
    bool failStatement(const QString &text);
    bool countRows();
    void remind(int passed);
    bool rollBack(const QString &text);

    QString m_connectionName;
    QString m_fileName;
    QString m_table;
    Policy m_policy;
    Presenter m_presenter;
    bool m_quiet = false;
    QSqlDatabase m_db;
    int m_total = 0;
    int m_passed = 0;
    QString m_lastError;
};
