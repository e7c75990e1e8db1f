// The scaler on a small fixed-position form: geometry and fonts per window
// size, style-sheet fonts, layout holders, unselected kinds, and a noted widget
// deleted before the next resize.
#include "LayoutScaler.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {

struct Form {
    QWidget root;
    QLabel *label;
    QPushButton *button;
    QLabel *sheetLabel;
    QLabel *tightSheet;
    QProgressBar *bar; // a kind the scaler does not select
    QWidget *holder;
    QLabel *inLayout;
    QComboBox *combo;

    Form()
    {
        root.resize(1332, 855);
        label = new QLabel(QStringLiteral("固件版本："), &root);
        label->setGeometry(100, 200, 300, 40);
        QFont f = label->font();
        f.setPointSize(9);
        label->setFont(f);
        button = new QPushButton(QStringLiteral("连接"), &root);
        button->setGeometry(11, 21, 101, 31);
        QFont bf = button->font();
        bf.setPointSize(12);
        button->setFont(bf);
        sheetLabel = new QLabel(&root);
        sheetLabel->setGeometry(0, 0, 10, 10);
        sheetLabel->setFont(f);
        sheetLabel->setStyleSheet(QStringLiteral("font: 11pt \"Noto Sans CJK SC\";"));
        tightSheet = new QLabel(&root);
        tightSheet->setFont(f);
        tightSheet->setStyleSheet(QStringLiteral("font:11pt;"));
        bar = new QProgressBar(&root);
        bar->setGeometry(50, 60, 70, 80);
        holder = new QWidget(&root);
        holder->setObjectName(QStringLiteral("layoutWidget_2"));
        holder->setGeometry(400, 400, 200, 50);
        auto *layout = new QHBoxLayout(holder);
        inLayout = new QLabel(QStringLiteral("x"), holder);
        inLayout->setFont(f);
        layout->addWidget(inLayout);
        combo = new QComboBox(&root);
        combo->setGeometry(700, 10, 120, 30);
        combo->setEditable(true);
    }
};

} // namespace

class TestLayoutScaler : public QObject
{
    Q_OBJECT
private slots:
    void factorsBeforeRecord();
    void sizes_data();
    void sizes();
    void styleSheetFonts();
    void layoutHolderKeepsGeometry();
    void deletedWidgetIsSkipped();
};

void TestLayoutScaler::factorsBeforeRecord()
{
    Form form;
    LayoutScaler scaler(&form.root, 1332, 855);
    scaler.setMode(7);
    form.root.resize(666, 855);
    scaler.rescale();
    QCOMPARE(scaler.scaleX(), 0.5f);
    QCOMPARE(scaler.scaleY(), 1.0f);
    QCOMPARE(form.label->geometry(), QRect(100, 200, 300, 40)); // nothing moved yet
}

void TestLayoutScaler::sizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("label");
    QTest::addColumn<QRect>("button");
    QTest::addColumn<int>("labelPt");
    QTest::addColumn<int>("buttonPt");
    QTest::newRow("design") << QSize(1332, 855) << QRect(100, 200, 300, 40) << QRect(11, 21, 101, 31) << 9 << 12;
    QTest::newRow("double width") << QSize(2664, 855) << QRect(200, 200, 600, 40) << QRect(22, 21, 202, 31) << 9
                                  << 12;
    QTest::newRow("half width") << QSize(666, 855) << QRect(50, 200, 150, 40) << QRect(5, 21, 50, 31) << 4 << 6;
    QTest::newRow("1.5 both") << QSize(1998, 1282) << QRect(150, 299, 450, 59) << QRect(16, 31, 151, 46) << 13
                              << 17;
}

void TestLayoutScaler::sizes()
{
    QFETCH(QSize, size);
    Form form;
    LayoutScaler scaler(&form.root, 1332, 855);
    scaler.setMode(7);
    scaler.record();
    scaler.rescale();
    form.root.resize(size);
    scaler.rescale();
    QFETCH(QRect, label);
    QFETCH(QRect, button);
    QFETCH(int, labelPt);
    QFETCH(int, buttonPt);
    QCOMPARE(form.label->geometry(), label);
    QCOMPARE(form.button->geometry(), button);
    QCOMPARE(form.label->font().pointSize(), labelPt);
    QCOMPARE(form.button->font().pointSize(), buttonPt);
    // Not a selected kind and not a container: left alone.
    QCOMPARE(form.bar->geometry(), QRect(50, 60, 70, 80));
}

void TestLayoutScaler::styleSheetFonts()
{
    Form form;
    LayoutScaler scaler(&form.root, 1332, 855);
    scaler.setMode(7);
    scaler.record();
    scaler.rescale();
    // At the design size the sheet's size becomes the design font's size.
    QCOMPARE(form.sheetLabel->styleSheet(), QStringLiteral("font: 9pt \"Noto Sans CJK SC\";"));
    QCOMPARE(form.tightSheet->styleSheet(), QStringLiteral("font:11pt;")); // no blank: not matched
    form.root.resize(2664, 1710);
    scaler.rescale();
    QCOMPARE(form.sheetLabel->styleSheet(), QStringLiteral("font: 18pt \"Noto Sans CJK SC\";"));
    QCOMPARE(form.tightSheet->styleSheet(), QStringLiteral("font:11pt;"));
}

void TestLayoutScaler::layoutHolderKeepsGeometry()
{
    Form form;
    form.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.root));
    LayoutScaler scaler(&form.root, 1332, 855);
    scaler.setMode(7);
    scaler.record();
    const QRect before = form.inLayout->geometry();
    form.root.resize(2664, 1710);
    scaler.rescale();
    QCOMPARE(form.holder->geometry(), QRect(800, 800, 400, 100)); // the holder stretches
    QCOMPARE(form.inLayout->font().pointSize(), 18);               // its children only get fonts
    QVERIFY(!scaler.notedWidgets().contains(form.inLayout));
    QVERIFY(form.inLayout->geometry() != QRect(before.x() * 2, before.y() * 2, before.width() * 2,
                                                before.height() * 2));
}

void TestLayoutScaler::deletedWidgetIsSkipped()
{
    Form form;
    LayoutScaler scaler(&form.root, 1332, 855);
    scaler.setMode(7);
    QPointer<QLineEdit> edit = form.combo->lineEdit();
    QVERIFY(edit);
    scaler.record();
    QVERIFY(scaler.notedWidgets().contains(edit.data()));
    // A combo box deletes its line edit when it stops being editable.
    form.combo->setEditable(false);
    QTRY_VERIFY(edit.isNull());
    form.root.resize(2000, 1000);
    scaler.rescale(); // must not touch the freed line edit
    QCOMPARE(form.combo->geometry().x(), int(700 * (2000.0f / 1332)));
    delete form.label;
    form.label = nullptr;
    scaler.rescale();
    const QList<QWidget *> noted = scaler.notedWidgets();
    QVERIFY(!noted.contains(nullptr));
    QCOMPARE(noted.size(), QSet<QWidget *>(noted.begin(), noted.end()).size());
}

QTEST_MAIN(TestLayoutScaler)
#include "tst_layoutscaler.moc"
