// Heading indicator: a fixed north-up card with a marker that runs along the
// rim by the heading.
#pragma once
#include <QWidget>

class QCompass : public QWidget
{
    Q_OBJECT
public:
    explicit QCompass(QWidget *parent = nullptr);

    // Degrees, brought into 0..360 by one correction each way.
    void setYaw(double yaw);
    double getYaw() const { return m_yaw; }
    int dialSize() const { return m_size; }

signals:
    void canvasReplot();

protected slots:
    void canvasReplot_slot();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_sizeMin = 200;
    int m_sizeMax = 600;
    int m_size = 196;
    int m_offset = 2;
    double m_yaw = 0.0;
};
