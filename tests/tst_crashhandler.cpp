// A child process installs the handler and dies of a signal; the parent finds
// the report in the folder, and the child still died of that signal.
#include "CrashHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class TestCrashHandler : public QObject
{
    Q_OBJECT
private slots:
    void report_data();
    void report();
    void relativeFolderBesideProgram();
};

namespace {

[[noreturn]] void crashWith(int sig)
{
    if (sig == SIGSEGV) {
        // An address the compiler cannot see through, so the store stays.
        volatile uintptr_t address = 16;
        *reinterpret_cast<volatile int *>(address) = 1;
    }
    raise(sig);
    _exit(3);
}

} // namespace

void TestCrashHandler::report_data()
{
    QTest::addColumn<int>("sig");
    QTest::addColumn<QString>("name");
    QTest::newRow("segv") << int(SIGSEGV) << QStringLiteral("signal 11 (SIGSEGV)");
    QTest::newRow("abort") << int(SIGABRT) << QStringLiteral("signal 6 (SIGABRT)");
    QTest::newRow("fpe") << int(SIGFPE) << QStringLiteral("signal 8 (SIGFPE)");
}

void TestCrashHandler::report()
{
    QFETCH(int, sig);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("crashes"));
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (!installCrashHandler(folder))
            _exit(2);
        crashWith(sig);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status), "the child must still die of its signal");
    QCOMPARE(WTERMSIG(status), sig);

    const QStringList reports = QDir(folder).entryList({QStringLiteral("crash-*-%1.txt").arg(child)}, QDir::Files);
    QCOMPARE(reports.size(), 1);
    QFile file(QDir(folder).filePath(reports.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    QVERIFY(lines.size() > 5);
    QFETCH(QString, name);
    QCOMPARE(lines.at(0), name);
    QVERIFY(lines.at(1).startsWith(QStringLiteral("address 0x")));
    if (sig == SIGSEGV)
        QCOMPARE(lines.at(1), QStringLiteral("address 0x10"));
    QCOMPARE(lines.at(2), QStringLiteral("pid %1").arg(child));
    QCOMPARE(lines.at(3), QStringLiteral("backtrace:"));
    QVERIFY(!lines.at(4).isEmpty());
}

void TestCrashHandler::relativeFolderBesideProgram()
{
    QTemporaryDir keep;
    // Installing in the parent would change this test's own signal handling;
    // the child does it and reports the folder it chose through its exit code.
    const pid_t child = fork();
    if (child == 0) {
        const bool ok = installCrashHandler(QStringLiteral("crashes"));
        const bool beside = crashReportFolder() ==
                            QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("crashes"));
        _exit(ok && beside ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

QTEST_GUILESS_MAIN(TestCrashHandler)
#include "tst_crashhandler.moc"
