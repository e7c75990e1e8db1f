#include "ScrollingPlot.h"

#include "PlotLegendItem.h"

#include <qcustomplot.h>

void PlotClock::start()
{
    m_timer.start();
}

double PlotClock::now() const
{
    if (m_source)
        return m_source();
    if (!m_timer.isValid())
        return 0.0;
    return double(m_timer.nsecsElapsed()) / 1e9;
}

void CappedSeries::dropOldestIfFull()
{
    if (m_cap > 0 && m_keys.size() >= m_cap) {
        const int extra = m_keys.size() - m_cap + 1;
        m_keys.remove(0, extra);
        m_values.remove(0, extra);
    }
}

void CappedSeries::append(double key, double value)
{
    m_keys.append(key);
    m_values.append(value);
}

void CappedSeries::dropBefore(double key)
{
    int n = 0;
    while (n < m_keys.size() && m_keys.at(n) < key)
        ++n;
    if (n > 0) {
        m_keys.remove(0, n);
        m_values.remove(0, n);
    }
}

ScrollingPlot::ScrollingPlot(int seriesCount, int cap, Intervals intervals)
    : m_append(intervals.append), m_refresh(intervals.refresh), m_labels(intervals.labels),
      m_series(seriesCount, CappedSeries(cap))
{
}

void ScrollingPlot::makeRoom()
{
    for (auto &s : m_series)
        s.dropOldestIfFull();
}

void ScrollingPlot::dropBefore(double key)
{
    for (auto &s : m_series)
        s.dropBefore(key);
}

void ScrollingPlot::setupPlot(QCustomPlot *plot, const QString &yLabel, double yLower, double yUpper,
                              const QStringList &graphNames, const QVector<Qt::GlobalColor> &colours)
{
    plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectAxes | QCP::iSelectLegend |
                          QCP::iSelectPlottables);
    plot->xAxis->setLabel(QStringLiteral("t"));
    plot->yAxis->setLabel(yLabel);
    plot->yAxis->setRange(yLower, yUpper);
    plot->legend->setVisible(true);
    for (int i = 0; i < graphNames.size(); ++i) {
        QCPGraph *g = plot->addGraph();
        g->setName(graphNames.at(i));
        g->setPen(QPen(QColor(colours.at(i))));
        g->removeFromLegend();
        plot->legend->addItem(new PlotLegendItem(plot->legend, g));
    }
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    // Nothing is drawn on the overlay layer; giving it no buffer of its own
    // saves clearing and blending one plot-sized buffer per replot.
    plot->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    // Repainted with the window's next update rather than at once, so that the
    // three plots of a refresh reach the screen in one paint pass.
    plot->setPlottingHint(QCP::phImmediateRefresh, false);
}

void ScrollingPlot::showSeries(QCustomPlot *plot, int graph, int s) const
{
    const CappedSeries &series = m_series.at(s);
    plot->graph(graph)->setData(series.keys(), series.values(), true); // keys only grow
}

void ScrollingPlot::scrollTo(QCustomPlot *plot, double t, double window, int rescaleGraphs, int extraGraph)
{
    plot->xAxis->setRange(t, window, Qt::AlignRight);
    for (int g = 0; g < rescaleGraphs; ++g)
        plot->graph(g)->rescaleValueAxis(true, true);
    if (extraGraph >= 0)
        plot->graph(extraGraph)->rescaleValueAxis(true, true);
    // A plot nobody sees is not rendered; its page replots it when shown.
    if (plot->isVisible())
        plot->replot(QCustomPlot::rpQueuedReplot);
}

void ScrollingPlot::replotAll(std::initializer_list<QCustomPlot *> plots)
{
    for (QCustomPlot *plot : plots)
        plot->replot(QCustomPlot::rpQueuedReplot);
}
