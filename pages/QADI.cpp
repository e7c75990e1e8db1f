/*
 * Draws an artificial horizon for a roll and a pitch angle. The setters drop NaN, limit the angle
 * and emit canvasReplot, whose slot asks for a repaint; paintEvent then builds the whole picture
 * from the stored angles and m_size, which resizeEvent keeps in step with the widget. Drawing
 * order matters: horizon, ladder and scale share a frame turned by the roll, and the pointer comes
 * last, once that turn is undone.
 */
#include "QADI.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

QADI::QADI(QWidget *parent) : QWidget(parent)
{
    connect(this, &QADI::canvasReplot, this, &QADI::canvasReplot_slot);
    setMinimumSize(m_sizeMin, m_sizeMin);
    setMaximumSize(m_sizeMax, m_sizeMax);
    resize(m_sizeMin, m_sizeMin);
    setFocusPolicy(Qt::NoFocus);
}

void QADI::setRoll(double roll)
{
    // A NaN from a bad sample would make every length below undefined; keep the
    // last good angle instead.
    if (std::isnan(roll))
        return;
    m_roll = roll;
    if (m_roll < -180)
        m_roll = -180;
    if (m_roll > 180)
        m_roll = 180;
    emit canvasReplot();
}

void QADI::setPitch(double pitch)
{
    if (std::isnan(pitch))
        return;
    m_pitch = pitch;
    if (m_pitch < -90)
        m_pitch = -90;
    if (m_pitch > 90)
        m_pitch = 90;
    emit canvasReplot();
}

void QADI::canvasReplot_slot()
{
    // update() only schedules a paint and Qt merges such requests, so setRoll followed by setPitch
    // normally costs one repaint.
    update();
}

void QADI::resizeEvent(QResizeEvent *)
{
    m_size = std::min(width(), height()) - 2 * m_offset;
}

void QADI::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        m_roll -= 1;
        break;
    case Qt::Key_Right:
        m_roll += 1;
        break;
    case Qt::Key_Up:
        if (m_pitch < 90)
            m_pitch += 1;
        break;
    case Qt::Key_Down:
        if (m_pitch > -90)
            m_pitch -= 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        break;
    }
    update();
}

void QADI::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.translate(width() / 2, height() / 2);

    const int S = m_size;
    const double R = S / 2.0;
    const int M = m_offset;

    QPen whitePen(Qt::white, 2);
    QPen blackPen(Qt::black, 2);
    QPen pitchZeroPen(Qt::green, 3);
    const QBrush skyBrush(QColor(48, 172, 220), Qt::SolidPattern);
    const QBrush groundBrush(QColor(247, 168, 21), Qt::SolidPattern);

    painter.rotate(m_roll);

    // Horizon: kept within 40/45 of the radius whatever the pitch.
    const int lo = int(R * -40 / 45);
    const int hi = int(R * 40 / 45);
    int y0 = int(R * (-m_pitch) / 45);
    // The rim stands for 45 degrees, so a steeper pitch would put y0 past R and hand the square
    // root below a negative number. At S = 196 a pitch of 90 gives -196, held at -87.
    y0 = std::max(y0, lo);
    y0 = std::min(y0, hi);
    const int q = int(std::sqrt(float(S * S / 4) - float(y0 * y0)));
    const double a = std::atan(double(y0) / q) * 180 / 3.1415926;

    const QRect dial(-S / 2, -S / 2, S, S);
    painter.setPen(blackPen);
    painter.setBrush(skyBrush);
    // Angles are in sixteenths of a degree, anticlockwise from three o'clock. Pitch 20 at S = 196
    // gives y0 = -43 and a near -26, so the sky spans about 232 degrees and the horizon lies below
    // the centre.
    painter.drawChord(dial, int(a * 16), int((180 - 2 * a) * 16));
    painter.setBrush(groundBrush);
    // It starts at the same point, but the negative span runs clockwise; the two spans add up to
    // 360 degrees and fill the dial.
    painter.drawChord(dial, int(a * 16), int((2 * a + 180) * -16));

    QPainterPath clip;
    clip.addEllipse(dial);
    painter.setClipPath(clip);

    // Pitch ladder, 10 degrees per rung.
    QFont font(QString(), 8);
    painter.setFont(font);
    for (int i = -9; i <= 9; ++i) {
        int L = (i % 3 == 0) ? S / 8 : S / 16;
        if (i == 0) {
            painter.setPen(pitchZeroPen);
            L = int(L * 1.8);
        } else {
            painter.setPen(whitePen);
        }
        // Same scale as the horizon: at pitch 20 the rung i = -2 comes to y = 0, and its label -10
        // * i reads 20.
        const int y = int(R * 10 * i / 45 - R * (-m_pitch) / 45);
        if (std::sqrt(double(y) * y + double(L) * L) > R)
            continue;
        painter.drawLine(-L, y, L, y);
        if (i % 3 == 0 && i != 0) {
            painter.setPen(whitePen);
            painter.drawText(QRect(-L - 102, y - 5, 100, 10), Qt::AlignRight | Qt::AlignVCenter,
                             QStringLiteral("%1").arg(-10 * i));
        }
    }

    // Wing marks.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Qt::red, Qt::SolidPattern));
    const int w = S / 20;
    const int h = w / 2;
    const QPoint right[3] = {QPoint(w, 0), QPoint(2 * w, -h), QPoint(2 * w, h)};
    const QPoint left[3] = {QPoint(-w, 0), QPoint(-2 * w, -h), QPoint(-2 * w, h)};
    painter.drawPolygon(right, 3);
    painter.drawPolygon(left, 3);

    // Roll scale, turning with the horizon.
    blackPen.setWidth(1);
    painter.setPen(blackPen);
    painter.setBrush(Qt::NoBrush);
    painter.setFont(font);
    const int tick = S / 25;
    for (int i = 0; i < 36; ++i) {
        // At roll 30 the mark i = 33, drawn at 330 degrees, has turned to the top, so 360 - 330 =
        // 30 stands at the pointer.
        const int label = i < 18 ? -10 * i : 360 - 10 * i;
        const int len = (i % 3 == 0) ? tick : tick / 2;
        painter.drawLine(0, M - S / 2, 0, M - S / 2 + len);
        if (i % 3 == 0)
            painter.drawText(QRect(-50, M - S / 2 + tick + 2, 100, 10), Qt::AlignCenter,
                             QStringLiteral("%1").arg(label));
        // 36 turns of 10 degrees come full circle, so the frame is back at m_roll and the opposite
        // turn below sets it upright.
        painter.rotate(10);
    }

    // Fixed roll pointer in the upright frame.
    painter.rotate(-m_roll);
    painter.setBrush(QBrush(Qt::black, Qt::SolidPattern));
    const QPoint pointer[3] = {QPoint(0, M - S / 2), QPoint(-tick / 2, M - S / 2 + tick),
                               QPoint(tick / 2, M - S / 2 + tick)};
    painter.drawPolygon(pointer, 3);
}
