// Attitude indicator: an artificial horizon with pitch ladder and roll scale,
// painted to fit the widget's shorter edge.
#pragma once
#include <QWidget>

class QADI : public QWidget
{
    Q_OBJECT
public:
    explicit QADI(QWidget *parent = nullptr);

    // Degrees; roll is kept within -180..180, pitch within -90..90.
    void setRoll(double roll);
    void setPitch(double pitch);
    double getRoll() const { return m_roll; }
    double getPitch() const { return m_pitch; }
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
    double m_roll = 0.0;
    double m_pitch = 0.0;
};
