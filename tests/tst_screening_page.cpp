// The screening page on its own, fed through the shared screening block as the
// link fills it and ticked by the test on the page's own clock: its commands,
// texts, colours and sounds over a run, the register's last-result policy and
// hundred-pass reminder through the page, the reference settings on the form,
// the tick that survives its own boxes and the timer of the current page.
#include "AppSettings.h"
#include "CommandIds.h"
#include "FactorySound.h"
#include "FormChild.h"
#include "IMU_Screening_Dlg.h"
#include "LinkState.h"
#include "SimBytes.h"
#include "SimModule.h"
#include "SqliteFile.h"
#include "WorkingFolder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <cstring>

namespace {

// Collects what the register would show or play, so a test can compare it and no box opens. The
// callbacks keep a pointer to this object, so it must stay in place and outlive the page that uses
// them. Notices get a fixed prefix and boxes their title, which keeps the two kinds apart in one
// list.
struct Heard {
    QStringList boxes;
    QStringList sounds;
    ProductionRegister::Presenter presenter()
    {
        ProductionRegister::Presenter p;
        p.notice = [this](const QString &t) { boxes << QStringLiteral("通知|") + t; };
        p.messageBox = [this](const QString &title, const QString &t) { boxes << title + QLatin1Char('|') + t; };
        p.sound = [this](const QString &r) { sounds << r; };
        return p;
    }
};

// Gives the register's rows as "sn=result" texts, the form in which the tests below write their
// expected lists.
QStringList rowsOf(const QString &file)
{
    return SqliteFile::registerRows(file, QStringLiteral("imu_select"));
}

// Fills the register with earlier results under the serials OLD0, OLD1 and so on. The serial is
// the primary key and this is a plain insert, so a second call with rows for the same file would
// fail on OLD0.
void addRows(const QString &file, int count, int result)
{
    QVERIFY(SqliteFile::with(file, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS imu_select (sn TEXT PRIMARY KEY, result INTEGER)"));
        for (int i = 0; i < count; ++i) {
            q.prepare(QStringLiteral("INSERT INTO imu_select (sn, result) VALUES (?, ?)"));
            q.addBindValue(QStringLiteral("OLD%1").arg(i));
            q.addBindValue(result);
            QVERIFY(q.exec());
        }
    }));
}

// One long command as the page emitted it.
struct Sent {
    int id;
    float cm1;
    uint32_t cm3, cm4;
    int32_t cm5, cm6;
};
// Argument 2 of the signal is left out, so the numbering jumps from cm1 at index 1 to cm3 at index
// 3.
QVector<Sent> sentOf(const QSignalSpy &spy)
{
    QVector<Sent> out;
    for (const QList<QVariant> &a : spy)
        out.append({a.at(0).toInt(), a.at(1).toFloat(), a.at(3).toUInt(), a.at(4).toUInt(), a.at(5).toInt(),
                    a.at(6).toInt()});
    return out;
}

// The page with a clock the test moves, its references set to what the
// default simulated modules show.
struct Rig {
    // Seconds on the page's clock. It is declared before the page because the clock callback reads
    // it, and members are destroyed in reverse order, so it is still there while the page goes
    // away.
    double now = 100.0;
    IMU_Screening_Dlg page;
    QVector<QByteArray> records;
    QVector<bool> restarts = QVector<bool>(16, true);
    // Set once the page has sent the second phase and not reset, so a rig plays one run; tests
    // that need another run build a new one.
    bool restarted = false;

    // Without a Heard the page gets the default presenter, whose messages do not reach the test's
    // lists.
    explicit Rig(Heard *heard = nullptr)
        : page(nullptr, heard ? heard->presenter() : ProductionRegister::defaultPresenter())
    {
        page.setClock([this] { return now; });
        // A period of 0 keeps the page's own timer stopped, so only the test's direct calls move
        // the timeline.
        page.setTickPeriodMs(0);
        child<QTextEdit>(&page, "textEdit_tetest_sw_version_compare_16")->setPlainText(QStringLiteral("20240101"));
        child<QTextEdit>(&page, "textEdit_tetest_hw_version_compare_16")->setPlainText(QStringLiteral("3"));
        child<QTextEdit>(&page, "textEdit_tetest_board_version_compare_16")->setPlainText(QStringLiteral("B001"));
        child<QTextEdit>(&page, "textEdit_tetest_stream_mode_compare_16")->setPlainText(QStringLiteral("1"));
        child<QTextEdit>(&page, "textEdit_tetest_sys_clk_compare_16")->setPlainText(QStringLiteral("168000000"));
        child<QTextEdit>(&page, "textEdit_tetest_bias2_limit_compare_16")->setPlainText(QStringLiteral("0.01"));
        for (int m = 0; m < 16; ++m)
            records << SimModule::defaultScreeningRecord(m);
    }
    // One message 47802 as the link delivers it: block filled, then the slot.
    void message()
    {
        // Before the restart the words grow with the clock, for example 600000 + 1010 at 101.01 s.
        // Afterwards a module that restarts reports 50, far below its maximum, while one held back
        // in restarts goes on growing and so fails the check at the end.
        QVector<uint32_t> words;
        for (int m = 0; m < 16; ++m)
            words << ((restarted && restarts[m]) ? 50u : 600000u + uint32_t(now * 10));
        const QByteArray payload = SimModule::screeningPayload(records, words);
        screeningBlock.update([&](ScreeningBlock &b) { std::memcpy(b.bytes, payload.constData() + 8, sizeof b.bytes); });
        page.display_835e_imu_screening();
    }
    // A second of the timeline: a message, then the tick.
    void second()
    {
        // The step is slightly over the 1.0 s a refresh needs, so the interval does not hold back
        // any message. The message comes before the tick, so in second k it meets a run that has
        // counted k - 1 ticks.
        now += 1.01;
        message();
        page._ackTimeout_imu_screening_16module();
        // The restart shows from the next message on, as the one of this second was delivered
        // before the tick that sent the commands.
        if (page.run().secondPhaseSent())
            restarted = true;
    }
    void wholeRun()
    {
        // Twenty-five seconds bring a fresh run exactly to its last tick, where verdicts are given
        // and saved.
        for (int k = 0; k < 25; ++k)
            second();
    }
};

} // namespace

class TestScreeningPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerLinkMetaTypes();
        // Register and log use relative paths, so the tests move into a folder of their own before
        // any page is built.
        QVERIFY(work.enter());
        // Sounds the page plays itself arrive here, while those of the register go through its
        // presenter into Heard. Tests can therefore check the two separately.
        setFactorySoundSink([this](const QString &r) { sounds << r; });
    }
    void init()
    {
        // Port flag, error count, register file and stored references outlive a page, so each test
        // starts by resetting them; otherwise one test's results would be counted in the next.
        portConnectedFlag[0] = 1;
        linkErrorCount = 0;
        sounds.clear();
        QFile::remove(QStringLiteral("imu_select.db"));
        appSettings()->remove(QStringLiteral("imu_screening"));
    }
    void cleanupTestCase() { portConnectedFlag[0] = 0; }

    void runWithOneBadModuleGivesEachItsVerdict()
    {
        Heard heard;
        Rig rig(&heard);
        // Index 6 is module 7 and, as column 0 is not a module, also table column 7.
        rig.records[6][38] = 3;    // module 7: imu_fCode 3
        rig.restarts[11] = false;  // module 12 does not restart
        QSignalSpy sent(&rig.page, &IMU_Screening_Dlg::Send_CMD_LONG_SIGNAL);
        QWidget *page = &rig.page;
        auto *table = child<QTableWidget>(page, "tableWidget_835_calib_16");
        QCOMPARE(table->rowCount(), 32);
        QCOMPARE(table->columnCount(), 17);
        // The checks below use the items without testing for null, so each cell must have one from
        // the start.
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 17; ++c)
                QVERIFY(table->item(r, c));

        for (int k = 1; k <= 13; ++k) {
            rig.second();
            QCOMPARE(rig.page.run().tickCount(), uint32_t(k));
        }
        QCOMPARE(labelText(page, "label_imu_screening_status_auto_16"), QStringLiteral("正在测试,有错误"));
        QVERIFY(child<QLabel>(page, "label_imu_screening_status_auto_16")->styleSheet().contains(QLatin1String("yellow")));
        QCOMPARE(table->item(10, 7)->text(), QStringLiteral("3"));
        QCOMPARE(table->item(10, 7)->background().color(), QColor(Qt::red));
        // An invalid background means that no colour was set at all, so the mark sits on module 7
        // alone.
        for (int c = 1; c <= 16; ++c)
            if (c != 7)
                QCOMPARE(table->item(10, c)->data(Qt::BackgroundRole), QVariant());
        QCOMPARE(table->item(4, 1)->text(), QStringLiteral("20261231100"));
        QCOMPARE(table->item(3, 16)->text(), QStringLiteral("B001"));

        // Every tick asks for the screening stream; tick 14 starts the second phase.
        QVector<Sent> s = sentOf(sent);
        // Thirteen ticks with two commands each make 26; the first two stand for the pair that
        // each tick sends.
        QCOMPARE(s.size(), 26);
        QCOMPARE(s[0].id, 24902);
        QCOMPARE(s[0].cm1, 5.0f);
        QCOMPARE(s[1].id, 3);
        QCOMPARE(s[1].cm1, 91.0f);
        QCOMPARE(s[1].cm3, CommandIds::StreamGuardWord1);
        QCOMPARE(s[1].cm4, CommandIds::StreamGuardWord2);
        QCOMPARE(s[1].cm5, 100);
        QCOMPARE(s[1].cm6, 200);
        // With the spy emptied, the next tick's commands can be counted alone: the usual two and
        // then three times 24903, which makes 5.
        sent.clear();
        rig.second(); // tick 14
        s = sentOf(sent);
        QCOMPARE(s.size(), 5);
        QCOMPARE(s[2].id, 24903);
        QCOMPARE(s[3].id, 24903);
        QCOMPARE(s[4].id, 24903);
        QCOMPARE(sounds, QStringList{QStringLiteral(":/images/start.wav")});
        for (int k = 15; k <= 24; ++k)
            rig.second();
        // Tick 24 must not end the run yet; the verdict belongs to tick 25.
        QVERIFY(!rig.page.run().ended());
        rig.second(); // tick 25
        QVERIFY(rig.page.run().ended());
        QCOMPARE(sounds.last(), QStringLiteral(":/images/alarm.wav"));
        QCOMPARE(labelText(page, "label_imu_screening_status_auto_16"), QStringLiteral("测试完成,有错误"));
        QVERIFY(child<QLabel>(page, "label_imu_screening_status_auto_16")->styleSheet().contains(QLatin1String("red")));
        // Row 0 shows only the restart check. Module 12 is red because its word kept growing, and
        // module 7 is green here although it fails on another row; the register below holds both
        // as failed.
        for (int c = 1; c <= 16; ++c)
            QCOMPARE(table->item(0, c)->background().color(), c == 12 ? QColor(Qt::red) : QColor(Qt::green));

        // The simulated serials end in 100 plus the module index, so the two failures appear as
        // 20261231106=0 and 20261231111=0.
        QStringList expected;
        for (int m = 0; m < 16; ++m)
            expected << QStringLiteral("20261231%1=%2").arg(100 + m).arg(m == 6 || m == 11 ? 0 : 1);
        QCOMPARE(rowsOf(QStringLiteral("imu_select.db")), expected);
        QCOMPARE(labelText(page, "imu_screening_test_total_num"), QStringLiteral("16"));
        QCOMPARE(labelText(page, "imu_screening_test_succssful_num"), QStringLiteral("14"));
        QCOMPARE(labelText(page, "imu_screening_test_failed_num"), QStringLiteral("2"));
        QVERIFY(heard.boxes.isEmpty());

        // After the verdict the table stays; three silent seconds start over.
        rig.now += 1.5;
        rig.page._ackTimeout_imu_screening_16module();
        QCOMPARE(labelText(page, "label_imu_screening_status_auto_16"), QStringLiteral("测试完成,有错误"));
        rig.now += 1.6;
        rig.page._ackTimeout_imu_screening_16module();
        QCOMPARE(labelText(page, "label_imu_screening_status_auto_16"), QStringLiteral("等待下一测试"));
        QCOMPARE(rig.page.run().tickCount(), 0u);
        QCOMPARE(table->item(10, 7)->text(), QString());
        QCOMPARE(table->item(10, 7)->data(Qt::BackgroundRole), QVariant());
    }

    void lastResultStandsThroughThePage()
    {
        Heard heard;
        {
            // The inner scope destroys the first page, so whatever the second one knows about
            // these modules must come from the register file.
            Rig rig(&heard);
            rig.wholeRun();
            QCOMPARE(labelText(&rig.page, "label_imu_screening_status_auto_16"), QStringLiteral("测试完成，正常"));
            QCOMPARE(sounds.last(), QStringLiteral(":/images/pass.wav"));
            QCOMPARE(rig.page.productionRegister().passed(), 16);
        }
        // The same modules again, module 3 now out of range: it turns failed,
        // the other fifteen stay passed.
        Rig rig(&heard);
        // Byte 42 is acc_norm, and 1.25 is above the upper limit of 1.1, so module 3 fails by its
        // own check.
        putF(rig.records[2], 42, 1.25f);
        QCOMPARE(labelText(&rig.page, "imu_screening_test_total_num"), QStringLiteral("0")); // counts come with a save
        rig.wholeRun();
        // The serials are the same as before, so there must still be sixteen rows, with module 3
        // changed from 1 to 0 and no second entry for it.
        QStringList expected;
        for (int m = 0; m < 16; ++m)
            expected << QStringLiteral("20261231%1=%2").arg(100 + m).arg(m == 2 ? 0 : 1);
        QCOMPARE(rowsOf(QStringLiteral("imu_select.db")), expected);
        QCOMPARE(labelText(&rig.page, "imu_screening_test_total_num"), QStringLiteral("16"));
        QCOMPARE(labelText(&rig.page, "imu_screening_test_succssful_num"), QStringLiteral("15"));
        QCOMPARE(labelText(&rig.page, "imu_screening_test_failed_num"), QStringLiteral("1"));
        QVERIFY(heard.boxes.isEmpty());
    }

    // A uniformity row (gyro_num here) against the value most present modules
    // share: the odd ones are marked and stored failed, a tie for the most
    // marks every present module, and a lone module has nothing to differ from.
    void uniformityAgainstTheMostShared_data()
    {
        QTest::addColumn<QVector<int>>("values"); // gyro_num per module, -1: absent
        QTest::addColumn<QVector<int>>("marked"); // modules (0-based) marked in row 5
        // The list is reused: the second row keeps the 16 in module 16 and adds a 5 in module 15,
        // so two different odd values stand against fourteen equal ones.
        QVector<int> v(16, 0);
        v[15] = 16;
        QTest::newRow("15+1") << v << QVector<int>{15};
        v[14] = 5;
        QTest::newRow("14+1+1") << v << QVector<int>{14, 15};
        // Eight zeros against eight sixteens leave no single most shared value, so all sixteen
        // modules are expected to be marked.
        QVector<int> half(16, 0);
        QVector<int> all;
        for (int m = 0; m < 16; ++m) {
            if (m >= 8)
                half[m] = 16;
            all << m;
        }
        QTest::newRow("8/8") << half << all;
        // With two modules present the values 0 and 16 are shared by one module each, which is a
        // tie again, so both are marked. When both hold 0, neither is.
        QVector<int> two(16, -1);
        two[3] = 0;
        two[9] = 16;
        QTest::newRow("two present, differing") << two << QVector<int>{3, 9};
        two[9] = 0;
        QTest::newRow("two present, alike") << two << QVector<int>{};
        QVector<int> one(16, -1);
        one[5] = 16;
        QTest::newRow("one present") << one << QVector<int>{};
    }
    void uniformityAgainstTheMostShared()
    {
        QFETCH(QVector<int>, values);
        QFETCH(QVector<int>, marked);
        Heard heard;
        Rig rig(&heard);
        QStringList expected;
        for (int m = 0; m < 16; ++m) {
            if (values[m] < 0) {
                // An empty slot gets neither a mark nor a register row, so the loop moves on
                // without adding it to the expected list.
                rig.records[m] = QByteArray(124, 0); // an empty slot
                continue;
            }
            rig.records[m][28] = char(values[m]);
            expected << QStringLiteral("20261231%1=%2").arg(100 + m).arg(marked.contains(m) ? 0 : 1);
        }
        // The marks are read after tick 13, the last one before the second phase, while the table
        // still takes refreshes.
        for (int k = 0; k < 13; ++k)
            rig.second();
        auto *table = child<QTableWidget>(&rig.page, "tableWidget_835_calib_16");
        for (int m = 0; m < 16; ++m) {
            const QVariant background = table->item(5, m + 1)->data(Qt::BackgroundRole);
            if (marked.contains(m))
                QVERIFY2(background == QVariant(QBrush(Qt::red)), qPrintable(QString::number(m)));
            else
                QVERIFY2(!background.isValid(), qPrintable(QString::number(m)));
        }
        // Counted once per marked module and refresh, nowhere else.
        QCOMPARE(rig.page.run().errorCount() > 0, !marked.isEmpty());
        // The count goes on from 13, so twelve more seconds complete the 25 of a run.
        for (int k = 13; k < 25; ++k)
            rig.second();
        QVERIFY(rig.page.run().ended());
        QCOMPARE(rowsOf(QStringLiteral("imu_select.db")), expected);
        QCOMPARE(labelText(&rig.page, "label_imu_screening_status_auto_16"),
                 marked.isEmpty() ? QStringLiteral("测试完成，正常") : QStringLiteral("测试完成,有错误"));
        QVERIFY(heard.boxes.isEmpty());
    }

    void hundredPassReminder()
    {
        // With 99 passes stored, the first module saved by the run is the hundredth pass and the
        // sixteenth is the 115th.
        addRows(QStringLiteral("imu_select.db"), 99, 1);
        addRows(QStringLiteral("imu_select.db"), 0, 0);
        Heard heard;
        Rig rig(&heard);
        rig.wholeRun();
        // Passes 100 to 115: the reminder once, at 100, with its sound.
        QCOMPARE(heard.boxes, QStringList{QStringLiteral("提醒|又测好了完整的100个,当前数量:100，请检查!")});
        QCOMPARE(heard.sounds, QStringList{QStringLiteral(":/images/class.wav")});
        QCOMPARE(labelText(&rig.page, "imu_screening_test_succssful_num"), QStringLiteral("115"));
    }

    void registerThatCannotBeWrittenIsReported()
    {
        // SQLite cannot open a folder as a database file, so each access to the register fails.
        // The folder has to be removed at the end because the file removal before each test does
        // not delete folders.
        QVERIFY(QDir().mkdir(QStringLiteral("imu_select.db"))); // a folder where the file should be
        Heard heard;
        {
            Rig rig(&heard);
            // Built: nothing asked of the operator; the start's one notice names the file.
            QVERIFY(heard.boxes.isEmpty());
            // This notice is a real message box and not one of the presenter's. It appears once
            // the event loop runs, so the search is repeated until a visible box names the file.
            QMessageBox *notice = nullptr;
            QTRY_VERIFY([&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *box = qobject_cast<QMessageBox *>(w))
                        if (box->isVisible() && box->text().contains(QStringLiteral("imu_select.db")))
                            notice = box;
                return notice != nullptr;
            }());
            notice->close();
            QTest::qWait(20); // its deletion
            rig.wholeRun();
            // The verdict is shown, the failed save is told once, nothing counts as saved.
            QCOMPARE(labelText(&rig.page, "label_imu_screening_status_auto_16"),
                     QStringLiteral("测试完成，正常（结果未保存！）"));
            // The failed save of sixteen results is told in one box, not in one per module.
            QCOMPARE(heard.boxes.size(), 1);
            QCOMPARE(labelText(&rig.page, "imu_screening_test_total_num"), QStringLiteral("0"));
            QCOMPARE(rig.page.productionRegister().passed(), 0);
        }
        QVERIFY(QDir().rmdir(QStringLiteral("imu_select.db")));
    }

    // Another program holds the register: the run's end waits for it only
    // briefly, says once that nothing was stored and stores nothing; the next
    // run, with the lock gone, stores its verdicts.
    void lockedRegister_data()
    {
        QTest::addColumn<QString>("begin");
        QTest::newRow("write lock") << QStringLiteral("BEGIN IMMEDIATE");
        QTest::newRow("exclusive lock") << QStringLiteral("BEGIN EXCLUSIVE");
    }
    void lockedRegister()
    {
        QFETCH(QString, begin);
        addRows(QStringLiteral("imu_select.db"), 3, 1);
        Heard heard;
        {
            Rig rig(&heard);
            // The lock is taken after the page is built, so it meets only the save at the end of
            // the run. Being declared after the rig, it is released first when the scope closes.
            SqliteFile::HeldLock lock(QStringLiteral("imu_select.db"), begin);
            QVERIFY(lock.held());
            // The first 24 seconds run outside the measurement, so the time taken is that of tick
            // 25 with its save.
            for (int k = 0; k < 24; ++k)
                rig.second();
            QElapsedTimer end;
            end.start();
            rig.second(); // tick 25: verdicts, sound, register
            const qint64 took = end.elapsed();
            QVERIFY(rig.page.run().ended());
            // The page waits for the lock on its own thread, so a long wait would freeze it; the
            // bound is two seconds for the whole last tick.
            QVERIFY2(took < 2000, qPrintable(QString::number(took)));
            QCOMPARE(labelText(&rig.page, "label_imu_screening_status_auto_16"),
                     QStringLiteral("测试完成，正常（结果未保存！）"));
            QCOMPARE(heard.boxes.size(), 1);
            QVERIFY2(heard.boxes.first().startsWith(QStringLiteral("提示|数据库被占用或无法写入，本次16个结果均未保存")),
                     qPrintable(heard.boxes.first()));
            QCOMPARE(labelText(&rig.page, "imu_screening_test_total_num"), QStringLiteral("0"));
        }
        // Only the three earlier rows are there, so nothing of the sixteen results was stored in
        // part.
        QCOMPARE(rowsOf(QStringLiteral("imu_select.db")).size(), 3);
        heard.boxes.clear();
        Rig rig(&heard);
        rig.wholeRun();
        QCOMPARE(labelText(&rig.page, "label_imu_screening_status_auto_16"), QStringLiteral("测试完成，正常"));
        // The three earlier rows and the sixteen new serials make 19, and all of them are passes.
        QCOMPARE(rowsOf(QStringLiteral("imu_select.db")).size(), 19);
        QCOMPARE(labelText(&rig.page, "imu_screening_test_succssful_num"), QStringLiteral("19"));
        QVERIFY(heard.boxes.isEmpty());
    }

    void logThatCannotBeMadeIsToldAndTheRunGoesOn()
    {
        // Earlier runs may have left a log folder here, and a file cannot take that name until the
        // folder is gone.
        QDir(QStringLiteral("log")).removeRecursively();
        QFile blocker(QStringLiteral("log"));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the log folder belongs
        blocker.close();
        Rig rig;
        // The run returns although the page has something to tell, so the box must not block; it
        // is looked for among the open windows afterwards.
        rig.wholeRun();
        QMessageBox *told = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w))
                if (box->isVisible() && box->text().startsWith(QStringLiteral("无法创建筛选日志文件")))
                    told = box;
        QVERIFY(told);
        told->close();
        // The log and the register are independent: all sixteen results are stored although no log
        // file could be made.
        QCOMPARE(rowsOf(QStringLiteral("imu_select.db")).size(), 16);
        QCOMPARE(labelText(&rig.page, "label_imu_screening_status_auto_16"), QStringLiteral("测试完成，正常"));
        // The blocking file has to go again, or the runs of later tests could not create their log
        // folder.
        QVERIFY(QFile::remove(QStringLiteral("log")));
    }

    void absentModulesGetNoEntry()
    {
        Rig rig;
        for (int m = 8; m < 16; ++m) {
            rig.records[m] = QByteArray(124, 0);
            // Bytes outside the SN words do not make a module present; the three words at 16, 20
            // and 24 are still 0.
            put32(rig.records[m], 0, 1);
        }
        rig.wholeRun();
        QCOMPARE(rowsOf(QStringLiteral("imu_select.db")).size(), 8);
        // The empty half does not count against the run, which ends as normal with eight rows.
        QCOMPARE(labelText(&rig.page, "label_imu_screening_status_auto_16"), QStringLiteral("测试完成，正常"));
    }

    void unsetReferencesOnTheForm()
    {
        // The settings are stored before the page is built because it fills its fields from them
        // at construction. The stream mode has no stored value, so its field stays empty and shows
        // the placeholder.
        appSettings()->setValue(QLatin1String(IMU_Screening_Dlg::kSysClkKey), QStringLiteral("168000000"));
        appSettings()->setValue(QLatin1String(IMU_Screening_Dlg::kBias2LimitKey), QStringLiteral("0.004"));
        IMU_Screening_Dlg page;
        auto *mode = child<QTextEdit>(&page, "textEdit_tetest_stream_mode_compare_16");
        QCOMPARE(mode->toPlainText(), QString());
        QCOMPARE(mode->placeholderText(), QStringLiteral("未设置"));
        QCOMPARE(child<QTextEdit>(&page, "textEdit_tetest_sys_clk_compare_16")->toPlainText(), QStringLiteral("168000000"));
        QCOMPARE(child<QTextEdit>(&page, "textEdit_tetest_bias2_limit_compare_16")->toPlainText(), QStringLiteral("0.004"));
        ScreeningReferences refs = page.references();
        QVERIFY(!refs.streamMode);
        QCOMPARE(*refs.sysClk, 168000000u);
        QCOMPARE(*refs.bias2Limit, 0.004f);
        // Changing the text stores it at once and the next call of references reads it; no
        // separate save step is needed.
        mode->setPlainText(QStringLiteral("2"));
        QCOMPARE(appSettings()->value(QLatin1String(IMU_Screening_Dlg::kStreamModeKey)).toString(), QStringLiteral("2"));
        QCOMPARE(*page.references().streamMode, 2u);
        // Text that is not a whole number leaves the reference unset and gives the field a style
        // as a warning. An empty field is also unset, but that is allowed, so clearing it removes
        // the style.
        mode->setPlainText(QStringLiteral("two"));
        QVERIFY(!page.references().streamMode);
        QVERIFY(!mode->styleSheet().isEmpty());
        mode->clear();
        QVERIFY(mode->styleSheet().isEmpty());
    }

    void linkDownAndSilence()
    {
        Rig rig;
        for (int k = 0; k < 5; ++k)
            rig.second();
        QCOMPARE(rig.page.run().tickCount(), 5u);
        // With the port closed a tick clears the run and sends nothing. The spy is created only
        // now, so the commands of the first five ticks are not in its count.
        portConnectedFlag[0] = 0;
        QSignalSpy sent(&rig.page, &IMU_Screening_Dlg::Send_CMD_LONG_SIGNAL);
        rig.second();
        QCOMPARE(labelText(&rig.page, "label_imu_screening_status_auto_16"), QStringLiteral("请打开串口"));
        QCOMPARE(rig.page.run().tickCount(), 0u);
        QCOMPARE(sent.size(), 0);
        portConnectedFlag[0] = 1;
        rig.second();
        // Counting starts again from 1 after the port is back; the five ticks from before are not
        // resumed.
        QCOMPARE(rig.page.run().tickCount(), 1u);
        // 2.999 s without a message still counts; 3.000 s clears.
        rig.now += 2.999;
        rig.page._ackTimeout_imu_screening_16module();
        QCOMPARE(rig.page.run().tickCount(), 2u);
        rig.now += 0.001;
        rig.page._ackTimeout_imu_screening_16module();
        // The tick that finds three silent seconds clears the run and does not count itself, so
        // the result is 0 and not 3.
        QCOMPARE(rig.page.run().tickCount(), 0u);
        QCOMPARE(labelText(&rig.page, "label_imu_screening_status_auto_16"), QStringLiteral("等待下一测试"));
    }

    void lostPortBoxDoesNotRunTheTimeline()
    {
        Rig rig;
        for (int k = 0; k < 3; ++k)
            rig.second();
        // An error count of 6 makes the next tick report the lost port in a modal box, and the
        // tick waits inside until that box is closed.
        linkErrorCount = 6;
        QString boxText;
        // 99 is no tick count of this test, so the comparison also fails if the callback never
        // reached the box.
        uint32_t ticksInside = 99;
        // While the box is up, the page's timer would tick: such a tick must do nothing.
        QTimer closer;
        // The box runs its own event loop, in which this timer still fires. It looks for the box
        // every 20 ms and stops once it has found it, so the steps below happen once.
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            closer.stop();
            boxText = box->windowTitle() + QLatin1Char('|') + box->text();
            rig.now += 5.0; // long enough that a tick would clear the page
            rig.page._ackTimeout_imu_screening_16module();
            ticksInside = rig.page.run().tickCount();
            // The clock is set back before the box closes, so the outer tick does not go on with a
            // time five seconds ahead.
            rig.now -= 5.0;
            box->accept();
        });
        closer.start();
        rig.second();
        QCOMPARE(boxText, QStringLiteral("提示|串口硬件已断开，请重新连接！"));
        // The inner tick neither cleared the run nor counted, so three ticks remain. The outer one
        // then finishes its work and makes it four.
        QCOMPARE(ticksInside, 3u);
        QCOMPARE(linkErrorCount.load(), 0u);
        QCOMPARE(rig.page.run().tickCount(), 4u);
    }

    void ticksOnlyWhileCurrent()
    {
        QStackedWidget stack;
        auto *other = new QWidget;
        auto *page = new IMU_Screening_Dlg;
        // The stack becomes the parent of both widgets and deletes them. The first one added is
        // current, so the page begins hidden and must not tick.
        stack.addWidget(other);
        stack.addWidget(page);
        stack.show();
        QVERIFY(!page->isTicking());
        stack.setCurrentWidget(page);
        QVERIFY(page->isTicking());
        QCOMPARE(page->findChild<QTimer *>()->interval(), 1000); // the timeline counts seconds
        stack.setCurrentWidget(other);
        QVERIFY(!page->isTicking());
        stack.setCurrentWidget(page);
        QVERIFY(page->isTicking());
        // A period of 0 stops the timer even on the page being shown, which is what the rig relies
        // on.
        page->setTickPeriodMs(0);
        QVERIFY(!page->isTicking());
    }

private:
    // Holds the working folder for as long as the test object lives, so the relative paths stay
    // valid through all tests.
    WorkingFolder work;
    QStringList sounds;
};

// The page is made of widgets, so this main creates a full QApplication. The moc include after it
// is needed because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestScreeningPage)
#include "tst_screening_page.moc"
