#include "CheckBoxDelegate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionButton>

CheckBoxDelegate::CheckBoxDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void CheckBoxDelegate::setColumn(int column)
{
    m_column = column;
}

QRect CheckBoxDelegate::checkBoxRect(const QStyleOptionViewItem &option)
{
    QStyleOptionButton button;
    const QRect indicator = QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &button, nullptr);
    const QRect &cell = option.rect;
    const int left = cell.x() + cell.width() / 2 - indicator.width() / 2;
    const int top = cell.y() + cell.height() / 2 - indicator.height() / 2;
    return QRect(QPoint(left, top), indicator.size());
}

void CheckBoxDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool checked = index.data(Qt::DisplayRole).toBool();
    if (index.column() != m_column) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionButton button;
    button.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    button.rect = checkBoxRect(option);
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &button, painter, nullptr);
}

bool CheckBoxDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (index.column() != m_column)
        return QStyledItemDelegate::editorEvent(event, model, option, index);

    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        // The release of the first click has flipped the value already.
        if (event->type() == QEvent::MouseButtonDblClick || !checkBoxRect(option).contains(mouse->pos()))
            return true;
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        break;
    }
    default:
        return false;
    }
    const bool checked = index.data(Qt::DisplayRole).toBool();
    return model->setData(index, !checked, Qt::EditRole);
}
