/*
 * Shows the shield grid over a standard item model that holds the ticks as cell values. Reading
 * goes through the cell's text and writing through setCellChecked, so the bulk functions share one
 * rule for what counts as ticked.
 */
#include "TableView.h"

#include "CheckBoxDelegate.h"

#include <QHeaderView>
#include <QStandardItemModel>

TableView::TableView(QWidget *parent) : QTableView(parent), m_model(new QStandardItemModel(kShieldBoards, kShieldColumns, this))
{
    QStringList headers;
    for (int i = 1; i <= 16; ++i)
        headers << QStringLiteral("IMU%1").arg(i);
    headers << QStringLiteral("整个底板");
    m_model->setHorizontalHeaderLabels(headers);
    setModel(m_model);
    // A view does not take ownership of its item delegates; the table as their parent deletes
    // them.
    for (int c = 0; c < kShieldColumns; ++c) {
        auto *delegate = new CheckBoxDelegate(this);
        delegate->setColumn(c);
        setItemDelegateForColumn(c, delegate);
    }
    horizontalHeader()->setMinimumSectionSize(20);
}

QString TableView::cellText(int row, int column) const
{
    return m_model->data(m_model->index(row, column), Qt::DisplayRole).toString();
}

void TableView::setCellChecked(int row, int column, bool checked)
{
    // QStandardItem keeps the edit and display roles as one value, so a bool stored here is read
    // back by cellText as "true" or "false".
    m_model->setData(m_model->index(row, column), checked, Qt::EditRole);
}

bool TableView::isCellTicked(int row, int column) const
{
    const QString text = cellText(row, column);
    return text == QLatin1String("true") || text == QLatin1String("1");
}

ShieldCells TableView::tickedCells() const
{
    ShieldCells cells{};
    for (int r = 0; r < kShieldBoards; ++r)
        for (int c = 0; c < kShieldColumns; ++c)
            cells[size_t(r)][size_t(c)] = isCellTicked(r, c);
    return cells;
}

std::array<bool, kShieldColumns - 1> TableView::shieldedImus(int board) const
{
    std::array<bool, kShieldColumns - 1> imus{};
    // The last column stands for the whole board; its tick covers every IMU in the result without
    // changing their own cells.
    const bool wholeBoard = isCellTicked(board, kShieldColumns - 1);
    for (int i = 0; i < kShieldColumns - 1; ++i)
        imus[size_t(i)] = wholeBoard || isCellTicked(board, i);
    return imus;
}

void TableView::setCells(const ShieldCells &cells)
{
    for (int r = 0; r < kShieldBoards; ++r)
        for (int c = 0; c < kShieldColumns; ++c)
            setCellChecked(r, c, cells[size_t(r)][size_t(c)]);
}
