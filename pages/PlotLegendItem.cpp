#include "PlotLegendItem.h"

#include <QtMath>

namespace {
// The plottable draws its own legend icon through a protected method, which
// the stock entry reaches as a friend; this names it through a subclass.
struct LegendIcon : QCPAbstractPlottable {
    using QCPAbstractPlottable::drawLegendIcon;
};
} // namespace

PlotLegendItem::PlotLegendItem(QCPLegend *parent, QCPAbstractPlottable *plottable)
    : QCPPlottableLegendItem(parent, plottable)
{
    m_text.setTextFormat(Qt::PlainText);
}

QSize PlotLegendItem::minimumOuterSizeHint() const
{
    if (!mPlottable)
        return QSize();
    const QFont font = getFont();
    const QSize icon = mParentLegend->iconSize();
    if (m_measuredIconHeight != icon.height() || m_measuredName != mPlottable->name() || m_measuredFont != font) {
        m_measuredName = mPlottable->name();
        m_measuredFont = font;
        m_measuredIconHeight = icon.height();
        m_textRect = QFontMetrics(font).boundingRect(0, 0, 0, icon.height(), Qt::TextDontClip, m_measuredName);
    }
    return QSize(icon.width() + mParentLegend->iconTextPadding() + m_textRect.width() + mMargins.left() +
                     mMargins.right(),
                 qMax(m_textRect.height(), icon.height()) + mMargins.top() + mMargins.bottom());
}

void PlotLegendItem::draw(QCPPainter *painter)
{
    if (!mPlottable)
        return;
    painter->setFont(getFont());
    painter->setPen(QPen(getTextColor()));
    // The stock entry draws the name top-left aligned after the icon; a static
    // text keeps its layout for as long as the name and the painter's font stay.
    if (m_text.text() != mPlottable->name())
        m_text.setText(mPlottable->name());
    const QSize icon = mParentLegend->iconSize();
    painter->drawStaticText(QPointF(mRect.x() + icon.width() + mParentLegend->iconTextPadding(), mRect.y()), m_text);

    const QRect iconRect(mRect.topLeft(), icon);
    painter->save();
    painter->setClipRect(iconRect, Qt::IntersectClip);
    (mPlottable->*&LegendIcon::drawLegendIcon)(painter, iconRect);
    painter->restore();

    const QPen border = getIconBorderPen();
    if (border.style() != Qt::NoPen) {
        painter->setPen(border);
        painter->setBrush(Qt::NoBrush);
        // Beyond the outer rectangle, so that a thick (selected) pen is not clipped.
        const int halfPen = qCeil(painter->pen().widthF() * 0.5) + 1;
        painter->setClipRect(mOuterRect.adjusted(-halfPen, -halfPen, halfPen, halfPen));
        painter->drawRect(iconRect);
    }
}
