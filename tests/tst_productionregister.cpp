// The production result register on real SQLite files in a temporary folder:
// both save policies, the repeat notices, the hundred-pass reminder, serial
// numbers with SQL punctuation, separate connections of several registers,
// and failures that reach the operator instead of passing for saved.
#include "ProductionRegister.h"
#include "SqliteFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Exercises ProductionRegister through save(), saveAll(), setUp() and count(), and checks the
// result from two sides. What the operator would see or hear goes through the Presenter callbacks
// into the lists kept here, while the stored rows are read back from the file with
// SqliteFile::registerRows(), apart from the register's own totals. Fresh bundles a folder, a
// Heard and a register for the tests that need one register. The lists keep growing during a test,
// so an unchanged size after a step means that the step was silent.
struct Heard {
    QStringList notices;
    QStringList boxes; // "title|text"
    QStringList sounds;
    // The callbacks hold a pointer to this object, so it must stay at its address and outlive the
    // register that received them.
    ProductionRegister::Presenter presenter()
    {
        ProductionRegister::Presenter p;
        p.notice = [this](const QString &t) { notices << t; };
        p.messageBox = [this](const QString &title, const QString &t) { boxes << title + QLatin1Char('|') + t; };
        p.sound = [this](const QString &r) { sounds << r; };
        return p;
    }
};

using Policy = ProductionRegister::Policy;
using SqliteFile::registerRows;

// A register on a file in a temporary folder of its own, heard by the test.
struct Fresh {
    // The order of the members matters. They are initialized from top to bottom: the file path
    // needs the folder, and the register needs the path and the callbacks. Destruction runs the
    // other way, so the register goes before the lists it reports to and before the folder is
    // removed.
    QTemporaryDir dir;
    QString file;
    Heard heard;
    ProductionRegister reg;

    Fresh(const char *tag, const char *fileName, const char *table, Policy policy)
        : file(dir.filePath(QLatin1String(fileName))),
          reg(QLatin1String(tag), file, QLatin1String(table), policy, heard.presenter())
    {
    }
};
} // namespace

// Lets the policy travel through QVariant as a test data column. It has to stand at global scope
// and before the first addColumn<Policy>().
Q_DECLARE_METATYPE(ProductionRegister::Policy)

class TestProductionRegister : public QObject
{
    Q_OBJECT
private slots:
    void freshFolderCreatesFileAndTable()
    {
        Fresh f("t835", "imu1123.db", "imu1123", Policy::FirstPassStands);
        ProductionRegister &reg = f.reg;
        QVERIFY(reg.setUp());
        QVERIFY(QFile::exists(f.file));
        QCOMPARE(reg.total(), 0); // nothing counted before the first save
        // A first save both stores the result and refreshes the totals; saved and counted report
        // the two steps separately.
        const auto out = reg.save(QStringLiteral("123456789"), true);
        QVERIFY(out.saved);
        QVERIFY(out.counted);
        QVERIFY(out.error.isEmpty());
        QCOMPARE(reg.total(), 1);
        QCOMPARE(reg.passed(), 1);
        QVERIFY(f.heard.notices.isEmpty()); // a first test gives no notice
        QVERIFY(f.heard.boxes.isEmpty());
        QCOMPARE(registerRows(f.file, QStringLiteral("imu1123")), QStringList{QStringLiteral("123456789=1")});
    }

    void setUpAgainOnAnExistingTable()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("k500.db"));
        Heard heard;
        {
            // The inner block destroys this register before the next one is made, so the second
            // finds a file left by an earlier session.
            ProductionRegister reg(QStringLiteral("k"), file, QStringLiteral("k500"), Policy::FirstPassStands,
                                   heard.presenter());
            QVERIFY(reg.setUp());
            QVERIFY(reg.save(QStringLiteral("A1"), false).saved);
        }
        ProductionRegister again(QStringLiteral("k"), file, QStringLiteral("k500"), Policy::FirstPassStands,
                                 heard.presenter());
        QVERIFY(again.setUp());
        QVERIFY(again.setUp()); // running it twice is harmless
        QVERIFY(heard.boxes.isEmpty());
        // Fetches the totals without a save: A1 was stored as failed, which gives one unit and no
        // passes.
        QVERIFY(again.count());
        QCOMPARE(again.total(), 1);
        QCOMPARE(again.passed(), 0);
    }

    // Two results of one serial number in turn, under each policy.
    void policies_data()
    {
        QTest::addColumn<Policy>("policy");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("second");
        QTest::addColumn<QString>("notice");
        // The value expected in the row of SN7 after both saves; the next column is what SN7 adds
        // to the passes.
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("passed");

        const Policy fp = Policy::FirstPassStands;
        const Policy lr = Policy::LastResultStands;
        // Under FirstPassStands a pass is final, so the later failure changes neither the row nor
        // the totals. The operator is told that it was not counted.
        QTest::newRow("factory: pass then fail keeps the pass")
            << fp << true << false << "当前SN号已成功测试过，本次失败不计入" << 1 << 1;
        QTest::newRow("factory: pass then pass counts once")
            << fp << true << true << "当前SN号已成功测试过，本次仍然成功，但不重复计数" << 1 << 1;
        // A stored failure is not final under this policy: the pass replaces it, so the row goes
        // from 0 to 1.
        QTest::newRow("factory: fail then pass turns it good")
            << fp << false << true << "当前SN号已测试过，但未成功，本次测试成功" << 1 << 1;
        QTest::newRow("factory: fail then fail")
            << fp << false << false << "当前SN号已测试过，但之前和本次测试都失败" << 0 << 0;
        // Under LastResultStands the newest result replaces the old one in both directions, and
        // repeats give no notice, hence the empty text in these rows.
        QTest::newRow("screening: pass then fail turns it bad") << lr << true << false << "" << 0 << 0;
        QTest::newRow("screening: fail then pass") << lr << false << true << "" << 1 << 1;
        QTest::newRow("screening: pass then pass") << lr << true << true << "" << 1 << 1;
    }
    void policies()
    {
        QFETCH(Policy, policy);
        QFETCH(bool, first);
        QFETCH(bool, second);
        QFETCH(QString, notice);
        QFETCH(int, stored);
        QFETCH(int, passed);

        Fresh f("p", "r.db", "reg", policy);
        ProductionRegister &reg = f.reg;
        const Heard &heard = f.heard;
        QVERIFY(reg.setUp());
        // A second unit keeps the totals honest: only the unit under test moves.
        QVERIFY(reg.save(QStringLiteral("other"), true).saved);
        QVERIFY(reg.save(QStringLiteral("SN7"), first).saved);
        QVERIFY(heard.notices.isEmpty());
        const auto out = reg.save(QStringLiteral("SN7"), second);
        QVERIFY(out.saved);
        // The notice is both returned to the caller and sent to the presenter, and the two have to
        // agree.
        QCOMPARE(out.notice, notice);
        QCOMPARE(heard.notices, notice.isEmpty() ? QStringList() : QStringList{notice});
        QCOMPARE(reg.total(), 2);
        // The 1 is the unit "other". For a screened unit that passes and then fails, passed is 0,
        // so one pass and one failure are expected out of two units.
        QCOMPARE(reg.passed(), 1 + passed);
        QCOMPARE(reg.failed(), 1 - passed);
        // The rows are expected in the order of the serial numbers, not of the saves: capital S
        // sorts before the small o.
        QCOMPARE(registerRows(f.file, QStringLiteral("reg")),
                 (QStringList{QStringLiteral("SN7=%1").arg(stored), QStringLiteral("other=1")}));
    }

    void storedValueOtherThanZeroOrOne()
    {
        Fresh f("o", "r.db", "reg", Policy::FirstPassStands);
        ProductionRegister &reg = f.reg;
        QVERIFY(reg.setUp());
        // Written past the register, since save() takes a bool and could not produce a 7.
        QVERIFY(SqliteFile::exec(f.file, QStringLiteral("INSERT INTO reg VALUES ('X', 7)")));
        const auto out = reg.save(QStringLiteral("X"), true);
        QVERIFY(out.saved);
        // The repeat notices speak of an earlier pass or failure. A 7 is neither, so the pass is
        // stored as 1 without a notice.
        QVERIFY(out.notice.isEmpty());
        QCOMPARE(registerRows(f.file, QStringLiteral("reg")), QStringList{QStringLiteral("X=1")});
    }

    void serialNumbersWithSqlPunctuation_data()
    {
        QTest::addColumn<QString>("sn");
        QTest::newRow("quote") << "12'34";
        // Pasted into the statement as text, this would end the INSERT and drop the table. Passing
        // means that it was stored as plain data.
        QTest::newRow("statement end") << "1'); DROP TABLE reg; --";
        // Percent and underscore are wildcards in LIKE, so this also needs a lookup by equality.
        QTest::newRow("double quote and percent") << "A\"B%_C";
        QTest::newRow("case kept") << "abc";
    }
    void serialNumbersWithSqlPunctuation()
    {
        QFETCH(QString, sn);
        Fresh f("q", "r.db", "reg", Policy::FirstPassStands);
        ProductionRegister &reg = f.reg;
        QVERIFY(reg.setUp());
        QVERIFY(reg.save(QStringLiteral("ABC"), false).saved);
        QVERIFY(reg.save(sn, false).saved);
        QVERIFY(f.heard.notices.isEmpty()); // "abc" is not "ABC"
        // The second save has to find the row of the first one. The notice for a failure followed
        // by a pass shows that the lookup matched the same serial number.
        const auto again = reg.save(sn, true);
        QVERIFY(again.saved);
        QCOMPARE(again.notice, QStringLiteral("当前SN号已测试过，但未成功，本次测试成功"));
        // Two units: ABC and the number under test. The repeat updated its row and did not add a
        // third.
        QCOMPARE(reg.total(), 2);
        QCOMPARE(reg.passed(), 1);
        const QStringList rows = registerRows(f.file, QStringLiteral("reg"));
        QVERIFY2(rows.contains(sn + QStringLiteral("=1")), qPrintable(rows.join(QLatin1Char(';'))));
        QVERIFY(rows.contains(QStringLiteral("ABC=0")));
    }

    void hundredPassReminder()
    {
        Fresh f("s", "imu_select.db", "imu_select", Policy::LastResultStands);
        ProductionRegister &reg = f.reg;
        const Heard &heard = f.heard;
        QVERIFY(reg.setUp());
        // Zero is a multiple of 100 too, so a bare remainder test would remind here.
        QVERIFY(reg.save(QStringLiteral("bad"), false).saved); // 0 passes: never a reminder
        // Runs from 1 to 99, which leaves the count one pass short of the reminder.
        for (int i = 1; i < 100; ++i)
            QVERIFY(reg.save(QStringLiteral("M%1").arg(i), true).saved);
        QVERIFY(heard.boxes.isEmpty());
        QVERIFY(heard.sounds.isEmpty());

        QVERIFY(reg.save(QStringLiteral("M100"), true).saved);
        const QString box = QStringLiteral("提醒|又测好了完整的100个,当前数量:100，请检查!");
        QCOMPARE(heard.boxes, QStringList{box});
        QCOMPARE(heard.sounds, QStringList{QStringLiteral(":/images/class.wav")});

        // A repeat that leaves the count at 100 reminds again.
        QVERIFY(reg.save(QStringLiteral("M100"), true).saved);
        QCOMPARE(heard.boxes, (QStringList{box, box}));
        QCOMPARE(heard.sounds.size(), 2);
        // One falls back to 99: no reminder.
        QVERIFY(reg.save(QStringLiteral("M5"), false).saved);
        QCOMPARE(heard.boxes.size(), 2);
        QCOMPARE(reg.passed(), 99);
        // M1 to M100 and the unit "bad" make 101; M5 is still counted as a tested unit after its
        // failure.
        QCOMPARE(reg.total(), 101);
    }

    // The same hundred passes under FirstPassStands: the reminder belongs to the other policy.
    void factoryPagesGiveNoReminder()
    {
        Fresh f("f", "r.db", "reg", Policy::FirstPassStands);
        ProductionRegister &reg = f.reg;
        const Heard &heard = f.heard;
        QVERIFY(reg.setUp());
        for (int i = 0; i < 100; ++i)
            QVERIFY(reg.save(QString::number(i), true).saved);
        QCOMPARE(reg.passed(), 100);
        QVERIFY(heard.boxes.isEmpty());
        QVERIFY(heard.sounds.isEmpty());
    }

    // Three registers side by side, as the three pages hold them: each keeps
    // its own connection, so every page's saves land in its own file.
    void registersKeepTheirOwnConnections()
    {
        QTemporaryDir dir;
        Heard heard;
        ProductionRegister a(QStringLiteral("factory_835"), dir.filePath(QStringLiteral("imu1123.db")),
                             QStringLiteral("imu1123"), Policy::FirstPassStands, heard.presenter());
        ProductionRegister b(QStringLiteral("factory_k500"), dir.filePath(QStringLiteral("k500.db")),
                             QStringLiteral("k500"), Policy::FirstPassStands, heard.presenter());
        // Has the tag and the table name of register a and differs in the file alone, so a
        // connection name built from the tag would clash.
        ProductionRegister c(QStringLiteral("factory_835"), dir.filePath(QStringLiteral("other.db")),
                             QStringLiteral("imu1123"), Policy::FirstPassStands, heard.presenter());
        QVERIFY(a.setUp());
        QVERIFY(b.setUp());
        QVERIFY(c.setUp());
        QVERIFY(a.connectionName() != b.connectionName());
        QVERIFY(a.connectionName() != c.connectionName());
        // If a later setUp() took over the connection, this row would end up in another file.
        QVERIFY(a.save(QStringLiteral("1"), true).saved); // after b and c were set up
        QVERIFY(b.save(QStringLiteral("2"), false).saved);
        QVERIFY(c.save(QStringLiteral("3"), true).saved);
        QCOMPARE(registerRows(dir.filePath(QStringLiteral("imu1123.db")), QStringLiteral("imu1123")),
                 QStringList{QStringLiteral("1=1")});
        QCOMPARE(registerRows(dir.filePath(QStringLiteral("k500.db")), QStringLiteral("k500")),
                 QStringList{QStringLiteral("2=0")});
        QCOMPARE(registerRows(dir.filePath(QStringLiteral("other.db")), QStringLiteral("imu1123")),
                 QStringList{QStringLiteral("3=1")});
        QVERIFY(heard.boxes.isEmpty());
    }

    void failingOpenIsReportedNotSaved()
    {
        Fresh f("bad", "imu1123.db", "imu1123", Policy::FirstPassStands);
        ProductionRegister &reg = f.reg;
        const Heard &heard = f.heard;
        // A folder where the file should be: SQLite cannot open it.
        QVERIFY(QDir().mkpath(f.file));
        QVERIFY(!reg.setUp());
        QCOMPARE(heard.boxes.size(), 1);
        QVERIFY2(heard.boxes.at(0).startsWith(QStringLiteral("提示|无法建立数据库连接")), qPrintable(heard.boxes.at(0)));

        // save() may be called although setUp() failed. It meets the same error, returns it and
        // shows a box of its own.
        const auto out = reg.save(QStringLiteral("123"), true);
        QVERIFY(!out.saved);
        QVERIFY(!out.counted);
        QVERIFY(out.error.startsWith(QStringLiteral("无法建立数据库连接")));
        QCOMPARE(heard.boxes.size(), 2); // every failed save is told
        // A failed count returns false and leaves the totals at 0, so the return value is needed
        // to tell this from an empty register.
        QVERIFY(!reg.count());
        QCOMPARE(reg.total(), 0);
    }

    void failingWriteIsReportedAndRecovers()
    {
        Fresh f("w", "r.db", "reg", Policy::LastResultStands);
        ProductionRegister &reg = f.reg;
        const Heard &heard = f.heard;
        QVERIFY(reg.setUp());
        QVERIFY(reg.save(QStringLiteral("A"), true).saved);
        // Someone else takes the table away (or the disk is gone).
        QVERIFY(SqliteFile::exec(f.file, QStringLiteral("DROP TABLE reg")));
        const auto out = reg.save(QStringLiteral("B"), true);
        QVERIFY(!out.saved);
        QVERIFY(!out.error.isEmpty());
        QCOMPARE(heard.boxes.size(), 1);
        QVERIFY(heard.boxes.at(0).startsWith(QStringLiteral("提示|")));
        // After a failed save the totals stay as last counted: A is still shown, B is not added.
        QCOMPARE(reg.total(), 1);
        QCOMPARE(reg.passed(), 1);
        // The next save opens the file again and puts the table back.
        const auto next = reg.save(QStringLiteral("C"), false);
        QVERIFY(next.saved);
        QCOMPARE(heard.boxes.size(), 1);
        // The table was created anew, so A is gone from it and C is the one unit counted. The
        // total is read from the file and not added up in memory.
        QCOMPARE(reg.total(), 1);
        QCOMPARE(reg.passed(), 0);
        QCOMPARE(registerRows(f.file, QStringLiteral("reg")), QStringList{QStringLiteral("C=0")});
    }

    // Another connection holds a write lock: what needs no write goes
    // through, what does is refused after the short busy wait, told once.
    void lockedFile()
    {
        Fresh f("lock", "imu1123.db", "imu1123", Policy::FirstPassStands);
        // There is no setUp() before this save: it opens the file and creates the table by itself.
        QVERIFY(f.reg.save(QStringLiteral("A"), true).saved);
        // BEGIN IMMEDIATE takes SQLite's write lock at once but still lets other connections read.
        SqliteFile::HeldLock lock(f.file, QStringLiteral("BEGIN IMMEDIATE"));
        QVERIFY(lock.held());
        QElapsedTimer took;
        took.start();
        const auto again = f.reg.save(QStringLiteral("A"), true); // stored as passed: nothing to write
        QVERIFY(again.saved);
        QVERIFY(f.heard.boxes.isEmpty());
        QCOMPARE(f.heard.notices, QStringList{QStringLiteral("当前SN号已成功测试过，本次仍然成功，但不重复计数")});
        // The lookup has to succeed without entering the busy wait. The bound is generous to allow
        // for slow machines.
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        took.restart();
        // B has no row yet, so it must be inserted, and that needs the lock held by the other
        // connection.
        const auto fresh = f.reg.save(QStringLiteral("B"), true);
        const qint64 waited = took.elapsed();
        QVERIFY(!fresh.saved);
        QCOMPARE(f.heard.boxes.size(), 1);
        // The lower bound shows that the register really waited for the lock, with 50 ms allowed
        // for timer inaccuracy. The upper bound below keeps the page from hanging for long.
        QVERIFY(waited >= ProductionRegister::kBusyTimeoutMs - 50);
        QVERIFY2(waited < 2000, qPrintable(QString::number(waited)));
    }

    // The results of a run go in together or not at all.
    void runInOneTransaction()
    {
        Fresh f("run", "imu_select.db", "imu_select", Policy::LastResultStands);
        QVERIFY(f.reg.setUp());
        QVERIFY(f.reg.save(QStringLiteral("S1"), true).saved);
        // One of each kind: S1 is already stored and turns from pass to fail, S2 is new, and S'3
        // is new with a quote in its number.
        const QVector<ProductionRegister::Result> run{{QStringLiteral("S1"), false}, {QStringLiteral("S2"), true},
                                                      {QStringLiteral("S'3"), true}};
        {
            // The lock lasts until the end of this block, so the same run can be saved right after
            // it.
            SqliteFile::HeldLock lock(f.file, QStringLiteral("BEGIN IMMEDIATE"));
            QVERIFY(lock.held());
            const auto out = f.reg.saveAll(run);
            QVERIFY(!out.saved);
            // One box for the whole run, naming the number of results lost, instead of one box per
            // result.
            QCOMPARE(f.heard.boxes.size(), 1);
            QVERIFY2(f.heard.boxes.at(0).startsWith(QStringLiteral("提示|数据库被占用或无法写入，本次3个结果均未保存")),
                     qPrintable(f.heard.boxes.at(0)));
        }
        // S1 still has its old pass and neither new unit appears, so no part of the refused run
        // was kept.
        QCOMPARE(registerRows(f.file, QStringLiteral("imu_select")), QStringList{QStringLiteral("S1=1")});
        const auto out = f.reg.saveAll(run);
        QVERIFY(out.saved);
        QVERIFY(out.counted);
        QCOMPARE(registerRows(f.file, QStringLiteral("imu_select")),
                 (QStringList{QStringLiteral("S'3=1"), QStringLiteral("S1=0"), QStringLiteral("S2=1")}));
        QCOMPARE(f.reg.total(), 3);
        // S2 and S'3 passed; the pass of S1 was replaced by the failure from this run.
        QCOMPARE(f.reg.passed(), 2);
        QCOMPARE(f.heard.boxes.size(), 1);
        // A run without a present module has nothing to store, and nothing failed.
        QVERIFY(f.reg.saveAll({}).saved);
        QCOMPARE(f.heard.boxes.size(), 1);
    }

    void failingCreateIsReported()
    {
        Fresh f("c", "r.db", "reg", Policy::FirstPassStands);
        ProductionRegister &reg = f.reg;
        QFile junk(f.file);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // SQLite looks at the content of a file when the first statement runs, not when it is
        // opened, so the error shows up while the table is being created.
        junk.write(QByteArray(4096, 'x')); // not a database
        // Closing writes the buffered bytes out before the register looks at the file.
        junk.close();
        QVERIFY(!reg.setUp());
        QCOMPARE(f.heard.boxes.size(), 1);
        // A later save is refused as well: the unreadable file is not replaced by a new database.
        QVERIFY(!reg.save(QStringLiteral("1"), true).saved);
    }
};

QTEST_MAIN(TestProductionRegister)
#include "tst_productionregister.moc"
