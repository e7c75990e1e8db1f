// The table check-box delegate in a real table view: mouse and key events as a
// view delivers them, and the painted state.
#include "CheckBoxDelegate.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

class TestCheckBoxDelegate : public QObject
{
    Q_OBJECT
private slots:
    // Each row names an action, the column it is aimed at, and the cell value before and after;
    // where the two values are equal, the event must leave the cell alone.
    void events_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("start");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("left click on the box") << "click" << 1 << QVariant(false) << QVariant(true);
        QTest::newRow("left click unticks") << "click" << 1 << QVariant(true) << QVariant(false);
        QTest::newRow("double click flips once") << "double" << 1 << QVariant(false) << QVariant(true);
        QTest::newRow("left click beside the box") << "beside" << 1 << QVariant(false) << QVariant(false);
        QTest::newRow("right click on the box") << "right" << 1 << QVariant(false) << QVariant(false);
        QTest::newRow("space") << "space" << 1 << QVariant(false) << QVariant(true);
        QTest::newRow("select key") << "select" << 1 << QVariant(true) << QVariant(false);
        QTest::newRow("other key") << "key" << 1 << QVariant(false) << QVariant(false);
        // A value that is no boolean counts as unticked, so the click turns the date into true.
        QTest::newRow("not a boolean") << "click" << 1 << QVariant(QDate(2020, 1, 1)) << QVariant(true);
        QTest::newRow("other column") << "click" << 0 << QVariant(false) << QVariant(false);
    }
    void events()
    {
        QFETCH(QString, action);
        QFETCH(int, column);
        QFETCH(QVariant, start);
        QFETCH(QVariant, expected);

        QStandardItemModel model(2, 2);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                model.setData(model.index(r, c), start);
        QTableView view;
        view.setModel(&model);
        // Without this a double click or a typed letter could open the view's own editor; any
        // change seen below now comes from the delegate's event handling.
        view.setEditTriggers(QAbstractItemView::NoEditTriggers);
        CheckBoxDelegate delegate;
        delegate.setColumn(1);
        view.setItemDelegate(&delegate);
        view.resize(400, 200);
        // The cell is made wide enough for the box and for a spot beside it, which lies 3 pixels
        // in from the left edge.
        view.setColumnWidth(1, 120);
        view.setRowHeight(0, 40);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));

        const QModelIndex idx = model.index(0, column);
        // Key events carry no position; the view hands them to its current cell.
        view.setCurrentIndex(idx);
        QStyleOptionViewItem opt;
        opt.rect = view.visualRect(idx);
        // Only the rectangle is filled in, and the aim follows the delegate's own geometry instead
        // of a fixed pixel.
        const QPoint box = CheckBoxDelegate::checkBoxRect(opt).center();
        QWidget *vp = view.viewport();
        if (action == "click") {
            QTest::mouseClick(vp, Qt::LeftButton, {}, box);
        } else if (action == "double") {
            // The events follow the order of a real double click: press, release, double click,
            // release. Flipping on both releases would take false to true and back to false, so
            // exactly one flip may result.
            QTest::mouseClick(vp, Qt::LeftButton, {}, box);
            QTest::mouseDClick(vp, Qt::LeftButton, {}, box);
            QTest::mouseRelease(vp, Qt::LeftButton, {}, box);
        } else if (action == "beside") {
            QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(opt.rect.left() + 3, opt.rect.center().y()));
        } else if (action == "right") {
            QTest::mouseClick(vp, Qt::RightButton, {}, box);
        } else if (action == "space") {
            QTest::keyClick(&view, Qt::Key_Space);
        } else if (action == "select") {
            // Only a press is sent and no release, and the row still expects a change, so the
            // delegate must act on the press.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Select, Qt::NoModifier);
            QApplication::sendEvent(&view, &press);
        } else if (action == "key") {
            QTest::keyClick(&view, Qt::Key_A);
        }
        const QVariant now = model.data(idx);
        // Rows that expect a change compare as booleans; the rest compare with the start value
        // itself.
        if (expected.type() == QVariant::Bool && start != expected)
            QCOMPARE(now.toBool(), expected.toBool());
        else
            QCOMPARE(now, start); // untouched
        // The other cells are never touched.
        QCOMPARE(model.data(model.index(1, 1)), start);
    }

    void paintsState()
    {
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), true);
        QTableView view;
        view.setModel(&model);
        CheckBoxDelegate delegate;
        delegate.setColumn(0);
        view.setItemDelegate(&delegate);
        view.resize(200, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QImage on = view.viewport()->grab().toImage();
        model.setData(model.index(0, 0), false);
        QTest::qWait(20);
        const QImage off = view.viewport()->grab().toImage();
        QVERIFY(on != off);
        model.setData(model.index(0, 0), QDate(2020, 1, 1)); // not boolean: drawn unticked
        QTest::qWait(20);
        // The whole viewport is compared, so a date drawn as text beside the box would fail as
        // well as a tick.
        QCOMPARE(view.viewport()->grab().toImage(), off);
    }
};

QTEST_MAIN(TestCheckBoxDelegate)
#include "tst_checkboxdelegate.moc"
