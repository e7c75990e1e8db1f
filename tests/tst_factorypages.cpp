// The forms of the two factory test pages: design size, every named widget
// with its kind and first text, and what a page does before any module.
#include "Factory_835_Dlg.h"
#include "Factory_K500_Dlg.h"
#include "WorkingFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>
#include <qcustomplot.h>

namespace {
// Counts the hides a widget gets that come from its window, not its parent.
struct SpontaneousHides : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Qt marks an event as spontaneous when it comes from the window system. The hide that a
        // QStackedWidget sends on a page change is not spontaneous, so it leaves the count alone.
        if (e->type() == QEvent::Hide && e->spontaneous())
            ++count;
        // Returning false passes the event on to the watched widget, so the page's own hide
        // handling still runs as it would without the filter.
        return false;
    }
};
} // namespace

class TestFactoryPages : public QObject
{
    Q_OBJECT

    WorkingFolder workDir;
    // Both pages are built once in initTestCase and shared by the tests that follow. A test that
    // shows or switches a page builds its own, so that these two stay in their first state.
    std::unique_ptr<Factory_835_Dlg> p835;
    std::unique_ptr<Factory_K500_Dlg> pK500;

    // The cast gives both arms of the conditional a common type, as the two page classes are
    // unrelated pointers to the compiler. Any name other than "835" yields the K500 page.
    QWidget *page(const QString &which) { return which == QLatin1String("835") ? static_cast<QWidget *>(p835.get()) : pK500.get(); }

private slots:
    void initTestCase()
    {
        // The folder is entered before the pages are built, because designSizeAndRegisters expects
        // their database files in it. If this fails, QVERIFY returns and no page is made.
        QVERIFY(workDir.enter());
        p835.reset(new Factory_835_Dlg);
        pK500.reset(new Factory_K500_Dlg);
    }
    void cleanupTestCase()
    {
        // The pages are destroyed while workDir still exists. reset() on an empty pointer does
        // nothing, so this also holds when initTestCase stopped early.
        p835.reset();
        pK500.reset();
    }

    void designSizeAndRegisters()
    {
        // Neither page has been shown or put in a layout, so size() is still what the constructor
        // left.
        QCOMPARE(p835->size(), QSize(1131, 711));
        QCOMPARE(pK500->size(), QSize(1131, 711));
        // Building the pages is enough for these files to exist; no test has driven a page before
        // this one.
        QVERIFY(QFile::exists(workDir.filePath(QStringLiteral("imu1123.db"))));
        QVERIFY(QFile::exists(workDir.filePath(QStringLiteral("k500.db"))));
        QVERIFY(!p835->tickTimer().isActive()); // not shown: no tick
        QVERIFY(!pK500->tickTimer().isActive());
        // The interval in milliseconds is already set while the timer is stopped.
        QCOMPARE(p835->tickTimer().interval(), 100);
    }

    // The tick runs while the page is the current one, also while its window
    // is minimised: only a change of page stops it.
    void tickWhileCurrent()
    {
        QStackedWidget stack;
        // The first widget added to a QStackedWidget becomes the current one, so adding this one
        // first keeps the page hidden when the stack is shown. The stack takes ownership of both
        // widgets and deletes them at the end of the test.
        auto *other = new QWidget;
        auto *page = new Factory_835_Dlg;
        stack.addWidget(other);
        stack.addWidget(page);
        stack.show();
        QVERIFY(!page->tickTimer().isActive());
        stack.setCurrentWidget(page);
        QVERIFY(page->tickTimer().isActive());
        // Declared after the stack, the filter is destroyed first, and Qt then removes it from the
        // page by itself.
        SpontaneousHides hides;
        page->installEventFilter(&hides);
        stack.setWindowState(Qt::WindowMinimized);
        // This proves that minimising really sent the page a hide event. Without it, the next line
        // would also pass on a platform that sends none, and would show nothing about the timer.
        QCOMPARE(hides.count, 1);
        QVERIFY(page->tickTimer().isActive());
        stack.setWindowState(Qt::WindowNoState);
        QVERIFY(page->tickTimer().isActive());
        // This hide comes from the stack and not from the window system, and it is the one that
        // must stop the timer.
        stack.setCurrentWidget(other);
        QVERIFY(!page->tickTimer().isActive());
    }

    void widgets_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        // The meaning of this column depends on the kind: the text of a label, text edit or check
        // box, the value of a progress bar, the entry count of a combo box, "first|second" tab
        // captions, "rows x columns" of a table, or the graph count of a plot.
        QTest::addColumn<QString>("text");
        auto row = [](const char *page, const char *name, const char *kind, const char *text) {
            // The row tag is page and name, such as "835 label_127", so a failure names its
            // widget. The plain char pointers are stored as QString, which matches the column
            // types.
            QTest::newRow((QByteArray(page) + " " + name).constData()) << page << name << kind << QString::fromUtf8(text);
        };
        row("835", "label_835e_test_current_status", "QLabel", "N/A");
        row("835", "textEdit_835e_test_user_name", "QTextEdit", "");
        row("835", "label_127", "QLabel", "测试人员");
        row("835", "label_126", "QLabel", "测试个数");
        row("835", "ahrs_v3v4_test1", "QLabel", "N/A");
        row("835", "label_124", "QLabel", "成功个数");
        row("835", "ahrs_v3v4_test2", "QLabel", "N/A");
        row("835", "label_129", "QLabel", "失败个数");
        row("835", "ahrs_v3v4_test3", "QLabel", "N/A");
        row("835", "progressBar_ahrs_835e_test", "QProgressBar", "24");
        row("835", "tabWidget_2", "QTabWidget", "数据|曲线");
        row("835", "tableWidget_835e", "QTableWidget", "13x8");
        for (const char *p : {"ahrs_835e_test_plot_1", "ahrs_835e_test_plot_2", "ahrs_835e_test_plot_3",
                              "ahrs_835e_test_plot_11", "ahrs_835e_test_plot_12", "ahrs_835e_test_plot_13"})
            row("835", p, "QCustomPlot", "4");
        row("K500", "label_ahrs_k500_test_current_status", "QLabel", "N/A");
        row("K500", "label_135", "QLabel", "测试状态：");
        row("K500", "textEdit_ahrs_k500_user_name", "QTextEdit", "");
        row("K500", "label_118", "QLabel", "测试人员");
        row("K500", "textEdit_k500_software_ver", "QTextEdit", "");
        row("K500", "label_121", "QLabel", "参考版本号");
        row("K500", "comboBox_k500_sysclk", "QComboBox", "3");
        row("K500", "label_146", "QLabel", "参考晶振");
        // A checked box would read "校准零偏+" in widgets(), so the bare caption also states that the
        // box starts unchecked.
        row("K500", "checkBox_calib_gyro", "QCheckBox", "校准零偏");
        row("K500", "checkBox_dont_show_std", "QCheckBox", "非STD显示");
        row("K500", "checkBox_dont_test_serial1", "QCheckBox", "不测试串口1");
        row("K500", "checkBox_dont_test_serial", "QCheckBox", "不测试串口");
        row("K500", "ahrs_k500_test_crystal", "QLabel", "N/A");
        row("K500", "label_120", "QLabel", "晶振");
        row("K500", "ahrs_k500_test_cpu_votage", "QLabel", "N/A");
        row("K500", "label_117", "QLabel", "CPU电压");
        row("K500", "ahrs_k500_test_fault_code_imu1", "QLabel", "N/A");
        row("K500", "label_107", "QLabel", "故障码1");
        row("K500", "ahrs_k500_test_acc_noise1", "QLabel", "N/A");
        row("K500", "label_128", "QLabel", "加表噪声");
        row("K500", "ahrs_k500_test_gyro_noise1", "QLabel", "N/A");
        row("K500", "label_130", "QLabel", "陀螺仪噪声");
        row("K500", "ahrs_k500_test_tempature_imu1", "QLabel", "温度:N/A");
        row("K500", "ahrs_k500_test_serial1", "QLabel", "串口1:N/A");
        row("K500", "ahrs_k500_test_serial2", "QLabel", "串口2:N/A");
        row("K500", "ahrs_k500_test_calib_gyro_bias1", "QLabel", "零偏:N/A");
        row("K500", "ahrs_k500_test_calib_gyro_bias2", "QLabel", "零偏:N/A");
        row("K500", "ahrs_k500_test_calib_gyro_bias3", "QLabel", "零偏:N/A");
        row("K500", "ahrs_k500_test_total_num", "QLabel", "N/A");
        row("K500", "ahrs_k500_test_succssful_num", "QLabel", "N/A");
        row("K500", "ahrs_k500_test_failed_num", "QLabel", "N/A");
        row("K500", "label_122", "QLabel", "测试个数");
        row("K500", "label_123", "QLabel", "成功个数");
        row("K500", "label_125", "QLabel", "失败个数");
        row("K500", "progressBar_k500_test", "QProgressBar", "24");
        row("K500", "ahrs_k500_tet_plot1", "QCustomPlot", "6");
        row("K500", "ahrs_k500_tet_plot2", "QCustomPlot", "6");
    }
    void widgets()
    {
        QFETCH(QString, page);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        // The fetched QString named page hides the member function, hence this->. findChild
        // searches all levels, so widgets inside the tabs are found too.
        QWidget *w = this->page(page)->findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        // className() is the exact class, so a subclass of the expected kind fails here even
        // though the casts below would accept it.
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), kind);
        // None of these classes derives from another, so the order of the branches does not
        // matter. A row of a new kind needs its own branch, or its text is not compared.
        if (auto *l = qobject_cast<QLabel *>(w))
            QCOMPARE(l->text(), text);
        else if (auto *e = qobject_cast<QTextEdit *>(w))
            QCOMPARE(e->toPlainText(), text);
        else if (auto *c = qobject_cast<QCheckBox *>(w))
            QCOMPARE(c->text() + (c->isChecked() ? "+" : ""), text);
        else if (auto *b = qobject_cast<QProgressBar *>(w))
            QCOMPARE(QString::number(b->value()), text);
        else if (auto *cb = qobject_cast<QComboBox *>(w))
            QCOMPARE(QString::number(cb->count()), text);
        else if (auto *t = qobject_cast<QTabWidget *>(w))
            QCOMPARE(t->tabText(0) + "|" + t->tabText(1) + (t->currentIndex() == 0 ? "" : "!"), text);
        else if (auto *tw = qobject_cast<QTableWidget *>(w))
            QCOMPARE(QStringLiteral("%1x%2").arg(tw->rowCount()).arg(tw->columnCount()), text);
        else if (auto *p = qobject_cast<QCustomPlot *>(w))
            QCOMPARE(QString::number(p->graphCount()), text);
    }

    void statusFonts()
    {
        // pointSize() gives -1 for a font set in pixels, so these fonts have to be set in points.
        QCOMPARE(p835->findChild<QLabel *>(QStringLiteral("label_835e_test_current_status"))->font().pointSize(), 25);
        QCOMPARE(pK500->findChild<QLabel *>(QStringLiteral("label_ahrs_k500_test_current_status"))->font().pointSize(), 46);
        // The style sheet is compared as plain text: a change of spacing fails even if the colour
        // stays the same.
        QCOMPARE(p835->findChild<QLabel *>(QStringLiteral("label_835e_test_current_status"))->styleSheet(),
                 QStringLiteral("background-color: rgb(255, 255, 0);"));
    }

    void tabsOfTheFirstPage()
    {
        auto *tabs = p835->findChild<QTabWidget *>(QStringLiteral("tabWidget_2"));
        QCOMPARE(tabs->widget(0)->objectName(), QStringLiteral("widget"));
        QCOMPARE(tabs->widget(1)->objectName(), QStringLiteral("tab_5"));
        // Searching from the tab's own widget, not from the page, proves that the table lies in
        // the first tab and the plot in the second.
        QVERIFY(tabs->widget(0)->findChild<QTableWidget *>(QStringLiteral("tableWidget_835e")));
        QVERIFY(tabs->widget(1)->findChild<QCustomPlot *>(QStringLiteral("ahrs_835e_test_plot_13")));
    }
};

QTEST_MAIN(TestFactoryPages)
#include "tst_factorypages.moc"
