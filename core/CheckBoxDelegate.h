// Shows a boolean cell of one table column as a centred check box without text
// and flips it with a left click on the box or the space or select key. Cells of
// other columns are painted and edited by the base delegate.
#pragma once
#include <QStyledItemDelegate>

class CheckBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CheckBoxDelegate(QObject *parent = nullptr);

    void setColumn(int column);
    int column() const { return m_column; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    static QRect checkBoxRect(const QStyleOptionViewItem &option);

private:
    int m_column = -1;
};
