// A legend entry of the live plots. The stock entry lays its graph's name out
// from scratch on every replot, once to measure it in the layout pass and
// twice more to draw it; at fifty replots a second per plot that is a good
// share of a refresh. This one measures a name once per name and font and
// draws it from a prepared text, giving the same pixels as the stock entry.
#pragma once
#include <QStaticText>
#include <qcustomplot.h>

class PlotLegendItem : public QCPPlottableLegendItem
{
public:
    PlotLegendItem(QCPLegend *parent, QCPAbstractPlottable *plottable);

protected:
    void draw(QCPPainter *painter) override;
    QSize minimumOuterSizeHint() const override;

private:
    // The name's bounding rectangle as the stock entry measures it, for the
    // font of the moment (the selected font while selected).
    mutable QString m_measuredName;
    mutable QFont m_measuredFont;
    mutable int m_measuredIconHeight = -1;
    mutable QRect m_textRect;

    QStaticText m_text;
};
