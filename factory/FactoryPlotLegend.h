// The factory pages' plots are short: their legend goes in one row at the
// top right, where it hides the least of the curves.
#pragma once
#include <qcustomplot.h>

inline void putLegendInOneRow(QCustomPlot *plot)
{
    plot->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    plot->legend->setWrap(plot->legend->itemCount());
    plot->legend->setRowSpacing(0);
    plot->legend->setColumnSpacing(4);
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
}
