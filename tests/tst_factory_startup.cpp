// The main window built in a working folder where the production registers
// cannot be made (a folder stands in each file's place; the tests may run as
// root, whom a read-only folder does not stop): building asks nothing of the
// operator, and one notice names the three files once the window runs.
#include "AppSettings.h"
#include "BoxAnswerer.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "WorkingFolder.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QtTest>

class TestFactoryStartup : public QObject
{
    Q_OBJECT
private slots:
    void registersThatCannotOpenAreToldOnce()
    {
        WorkingFolder work;
        QVERIFY(work.enter());
        registerLinkMetaTypes();
        latencySetting = 0;
        appSettings()->clear();
        const QStringList files{QStringLiteral("imu1123.db"), QStringLiteral("k500.db"),
                                QStringLiteral("imu_select.db")};
        for (const QString &f : files)
            QVERIFY(QDir().mkdir(f));

        BoxAnswerer answerer(QMessageBox::Ok); // a modal box while building would be answered here
        MainWindow window;
        window.show();
        QTest::qWait(300);
        QCOMPARE(answerer.texts, QStringList());

        QList<QMessageBox *> notices;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w))
                if (box->isVisible())
                    notices << box;
        QCOMPARE(notices.size(), 1);
        QMessageBox *notice = notices.first();
        QCOMPARE(notice->windowTitle(), QStringLiteral("提示"));
        QVERIFY(!notice->isModal());
        for (const QString &f : files)
            QVERIFY2(notice->text().contains(f), qPrintable(notice->text()));
        QVERIFY2(notice->text().contains(QDir::toNativeSeparators(work.path())), qPrintable(notice->text()));
        notice->close();
        QTest::qWait(20); // its deletion
    }
};

QTEST_MAIN(TestFactoryStartup)
#include "tst_factory_startup.moc"
