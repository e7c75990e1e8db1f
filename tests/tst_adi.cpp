// The attitude indicator and the compass: the limits of their setters, the dial
// size and what they actually paint, rendered offscreen.
#include "QADI.h"
#include "QCompass.h"

#include <QImage>
#include <QtTest>
#include <cmath>

namespace {
const QColor kSky(48, 172, 220);
const QColor kGround(247, 168, 21);

// Renders w at its current size; the pending resize event is delivered first.
QImage render(QWidget &w)
{
    QImage image(w.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // no window background
    return image;
}

// A pixel relative to the widget centre.
QColor at(const QImage &image, int dx, int dy)
{
    return image.pixelColor(image.width() / 2 + dx, image.height() / 2 + dy);
}

bool isRed(const QColor &c)
{
    return c.red() > 180 && c.green() < 80 && c.blue() < 80;
}

// The point at radius r and heading deg (clockwise from the top).
QPoint polar(double r, double deg)
{
    const double a = deg * M_PI / 180.0;
    return QPoint(int(std::lround(r * std::sin(a))), int(std::lround(-r * std::cos(a))));
}
} // namespace

class TestAdi : public QObject
{
    Q_OBJECT
private slots:
    void rollAndPitchLimits_data()
    {
        QTest::addColumn<double>("roll");
        QTest::addColumn<double>("pitch");
        QTest::addColumn<double>("shownRoll");
        QTest::addColumn<double>("shownPitch");
        QTest::newRow("inside") << 12.5 << -30.0 << 12.5 << -30.0;
        QTest::newRow("edges") << 180.0 << 90.0 << 180.0 << 90.0;
        QTest::newRow("above") << 200.0 << 100.0 << 180.0 << 90.0;
        QTest::newRow("below") << -250.0 << -95.0 << -180.0 << -90.0;
        QTest::newRow("infinite") << qInf() << -qInf() << 180.0 << -90.0;
    }
    void rollAndPitchLimits()
    {
        QFETCH(double, roll);
        QFETCH(double, pitch);
        QADI adi;
        QSignalSpy replot(&adi, &QADI::canvasReplot);
        adi.setRoll(roll);
        adi.setPitch(pitch);
        QFETCH(double, shownRoll);
        QFETCH(double, shownPitch);
        QCOMPARE(adi.getRoll(), shownRoll);
        QCOMPARE(adi.getPitch(), shownPitch);
        QCOMPARE(replot.size(), 2);
    }

    void notANumberKeepsTheLastAngle()
    {
        QADI adi;
        QCompass compass;
        adi.setRoll(10);
        adi.setPitch(-5);
        compass.setYaw(45);
        adi.setRoll(qQNaN());
        adi.setPitch(qQNaN());
        compass.setYaw(qQNaN());
        QCOMPARE(adi.getRoll(), 10.0);
        QCOMPARE(adi.getPitch(), -5.0);
        QCOMPARE(compass.getYaw(), 45.0);
        render(adi);
        render(compass);
    }

    void yawWrap_data()
    {
        QTest::addColumn<double>("yaw");
        QTest::addColumn<double>("shown");
        QTest::newRow("0") << 0.0 << 0.0;
        QTest::newRow("-30") << -30.0 << 330.0;
        QTest::newRow("360") << 360.0 << 360.0;
        QTest::newRow("400") << 400.0 << 40.0;
        QTest::newRow("690") << 690.0 << 330.0;
        QTest::newRow("-400 one correction") << -400.0 << -40.0;
    }
    void yawWrap()
    {
        QFETCH(double, yaw);
        QFETCH(double, shown);
        QCompass compass;
        compass.setYaw(yaw);
        QCOMPARE(compass.getYaw(), shown);
    }

    void dialSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("dial");
        QTest::newRow("300x200") << QSize(300, 200) << 196;
        QTest::newRow("600x600") << QSize(600, 600) << 596;
        QTest::newRow("beyond the maximum") << QSize(900, 800) << 596;
    }
    void dialSize()
    {
        QFETCH(QSize, size);
        QFETCH(int, dial);
        QADI adi;
        QCompass compass;
        QCOMPARE(adi.minimumSize(), QSize(200, 200));
        QCOMPARE(adi.maximumSize(), QSize(600, 600));
        QCOMPARE(adi.focusPolicy(), Qt::NoFocus);
        adi.resize(size);
        compass.resize(size);
        render(adi);
        render(compass);
        QCOMPARE(adi.dialSize(), dial);
        QCOMPARE(compass.dialSize(), dial);
    }

    void levelHorizon()
    {
        QADI adi;
        const QImage image = render(adi);
        QCOMPARE(adi.dialSize(), 196);
        QCOMPARE(at(image, -40, -40), kSky);
        QCOMPARE(at(image, -40, 40), kGround);
        QCOMPARE(at(image, 0, 99), QColor(Qt::magenta)); // outside the disc nothing is painted
        // Red wing marks right and left of the centre.
        QVERIFY(isRed(at(image, 14, 0)));
        QVERIFY(isRed(at(image, -14, 0)));
    }

    void horizonStaysInsideAtSteepPitch()
    {
        // Nose up 60: the horizon stops at 40/45 of the radius below the centre,
        // so ground is left only in the thin band under it.
        QADI adi;
        adi.setPitch(60);
        const QImage image = render(adi);
        QCOMPARE(at(image, -40, 60), kSky);
        QCOMPARE(at(image, -8, 92), kGround);
        adi.setPitch(-60);
        const QImage down = render(adi);
        QCOMPARE(at(down, -40, -60), kGround);
        QCOMPARE(at(down, -8, -92), kSky);
    }

    void rollTurnsTheHorizon()
    {
        // Rolled right by 90 degrees the sky half turns clockwise to the right.
        QADI adi;
        adi.setRoll(90);
        const QImage image = render(adi);
        QCOMPARE(at(image, 40, -40), kSky);
        QCOMPARE(at(image, -40, -40), kGround);
        QADI a, b;
        a.setRoll(180);
        b.setRoll(-180);
        a.setPitch(20);
        b.setPitch(20);
        QCOMPARE(render(a), render(b));
        QADI c;
        c.setRoll(400); // limited to 180
        c.setPitch(20);
        QCOMPARE(render(c), render(a));
    }

    void compassMarker_data()
    {
        QTest::addColumn<double>("yaw");
        QTest::newRow("-30") << -30.0;
        QTest::newRow("330") << 330.0;
        QTest::newRow("690") << 690.0;
    }
    void compassMarker()
    {
        QFETCH(double, yaw);
        QCompass compass;
        compass.setYaw(yaw);
        const QImage image = render(compass);
        // The marker is 30 degrees left of N on the rim, not right of it.
        const QPoint left = polar(86, -30);
        const QPoint right = polar(86, 30);
        QVERIFY(isRed(at(image, left.x(), left.y())));
        QVERIFY(!isRed(at(image, right.x(), right.y())));
    }

    void compassCardIsFixed()
    {
        QCompass north;
        QCompass east;
        east.setYaw(90);
        const QImage a = render(north);
        const QImage b = render(east);
        // The disc is sky blue and the marker moved from the top to the right.
        QCOMPARE(at(a, -40, 30), kSky);
        QVERIFY(isRed(at(a, polar(86, 0).x(), polar(86, 0).y())));
        QVERIFY(!isRed(at(b, polar(86, 0).x(), polar(86, 0).y())));
        QVERIFY(isRed(at(b, polar(86, 90).x(), polar(86, 90).y())));
        // The needle stays north-up: blue above the centre, red below.
        QCOMPARE(at(b, 0, -40), QColor(Qt::blue));
        QCOMPARE(at(b, 0, 40), QColor(Qt::red));
    }
};

QTEST_MAIN(TestAdi)
#include "tst_adi.moc"
