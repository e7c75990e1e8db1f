// The scrolling time plots of the live pages. The pages thin a fast stream by
// time, not by count: a point is appended, the plots are redrawn and the labels
// rewritten at most once per interval of their own clock. All three clocks read
// one monotonic time base (seconds since the plots were set up), so a step of
// the wall clock neither freezes nor races the plots.
#pragma once
#include <QColor>
#include <QElapsedTimer>
#include <QStringList>
#include <QVector>

#include <functional>
#include <initializer_list>

class QCustomPlot;

// Seconds since start() on a monotonic clock. A test may put in a clock of its
// own; now() then returns that clock's reading as it is.
class PlotClock
{
public:
    using Source = std::function<double()>;

    void start();
    double now() const;
    void setSource(Source source) { m_source = std::move(source); }

private:
    QElapsedTimer m_timer;
    Source m_source;
};

// "At most once per interval": due(t) is true, and remembers t, when more than
// the interval has passed since the last time it was true. It starts at 0.0 so
// that the first sample after the interval fires at once.
class DecimationClock
{
public:
    explicit DecimationClock(double intervalSecs) : m_interval(intervalSecs) {}
    bool due(double t)
    {
        if (t - m_last > m_interval) {
            m_last = t;
            return true;
        }
        return false;
    }
    double last() const { return m_last; }
    double interval() const { return m_interval; }

private:
    double m_interval;
    double m_last = 0.0;
};

// One plotted quantity: equal-length key and value buffers, at most cap points
// (0 = no count limit).
class CappedSeries
{
public:
    explicit CappedSeries(int cap = 0) : m_cap(cap) {}
    // Makes room for one more point: a full series loses its oldest point.
    void dropOldestIfFull();
    void append(double key, double value);
    // Forgets the points with keys below key (they can no longer be seen).
    void dropBefore(double key);
    int count() const { return m_keys.size(); }
    int cap() const { return m_cap; }
    const QVector<double> &keys() const { return m_keys; }
    const QVector<double> &values() const { return m_values; }

private:
    int m_cap;
    QVector<double> m_keys;
    QVector<double> m_values;
};

// A page's plot state: its series, its time base and the three clocks.
class ScrollingPlot
{
public:
    struct Intervals {
        double append;  // a new point per series
        double refresh; // graph data, axes and replot
        double labels;  // value labels (and relays)
    };

    ScrollingPlot(int seriesCount, int cap, Intervals intervals);

    PlotClock &clock() { return m_clock; }
    double now() const { return m_clock.now(); }
    DecimationClock &appendClock() { return m_append; }
    DecimationClock &refreshClock() { return m_refresh; }
    DecimationClock &labelClock() { return m_labels; }

    int seriesCount() const { return m_series.size(); }
    CappedSeries &series(int i) { return m_series[i]; }
    const CappedSeries &series(int i) const { return m_series[i]; }
    // Start of an append tick: every full series drops its oldest point, fed
    // this time or not.
    void makeRoom();
    void dropBefore(double key);

    // Plot set-up shared by the live pages: range drag and zoom, selectable
    // plottables, axes and legend, x label "t", a legend top-left in the axis
    // rect, the y label and range, and one named graph per colour.
    static void setupPlot(QCustomPlot *plot, const QString &yLabel, double yLower, double yUpper,
                          const QStringList &graphNames, const QVector<Qt::GlobalColor> &colours);
    // Replaces the data of graph g of plot by series s.
    void showSeries(QCustomPlot *plot, int graph, int s) const;
    // Shows the window seconds ending at t, enlarges the value axis to the
    // visible data of graphs 0 .. rescaleGraphs - 1 and of extraGraph (when not
    // -1), and asks for a queued replot if the plot is visible.
    static void scrollTo(QCustomPlot *plot, double t, double window, int rescaleGraphs, int extraGraph = -1);
    // For the page's showEvent: brings plots that were hidden up to date.
    static void replotAll(std::initializer_list<QCustomPlot *> plots);

private:
    PlotClock m_clock;
    DecimationClock m_append;
    DecimationClock m_refresh;
    DecimationClock m_labels;
    QVector<CappedSeries> m_series;
};
