// The station's shield grid: 16 boards by 16 IMUs and a whole-board column of
// check boxes (CheckBoxDelegate per column). A ticked IMU is left out of every
// judgement; a ticked "整个底板" leaves out the whole board.
#pragma once
#include "ShieldStateFile.h"

#include <QTableView>
#include <array>

class QStandardItemModel;

class TableView : public QTableView
{
    Q_OBJECT
public:
    explicit TableView(QWidget *parent = nullptr);

    // The cell's display text: "true"/"false" after loading, "1"/"0" after a
    // click, empty before either.
    QString cellText(int row, int column) const;
    void setCellChecked(int row, int column, bool checked);
    // Ticked: the text is "true" or "1".
    bool isCellTicked(int row, int column) const;
    ShieldCells tickedCells() const;
    // The IMUs of one board that are left out: ticked, or the whole board is.
    std::array<bool, kShieldColumns - 1> shieldedImus(int board) const;
    void setCells(const ShieldCells &cells);
    QStandardItemModel *gridModel() const { return m_model; }

private:
    QStandardItemModel *m_model;
};
