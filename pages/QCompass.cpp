/*
 * Draws a compass dial with a marker at the heading. setYaw rejects NaN, corrects the angle and
 * emits canvasReplot, whose slot schedules the repaint. paintEvent lays the picture out around the
 * widget's centre from m_yaw and m_size: disc, card and needle in the unturned frame, then the
 * marker after a turn by m_yaw.
 */
#include "QCompass.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

QCompass::QCompass(QWidget *parent) : QWidget(parent)
{
    connect(this, &QCompass::canvasReplot, this, &QCompass::canvasReplot_slot);
    setMinimumSize(m_sizeMin, m_sizeMin);
    setMaximumSize(m_sizeMax, m_sizeMax);
    resize(m_sizeMin, m_sizeMin);
    setFocusPolicy(Qt::NoFocus);
}

void QCompass::setYaw(double yaw)
{
    if (std::isnan(yaw)) // keep the last good heading
        return;
    m_yaw = yaw;
    // -30 becomes 330 and 370 becomes 10; exactly 360 stays, and paints at the same spot as 0.
    if (m_yaw < 0)
        m_yaw += 360;
    if (m_yaw > 360)
        m_yaw -= 360;
    emit canvasReplot();
}

void QCompass::canvasReplot_slot()
{
    update();
}

void QCompass::resizeEvent(QResizeEvent *)
{
    // Leaves m_offset free on both sides of the shorter edge: 200 by 300 gives 200 - 4 = 196.
    m_size = std::min(width(), height()) - 2 * m_offset;
}

void QCompass::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        m_yaw -= 1;
        break;
    case Qt::Key_Right:
        m_yaw += 1;
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_W:
    case Qt::Key_S:
        break;
    default:
        // The base class ignores the event, so keys not used here go on to the parent widget.
        QWidget::keyPressEvent(event);
        break;
    }
    update();
}

void QCompass::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.translate(width() / 2, height() / 2);

    const int S = m_size;
    const int M = m_offset;

    QPen blackPen(Qt::black, 2);
    const QPen redPen(Qt::red, 2);
    const QPen bluePen(Qt::blue, 2);

    painter.setPen(blackPen);
    painter.setBrush(QBrush(QColor(48, 172, 220), Qt::SolidPattern));
    painter.drawEllipse(-S / 2, -S / 2, S, S);

    // Card, 10 degrees per step clockwise from north.
    blackPen.setWidth(1);
    painter.setBrush(Qt::NoBrush);
    const int tick = S / 25;
    const QFont bigFont(QString(), 10);
    const QFont smallFont(QString(), 8);
    for (int i = 0; i < 36; ++i) {
        QString text;
        if (i == 0) {
            text = QStringLiteral("N");
            painter.setPen(bluePen);
            painter.setFont(bigFont);
        } else if (i == 9) {
            text = QStringLiteral("E");
            painter.setPen(blackPen);
            painter.setFont(bigFont);
        } else if (i == 18) {
            text = QStringLiteral("S");
            painter.setPen(redPen);
            painter.setFont(bigFont);
        } else if (i == 27) {
            text = QStringLiteral("W");
            painter.setPen(blackPen);
            painter.setFont(bigFont);
        } else {
            // Set at each such step but drawn only when i divides by three, so 30 and 60 appear
            // and 10 and 20 do not. The four letters sit at 0, 9, 18 and 27 and pass that test
            // too.
            text = QStringLiteral("%1").arg(10 * i);
            painter.setPen(blackPen);
            painter.setFont(smallFont);
        }
        const int len = (i % 3 == 0) ? tick : tick / 2;
        painter.drawLine(0, M - S / 2, 0, M - S / 2 + len);
        if (i % 3 == 0)
            painter.drawText(QRect(-50, M - S / 2 + tick + 4, 100, 10), Qt::AlignCenter, text);
        // After 36 steps the frame has come full circle, so the needle stands upright and m_yaw
        // below counts from north.
        painter.rotate(10);
    }

    // Needle, fixed north-up.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Qt::blue, Qt::SolidPattern));
    // At S = 196 tick is 7, so the tip lies at 2 + 15 + 7 - 98 = -74, just inside the label boxes,
    // which end at -75.
    const QPoint north[3] = {QPoint(0, M + 15 + tick - S / 2), QPoint(-S / 10, 0), QPoint(S / 10, 0)};
    painter.drawPolygon(north, 3);
    painter.setBrush(QBrush(Qt::red, Qt::SolidPattern));
    const QPoint south[3] = {QPoint(0, S / 2 - tick - M - 15), QPoint(-S / 10, 0), QPoint(S / 10, 0)};
    painter.drawPolygon(south, 3);

    // Heading marker on the rim.
    painter.rotate(m_yaw);
    // A positive turn is clockwise, so a heading of 90 puts the marker at E.
    painter.setBrush(QBrush(QColor(255, 0, 0, 224), Qt::SolidPattern));
    const int mw = S / 12;
    const QPoint marker[3] = {QPoint(0, M - S / 2), QPoint(-mw / 2, M - S / 2 + mw), QPoint(mw / 2, M - S / 2 + mw)};
    painter.drawPolygon(marker, 3);
}
