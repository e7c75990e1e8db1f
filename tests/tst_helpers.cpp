// Shared helpers: text forms of identification words, clocks, the event-processing
// wait, the settings file and the self-closing notice.
#include "AppSettings.h"
#include "Helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopedPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>

// Qt Test runs these slots in the order of their declaration, and a slot with the suffix _data
// supplies the rows for the one it is named after.
class TestHelpers : public QObject
{
    Q_OBJECT
private slots:
    void versionWordText_data();
    void versionWordText();
    void codeToText_data();
    void codeToText();
    void byteSwap();
    void clocksAgree();
    void delayMsDuration_data();
    void delayMsDuration();
    void delayMsRunsPendingWork();
    void delayMsNests();
    void delayMsInWorkerThread();
    void delayMsInQuittingThread();
    void openSettingsIn_data();
    void openSettingsIn();
    void settingsKeepUtf8();
    void autoCloseNotice();
};

void TestHelpers::versionWordText_data()
{
    QTest::addColumn<quint32>("word");
    QTest::addColumn<QString>("text");

    QTest::newRow("small number") << quint32(7) << "7";
    QTest::newRow("largest number") << quint32(29) << "29";
    // The limit lies between 29 and 30: below it the word is shown as a decimal number, from it on
    // as its bytes.
    QTest::newRow("30 is bytes") << quint32(30) << ""; // 1E 00 00 00: no printable byte
    // The lowest byte comes first: 0x544F4F42 is read as 42 4F 4F 54, which is "BOOT". In the next
    // row the zero byte on top adds no character.
    QTest::newRow("BOOT") << quint32(0x544F4F42) << "BOOT";
    QTest::newRow("trailing zero byte") << quint32(0x00434241) << "ABC";
    // Words read from a big-endian field must be swapped first.
    QTest::newRow("swapped BOOT") << byteSwap32(0x424F4F54) << "BOOT";
}

void TestHelpers::versionWordText()
{
    QFETCH(quint32, word);
    QFETCH(QString, text);
    // The leading colons are needed here and in the tests below, because the test method has the
    // same name as the helper and would hide it.
    QCOMPARE(::versionWordText(word), text);
}

void TestHelpers::codeToText_data()
{
    QTest::addColumn<quint8>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("digit") << quint8(0x30) << "0";
    QTest::newRow("lower z") << quint8(0x7A) << "z";
    QTest::newRow("upper A") << quint8('A') << "A";
    QTest::newRow("space") << quint8(0x20) << "";
    // The backquote is 0x60, one below "a", so this row guards the lower edge of the small
    // letters. The blank above is printable and still gives no text.
    QTest::newRow("before a") << quint8('`') << "";
    QTest::newRow("high byte") << quint8(0x80) << "";
    QTest::newRow("zero") << quint8(0) << "";
}

void TestHelpers::codeToText()
{
    QFETCH(quint8, code);
    QFETCH(QString, text);
    QCOMPARE(::codeToText(code), text);
}

void TestHelpers::byteSwap()
{
    QCOMPARE(byteSwap32(0x11223344), 0x44332211u);
}

void TestHelpers::clocksAgree()
{
    const uint64_t before = currentMSecs();
    const double secs = currentSecs();
    const uint64_t after = currentMSecs();
    QVERIFY(after >= before);
    // The reading in seconds must lie between the two in milliseconds. The 2 ms on either side
    // allow for rounding, as a clock cut to whole milliseconds can lag by almost one.
    QVERIFY2(secs >= before / 1000.0 - 0.002 && secs <= after / 1000.0 + 0.002,
             qPrintable(QStringLiteral("%1 s outside %2..%3 ms").arg(secs, 0, 'f', 3).arg(before).arg(after)));
}

void TestHelpers::delayMsDuration_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("atLeast");
    QTest::addColumn<int>("below"); // only to catch a hang

    QTest::newRow("zero") << 0 << 0 << 100;
    // A negative time must return at once like zero, not wrap round to a very long wait.
    QTest::newRow("negative") << -5 << 0 << 100;
    QTest::newRow("50 ms") << 50 << 50 << 500;
}

void TestHelpers::delayMsDuration()
{
    QFETCH(int, ms);
    QFETCH(int, atLeast);
    QFETCH(int, below);
    QElapsedTimer clock;
    clock.start();
    delayMs(ms);
    const qint64 took = clock.elapsed();
    QVERIFY2(took >= atLeast && took < below, qPrintable(QStringLiteral("took %1 ms").arg(took)));
}

void TestHelpers::delayMsRunsPendingWork()
{
    QObject receiver;
    bool queuedRan = false;
    bool timerRan = false;
    // Neither of the two calls can run before this thread processes events, and nothing but the
    // wait does so here. The timer is due after 10 ms, well inside the 50.
    QMetaObject::invokeMethod(&receiver, [&] { queuedRan = true; }, Qt::QueuedConnection);
    QTimer::singleShot(10, &receiver, [&] { timerRan = true; });
    delayMs(50);
    QVERIFY(queuedRan);
    QVERIFY(timerRan);
}

void TestHelpers::delayMsNests()
{
    QElapsedTimer clock;
    clock.start();
    qint64 innerEnd = -1;
    // The timer fires inside the outer wait at about 5 ms and starts a wait of its own, which ends
    // at about 35 ms. The outer one is due at 10 ms but can only return after that, hence the
    // lower limit of 35.
    QTimer::singleShot(5, [&] {
        delayMs(30);
        innerEnd = clock.elapsed();
    });
    delayMs(10);
    const qint64 outerEnd = clock.elapsed();
    // The outer wait sits below the inner one on the stack, so it cannot return first.
    QVERIFY(innerEnd >= 0);
    QVERIFY2(outerEnd >= innerEnd, qPrintable(QStringLiteral("outer %1, inner %2").arg(outerEnd).arg(innerEnd)));
    QVERIFY2(outerEnd >= 35, qPrintable(QStringLiteral("took %1 ms").arg(outerEnd)));
    QVERIFY(outerEnd < 2000);
}

void TestHelpers::delayMsInWorkerThread()
{
    QThread thread;
    thread.start();
    QObject worker;
    worker.moveToThread(&thread);
    QThread *const home = QThread::currentThread();

    // These flags are written in the worker's thread and read in this one, so they are atomic.
    std::atomic<bool> queuedRan{false};
    std::atomic<bool> ranDuringWait{false};
    std::atomic<bool> rightThread{false};
    std::atomic<bool> done{false};
    QMetaObject::invokeMethod(
        &worker,
        [&] {
            rightThread = QThread::currentThread() == &thread;
            QMetaObject::invokeMethod(&worker, [&] { queuedRan = true; }, Qt::QueuedConnection);
            delayMs(30);
            // The flag is copied right after the wait. Read later, it could have been set by the
            // thread's normal event loop, which would prove nothing about the wait.
            ranDuringWait = queuedRan.load();
            // Only the owning thread may hand the object back.
            worker.moveToThread(home);
            // This comes last: the test goes on as soon as it is set, and by then the object must
            // belong to the test's thread, where it is destroyed.
            done = true;
        },
        Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
    QVERIFY(rightThread);
    QVERIFY(ranDuringWait);

    // A QThread must not be destroyed while it still runs, so it is stopped and waited for before
    // it goes out of scope.
    thread.quit();
    QVERIFY(thread.wait(5000));
}

void TestHelpers::openSettingsIn_data()
{
    QTest::addColumn<bool>("configFolder");
    QTest::addColumn<QByteArray>("existing"); // file content; null: no file
    QTest::addColumn<QString>("testAddr");     // patterns
    QTest::addColumn<QString>("officialAddr");

    // The host is left open; port and path are fixed. The two addresses differ in the port, so a
    // mix-up would show.
    const QString seededTest = QStringLiteral("^http://[^/]+:1080/api/VKAPI/FullTemperature$");
    const QString seededOfficial = QStringLiteral("^http://[^/]+:90/api/VKAPI/FullTemperature$");
    QTest::newRow("first start") << false << QByteArray() << seededTest << seededOfficial;
    QTest::newRow("empty Config folder") << true << QByteArray() << seededTest << seededOfficial;
    // The keys are filled in one by one: the address already there stays, and only the missing one
    // is added.
    QTest::newRow("test address kept") << true << QByteArray("[httpAddr]\ntestAddr=x\n") << "^x$" << seededOfficial;
    QTest::newRow("both kept") << true << QByteArray("[httpAddr]\ntestAddr=x\nofficialAddr=y\n") << "^x$" << "^y$";
}

void TestHelpers::openSettingsIn()
{
    QFETCH(bool, configFolder);
    QFETCH(QByteArray, existing);
    QFETCH(QString, testAddr);
    QFETCH(QString, officialAddr);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString path = tmp.path() + QStringLiteral("/Config/TarvolinConfig.ini");
    if (configFolder)
        QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("Config")));
    // Null and empty differ here: a null array means that no file is created, while an empty one
    // would create a file without content.
    if (!existing.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(existing), qint64(existing.size()));
    }

    QScopedPointer<QSettings> settings(::openSettingsIn(tmp.path()));
    QVERIFY(settings);
    QCOMPARE(QFileInfo(settings->fileName()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    // QSettings objects for one file share their values within a process, even unsaved ones. This
    // one is destroyed first, which also writes out what is pending, so that the second object
    // does not merely see its memory.
    settings.reset();

    // The seeded values must be on disk, not only in the object.
    QVERIFY(QFile::exists(path));
    QSettings reread(path, QSettings::IniFormat);
    const QString test = reread.value(QStringLiteral("httpAddr/testAddr")).toString();
    const QString official = reread.value(QStringLiteral("httpAddr/officialAddr")).toString();
    QVERIFY2(QRegularExpression(testAddr).match(test).hasMatch(), qPrintable(test));
    QVERIFY2(QRegularExpression(officialAddr).match(official).hasMatch(), qPrintable(official));
}

void TestHelpers::settingsKeepUtf8()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString title = QStringLiteral("泰沃标定上位机");
    {
        QScopedPointer<QSettings> settings(::openSettingsIn(tmp.path()));
        settings->setValue(QStringLiteral("ui/title"), title);
        settings->sync();
        QCOMPARE(settings->status(), QSettings::NoError);
    }
    const QString path = tmp.path() + QStringLiteral("/Config/TarvolinConfig.ini");
    QSettings reread(path, QSettings::IniFormat);
    // Without a codec, Qt 5 reads INI files as Latin-1 and would garble the title. It must be set
    // before the first value is read.
    reread.setIniCodec("UTF-8");
    QCOMPARE(reread.value(QStringLiteral("ui/title")).toString(), title);

    // Plain UTF-8 in the file, so that the file stays editable by hand.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Escaped characters would also have passed the check above, as they read back the same; only
    // the raw bytes show the difference.
    QVERIFY(f.readAll().contains(title.toUtf8()));
}

void TestHelpers::autoCloseNotice()
{
    QElapsedTimer clock;
    clock.start();
    showAutoCloseNotice(QStringLiteral("测试"));
    const qint64 took = clock.elapsed();
    // The lower limit shows that the call blocks until the notice has closed itself, after about
    // two seconds.
    QVERIFY2(took >= 1900 && took < 10000, qPrintable(QStringLiteral("took %1 ms").arg(took)));
}

// A thread that is quitting runs no event loop any more: the wait says so at
// once instead of returning as if the time had passed.
void TestHelpers::delayMsInQuittingThread()
{
    QThread thread;
    std::atomic<int> normal{-1}, quitting{-1};
    std::atomic<qint64> quittingMs{-1};
    // Without a context object the slot runs directly in the new thread. The values start at -1,
    // so a slot that never ran matches neither expected result.
    QObject::connect(&thread, &QThread::started, [&] {
        normal = delayMs(20) ? 1 : 0;
        QThread::currentThread()->quit();
        QElapsedTimer t;
        t.start();
        // The thread has been told to quit, so this wait must return false well before its 2000
        // ms; the limit below is 1000.
        quitting = delayMs(2000) ? 1 : 0;
        quittingMs = t.elapsed();
    });
    thread.start();
    QVERIFY(thread.wait(10000));
    QCOMPARE(normal.load(), 1);
    QCOMPARE(quitting.load(), 0);
    QVERIFY2(quittingMs.load() < 1000, qPrintable(QString::number(quittingMs.load())));
}

// The notice needs a GUI application, so this test cannot use the variant without one.
QTEST_MAIN(TestHelpers)
#include "tst_helpers.moc"
