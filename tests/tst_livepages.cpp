// The live data pages: label texts, the gating by link state and page, the
// decimation clocks and series caps on an injected clock, the stream-start
// commands, the INS debug actions, and the pages fed by the real link from the
// simulated module.
#include "AHRS_Dlg.h"
#include "CommandIds.h"
#include "DeviceParamTable.h"
#include "INS_Dlg.h"
#include "InstrumentDlg.h"
#include "LinkRig.h"
#include "LinkState.h"
#include "NineIMUDlg.h"
#include "PlotLegendItem.h"
#include "QADI.h"
#include "QCompass.h"
#include "ScrollingPlot.h"
#include "SimModule.h"
#include "WorkerThread.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QtTest>
#include <cstring>
#include <qcustomplot.h>

namespace {

// Looks the label up by object name among all children of the page. A name that is not there gives
// a marker text instead of a null dereference, so a renamed label fails the comparison with its
// name in the message.
QString text(QWidget &page, const char *label)
{
    auto *l = page.findChild<QLabel *>(QString::fromLatin1(label));
    return l ? l->text() : QStringLiteral("<no label %1>").arg(QString::fromLatin1(label));
}

// Returns null when the page has no such combo box. The callers use the result unchecked, so a
// wrong name ends the run instead of failing one test.
QComboBox *combo(QWidget &page, const char *name)
{
    return page.findChild<QComboBox *>(QString::fromLatin1(name));
}

// The plot is dereferenced unchecked, so its name must exist in the page. The index g counts the
// graphs in the order they were added, from 0.
QCPGraph *graph(QWidget &page, const char *plot, int g)
{
    return page.findChild<QCustomPlot *>(QString::fromLatin1(plot))->graph(g);
}

// A clock the test moves by hand, in seconds.
struct FakeClock {
    // Starts well past the longest period used here (100 ms), so the first sample a test sends is
    // due on the point, refresh and label clocks alike.
    double t = 1.0;
    template <typename Page>
    void attach(Page &page)
    {
        // The lambda keeps a pointer to this FakeClock, not a copy of t. Later changes of t are
        // therefore seen by the page at once, and the object must stay where it is and exist
        // whenever the page reads the time.
        page.plotState().clock().setSource([this] { return t; });
    }
};

// Sets the process-wide state that the pages consult when a sample arrives. Nothing is signalled,
// so a change takes effect with the next sample and leaves what is already shown as it is.
void setLink(bool up, int pageIndex)
{
    portConnectedFlag[0].store(up ? 1 : 0);
    currentPageIndex.store(uint8_t(pageIndex));
}

// Copied bytewise because many offsets in the record, such as 113 or 209, are not multiples of
// four. The caller keeps off + 4 within the array; there is no check.
void putF(QByteArray &b, int off, float v) { std::memcpy(b.data() + off, &v, 4); }
template <typename T>
void put(QByteArray &b, int off, T v)
{
    // The width written is that of T, so callers name T. put<int16_t>(b, 301, -12) writes bytes
    // 301 and 302; with T deduced from -12 it would be an int and would also write 303 and 304,
    // where the next field lies.
    std::memcpy(b.data() + off, &v, sizeof(T));
}

// Copies exactly as many bytes as the record holds, so the array passed in must be at least that
// long.
GnssInsRecord toRecord(const QByteArray &bytes)
{
    GnssInsRecord r;
    std::memcpy(r.bytes, bytes.constData(), sizeof r.bytes);
    return r;
}

// A record with a distinct value in every field the page shows.
QByteArray insRecordBytes()
{
    // The last field, two bytes at offset 310, ends exactly at 312. The bytes that are not set
    // below stay zero.
    QByteArray b(312, 0);
    // Above 2147483647, so reading the field as signed would show a negative number in the label.
    put<uint32_t>(b, 0, 4000000000u);
    // The three axes of a vector lie four bytes apart: gyro gets 0.5, 1.5, 2.5 at 8, 12, 16 and
    // att gets -20.5, -21.5, -22.5 at 209, 213, 217. These values are exact in binary, so the
    // tests can compare them without a tolerance.
    for (int i = 0; i < 3; ++i) {
        putF(b, 8 + 4 * i, 0.5f + i);        // gyro
        putF(b, 20 + 4 * i, 0.25f * (i + 1)); // accel
        putF(b, 113 + 4 * i, 10.5f + i);     // att_ahrs
        putF(b, 209 + 4 * i, -20.5f - i);    // att
    }
    putF(b, 32, 41.25f);
    // Differs from the temperature at 32, so the plot test can tell which of the two feeds the
    // fourth attitude graph. It is not exact in binary, which is why that test compares with
    // double(123.456f).
    putF(b, 97, 123.456f); // drtk_heading
    // The first eight values print as plain decimals (0.125 to 7.125). The ninth, at offset 157,
    // is small enough to force the exponent form, "1.5e-07".
    for (int i = 0; i < 9; ++i)
        putF(b, 125 + 4 * i, i == 8 ? 1.5e-7f : float(i) + 0.125f);
    // Four counters, 100 to 103, at 281, 285, 289 and 293. The last one ends where the next field,
    // at 297, begins.
    for (int i = 0; i < 4; ++i)
        put<uint32_t>(b, 281 + 4 * i, 100u + uint32_t(i));
    put<uint32_t>(b, 297, 777u);
    // Opposite signs and different sizes, so a swapped pair or an unsigned read shows up in the
    // labels.
    put<int16_t>(b, 301, -12);
    put<int16_t>(b, 303, 13);
    put<uint8_t>(b, 305, 3);
    // Above 32767: read as a signed 16-bit number it would come out as -536.
    put<uint16_t>(b, 306, 65000);
    // The two ends of the signed 16-bit range, so a wrong width or sign changes at least one of
    // the texts.
    put<int16_t>(b, 308, -32768);
    put<int16_t>(b, 310, 32767);
    return b;
}

// Sends one fixed GPS and RTK message in which only the two times vary, because a zero in either
// holds back its group of labels. The other values are chosen for their texts: 1e-7 needs an
// exponent, 123456.7 is cut to six digits, and the large integers show that position is displayed
// unscaled.
void sendIns(INS_Dlg &page, uint32_t revc, uint32_t drtkItow)
{
    page.rev_gps_from_worker(11, revc, 22, 3, 18, -399042000, 1164074000, 50000, 0.1f, -0.05f, 1e-7f, 123456.7f,
                             359.5f, 0.8f, 0.05f, 7, drtkItow, 4, 90.25f, 0.2f, 1.0f, 0.3f);
}

struct StreamCommand {
    int count = 0;
    uint16_t id = 0;
    // Start values that none of the expected commands carry, so a field that was never filled
    // cannot pass for a real 0.
    float cm1 = -1, cm2 = -1;
    uint32_t cm3 = 0, cm4 = 0;
    int32_t cm5 = 0, cm6 = 0;
    void take(uint16_t i, float a, float b, uint32_t c, uint32_t d, int32_t e, int32_t f)
    {
        // Only the last command's values are kept. The count is what reveals a command sent twice.
        ++count;
        id = i;
        cm1 = a;
        cm2 = b;
        cm3 = c;
        cm4 = d;
        cm5 = e;
        cm6 = f;
    }
};

// Makes a fresh page, asks it to start its stream for the given page index and returns what it
// sent. The functor is connected without a receiver object, so it runs inside the emit, and got is
// complete when cmd_start returns. A command sent later, for example from a timer, would be
// missed.
template <typename Page>
StreamCommand startOn(uint32_t index)
{
    Page page;
    StreamCommand got;
    QObject::connect(&page, &Page::Send_CMD_LONG_SIGNAL,
                     [&](uint16_t i, float a, float b, uint32_t c, uint32_t d, int32_t e, int32_t f) {
                         got.take(i, a, b, c, d, e, f);
                     });
    page.cmd_start(index);
    return got;
}

// The real link worker in its thread, fed by the simulated module.
struct Link : LinkRig {
    // The same baud rate as the SimModule objects in the tests that use this link.
    explicit Link(const QString &port) : LinkRig(port, 115200) {}
};

} // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows for the one it is
// named after. The pages are built anew inside each test, but link flag, current page, record
// stores, selector and bad frame counter are shared by the whole process. A test therefore has to
// write the shared values it relies on before it feeds a page.
class TestLivePages : public QObject
{
    Q_OBJECT
private slots:
    // The link's signals carry own types such as AhrsSample from the worker thread to the pages.
    // Queued delivery needs those types registered before the first signal is sent.
    void initTestCase() { registerLinkMetaTypes(); }
    // Runs before every test function and every data row, so a link taken down or a page chosen by
    // one of them does not carry over to the next.
    void init() { setLink(true, 0); }

    // The live plots' legend entries measure a name once; what they lay out and
    // draw is what the stock entries do, also after a change of name or font.
    void legendAsStock_data()
    {
        QTest::addColumn<QString>("change");
        // The empty change matches none of the branches in the test, so this row compares a second
        // drawing of the untouched plots.
        QTest::newRow("as set up") << "";
        QTest::newRow("one selected") << "select";
        QTest::newRow("renamed") << "rename";
        QTest::newRow("legend font") << "font";
        QTest::newRow("icon border") << "border";
    }
    // Builds two equal plots, gives one of them stock legend entries and compares them pixel by
    // pixel, before and after the same change to both.
    void legendAsStock()
    {
        QFETCH(QString, change);
        QCustomPlot ours, stock;
        for (QCustomPlot *plot : {&ours, &stock}) {
            plot->resize(370, 300);
            // Both plots go through the same setup, so any difference in the images can only come
            // from the legend entries exchanged below.
            ScrollingPlot::setupPlot(plot, QStringLiteral("accel"), -2, 2, {"x", "y", "z", "norm"},
                                     {Qt::red, Qt::blue, Qt::green, Qt::cyan});
            for (int g = 0; g < 4; ++g)
                plot->graph(g)->setData({0, 1, 2}, {-1.0 + g, 0.5 * g, 1.5 - g});
            plot->xAxis->setRange(0, 2);
        }
        // Without this check the test could compare stock entries with stock entries and pass
        // while proving nothing.
        QVERIFY(dynamic_cast<PlotLegendItem *>(ours.legend->item(0)));
        // clearItems deletes the entries setupPlot made. The stock ones are added in graph order,
        // so each name stands in the same row in both legends.
        stock.legend->clearItems();
        for (int g = 0; g < 4; ++g)
            stock.legend->addItem(new QCPPlottableLegendItem(stock.legend, stock.graph(g)));
        // This first drawing also makes the entries measure their names. The change that follows
        // thus meets a size already remembered, which is the case where an outdated one would
        // show.
        const QImage before = ours.toPixmap().toImage();
        QCOMPARE(before, stock.toPixmap().toImage());

        // The change is applied to both plots alike, with the stock entries serving as the
        // reference for the expected result.
        for (QCustomPlot *plot : {&ours, &stock}) {
            if (change == "select")
                plot->legend->item(1)->setSelected(true);
            if (change == "rename")
                plot->graph(2)->setName(QStringLiteral("一个长得多的名字"));
            if (change == "font")
                plot->legend->setFont(QFont(plot->legend->font().family(), 14));
            if (change == "border")
                plot->legend->setIconBorderPen(QPen(Qt::black, 3));
        }
        const QImage after = ours.toPixmap().toImage();
        QCOMPARE(after, stock.toPixmap().toImage());
        // Compares the layout itself, since a legend frame of the wrong size need not be visible
        // in every pixel comparison.
        QCOMPARE(ours.legend->outerRect(), stock.legend->outerRect());
        // Makes sure the change was visible at all. If both plots ignored it, the images would
        // still be equal and the row would pass.
        if (!change.isEmpty())
            QVERIFY(after != before);
    }

    void ahrsLabels_data()
    {
        // Each row follows one label from its text in the form to its text after the single sample
        // sent in ahrsLabels(). The initial texts use an ASCII colon in most rows and the written
        // ones a full-width colon, so both are spelled out in full.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("ax") << "label_1000" << "ACCX:  N/A" << "ACCX：0.600";
        // The input is -0.0006: three decimals round it to -0.001, with the sign kept.
        QTest::newRow("ay") << "label_1001" << "ACCY:  N/A" << "ACCY：-0.001";
        QTest::newRow("az") << "label_1002" << "ACCZ:  N/A" << "ACCZ：0.800";
        QTest::newRow("gx") << "label_1003" << "GYROX:  N/A" << "GYROX：3.000";
        QTest::newRow("gy") << "label_1004" << "GYROY:  N/A" << "GYROY：-4.000";
        QTest::newRow("gz") << "label_1005" << "GYROZ  :N/A" << "GYROZ：0.000";
        // 200 degrees is shown as it came; only the gauges on the instrument page limit it.
        QTest::newRow("roll") << "label_1006" << "ROLL:  N/A" << "ROLL：200.00";
        QTest::newRow("pitch") << "label_1007" << "PITCH:  N/A" << "PITCH：-45.68";
        QTest::newRow("yaw") << "label_1008" << "YAW:  N/A" << "YAW：-30.00";
        // The norm of the gyro values 3, -4 and 0, with four decimals where the single axes have
        // three.
        QTest::newRow("gyro norm") << "label_ahrs_gyro_norm" << "GYR_NORM：N/A" << "GYR_NORM：5.0000";
        // 0.6, -0.0006 and 0.8 give a norm of about 1.0000002, which shows as 1.0000.
        QTest::newRow("acc norm") << "label_1009" << "ACC_NORM:  N/A" << "ACC_NORM：1.0000";
        QTest::newRow("temp") << "label_1010" << "TEMP:  N/A" << "TEMP：36.60";
        QTest::newRow("mx") << "label_mx" << "MX:  N/A" << "MX：0.25";
        QTest::newRow("my") << "label_my" << "MY:  N/A" << "MY：-1.50";
        QTest::newRow("mz") << "label_mz" << "MZ:  N/A" << "MZ：1234.57";
    }
    void ahrsLabels()
    {
        QFETCH(QString, label);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // A new page for each row, as the check of the initial text needs one that has not seen a
        // sample.
        AHRS_Dlg page;
        FakeClock clock;
        clock.attach(page);
        const QByteArray name = label.toLatin1();
        QCOMPARE(text(page, name), before);
        page.displayAHRSValue_MAG(0.6f, -0.0006f, 0.8f, 3, -4, 0, 200, -45.678f, -30, 36.6f, 0.25f, -1.5f,
                                  1234.567f);
        QCOMPARE(text(page, name), after);
    }

    void instrumentLabelsShowRawValues()
    {
        // The instrument page takes values only while it is the current one, so index 1 must be
        // set before the sample is sent.
        setLink(true, 1);
        InstrumentDlg page;
        auto *adi = page.findChild<QADI *>(QStringLiteral("widgetPFD"));
        auto *compass = page.findChild<QCompass *>(QStringLiteral("widgetHSI"));
        QVERIFY(adi && compass);
        QCOMPARE(text(page, "label_1019"), QStringLiteral("GYROZ  :N/A"));
        page.displayInstrument(0.6f, -0.0006f, 0.8f, 3, -4, 0.1234f, 200, -95.5f, -30, 36.6f);
        // The gauges limit or wrap what the labels show raw: roll 200 stops at 180, pitch -95.5
        // stops at -90, and yaw -30 becomes 330 on the compass.
        QCOMPARE(adi->getRoll(), 180.0);
        QCOMPARE(adi->getPitch(), -90.0);
        QCOMPARE(compass->getYaw(), 330.0);
        // A flat list of label name and expected text in turn. The loop below steps by two and
        // reads i + 1, so the entries must stay in pairs.
        const QStringList expected{"label_1011", "ACCX：0.600",  "label_1014", "ACCY：-0.001",
                                   "label_1018", "ACCZ：0.800",  "label_1012", "GYROX：3.000",
                                   "label_1015", "GYROY：-4.000", "label_1019", "GYROZ：0.123",
                                   "label_1013", "ROLL：200.00", "label_1016", "PITCH：-95.50",
                                   "label_1020", "YAW：-30.00",  "label_1021", "TEMP：36.60"};
        for (int i = 0; i < expected.size(); i += 2)
            QCOMPARE(text(page, expected.at(i).toLatin1()), expected.at(i + 1));
    }

    // Two separate outcomes, because the AHRS page works on page 0 and on page 1: it relays its
    // samples to the instrument page. The instrument page itself moves only on page 1.
    void ahrsGating_data()
    {
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("pageIndex");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("instrumentMoves");
        QTest::newRow("link down") << false << 0 << false << false;
        QTest::newRow("link down, instrument current") << false << 1 << false << false;
        QTest::newRow("AHRS page current") << true << 0 << true << false;
        QTest::newRow("instrument page current") << true << 1 << true << true;
        QTest::newRow("parameter page current") << true << 2 << false << false;
        QTest::newRow("INS page current") << true << 8 << false << false;
    }
    void ahrsGating()
    {
        QFETCH(bool, up);
        QFETCH(int, pageIndex);
        QFETCH(bool, shown);
        QFETCH(bool, instrumentMoves);
        setLink(up, pageIndex);
        AHRS_Dlg ahrs;
        InstrumentDlg instrument;
        FakeClock clock;
        clock.attach(ahrs);
        connect(&ahrs, &AHRS_Dlg::displayInstrument, &instrument, &InstrumentDlg::displayInstrument);
        // Counts the relay apart from what the instrument page does with it. On page 0 the signal
        // goes out once and the instrument page is the one that ignores it.
        QSignalSpy relayed(&ahrs, &AHRS_Dlg::displayInstrument);
        // The arguments count up from 1, so a value tells its position: roll is the seventh, hence
        // the 7.0 expected on the gauge.
        ahrs.displayAHRSValue_MAG(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0.5f, 0.5f, 0.5f);

        QCOMPARE(text(ahrs, "label_1000") != QStringLiteral("ACCX:  N/A"), shown);
        // The plot's own data and the series behind it are checked separately, since the graph is
        // only filled at a refresh. The first sample is due for both.
        QCOMPARE(graph(ahrs, "ahrs_plot1", 0)->dataCount(), shown ? 1 : 0);
        QCOMPARE(ahrs.plotState().series(0).count(), shown ? 1 : 0);
        QCOMPARE(relayed.size(), shown ? 1 : 0);
        QCOMPARE(text(instrument, "label_1011") != QStringLiteral("ACCX:  N/A"), instrumentMoves);
        QCOMPARE(instrument.findChild<QADI *>()->getRoll(), instrumentMoves ? 7.0 : 0.0);
        // The magnetic labels do not look at the link or the page.
        QCOMPARE(text(ahrs, "label_mx"), QStringLiteral("MX：0.50"));
    }

    void ahrsDecimationAndCap()
    {
        AHRS_Dlg page;
        FakeClock clock;
        clock.attach(page);
        QSignalSpy relayed(&page, &AHRS_Dlg::displayInstrument);
        // Samples 3 ms apart: a point every 4th (12 ms), a refresh every 7th
        // (21 ms), labels and relay every 34th (102 ms).
        int k = 0;
        // k runs on across calls, so sample k always has the value k and the time 1.0 + 0.003 * k.
        // The expected values below rely on that to name a sample by its number.
        auto feed = [&](int n) {
            for (int i = 0; i < n; ++i, ++k) {
                clock.t = 1.0 + 0.003 * k;
                page.displayAHRSValue(float(k), float(k), float(k), 0, 0, 0, 0, 0, 0, 20);
            }
        };
        feed(2000);
        ScrollingPlot &plot = page.plotState();
        // Samples 0, 4, ... 1996 each add a point. That makes exactly 500, so the cap is reached
        // but nothing has been dropped yet.
        QCOMPARE(plot.series(0).count(), 500);
        QCOMPARE(plot.series(9).count(), 0); // norm only on selector item 4
        // Rounded up, because sample 0 already relays: 2000 samples give 59 relays, the last of
        // them at sample 34 * 58 = 1972.
        QCOMPARE(relayed.size(), (2000 + 33) / 34);
        QCOMPARE(relayed.last().at(0).toFloat(), float(34 * ((2000 - 1) / 34)));
        // The last refresh came at sample 1995 (every 7th), and showed the
        // 499 points appended up to then.
        QCOMPARE(graph(page, "ahrs_plot1", 0)->dataCount(), 499);
        auto *plot1 = page.findChild<QCustomPlot *>(QStringLiteral("ahrs_plot1"));
        // The right edge of the axis is the time of the last refresh, not of the last sample: 1995
        // is 7 * 285, and the samples up to 1999 came too soon for another one.
        QCOMPARE(plot1->xAxis->range().upper, 1.0 + 0.003 * 1995);
        QCOMPARE(plot1->xAxis->range().size(), 5.0);

        feed(400); // 100 more points: the oldest 100 go
        QCOMPARE(plot.series(0).count(), 500);
        // 600 points were made in all and the first 100 dropped, which were samples 0 to 396. The
        // oldest one left is sample 400, in its value as well as its time.
        QCOMPARE(plot.series(0).values().first(), 400.0);
        QCOMPARE(plot.series(0).keys().first(), 1.0 + 0.003 * 400);

        // "ax" only: the other axes stop; a full one loses one point and stays at 499.
        combo(page, "comboBox_module_14")->setCurrentIndex(1);
        // 100 points for x. The full y and z series do not shrink with each of them: they lose one
        // point and then stay.
        feed(400);
        QCOMPARE(plot.series(0).count(), 500);
        QCOMPARE(plot.series(1).count(), 499);
        QCOMPARE(plot.series(2).count(), 499);
        QCOMPARE(plot.series(9).count(), 0);
        // "norm": only the fourth graph grows.
        combo(page, "comboBox_module_14")->setCurrentIndex(4);
        feed(40);
        // 40 samples at one point in four. This series was empty until now, as the norm is not
        // recorded under the earlier selections.
        QCOMPARE(plot.series(9).count(), 10);
        // The x series is now deselected too and goes from 500 to 499, as y and z did before.
        QCOMPARE(plot.series(0).count(), 499);
        QCOMPARE(plot.series(3).count(), 500); // the gyro plot still on "All"
    }

    void ahrsFirstSampleRunsAllClocks()
    {
        AHRS_Dlg page;
        FakeClock clock;
        clock.attach(page);
        QSignalSpy relayed(&page, &AHRS_Dlg::displayInstrument);
        clock.t = 0.005; // too close to the start: nothing is due yet
        page.displayAHRSValue(1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
        QCOMPARE(page.plotState().series(0).count(), 0);
        QCOMPARE(relayed.size(), 0);
        clock.t = 0.2;
        page.displayAHRSValue(1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
        // At 0.2 s every period has passed, so one sample adds a point, relays and refreshes.
        QCOMPARE(page.plotState().series(0).count(), 1);
        QCOMPARE(relayed.size(), 1);
        // The graph already holds the point from this same call, which shows that the point is
        // added before the refresh and not after it.
        QCOMPARE(graph(page, "ahrs_plot3", 0)->dataCount(), 1);
    }

    void streamStart_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<uint>("index");
        QTest::addColumn<float>("streamId");
        // Page kinds: 0 AHRS, 1 instrument, 7 nine-axis, 8 INS.
        const int pages[] = {0, 1, 7, 8};
        const uint indexes[] = {0, 1, 2, 7, 8, 9};
        // Indexed by page number. Only entries 0, 1, 7 and 8 are read, and the zeros between them
        // just fill the gap.
        const float ids[] = {1.0f, 1.0f, 0, 0, 0, 0, 0, 2.0f, 6.0f};
        // Pairs every page with every index, which gives 24 rows. Only the four in which the index
        // is the page's own expect a command; -1 marks the others.
        for (int p : pages)
            for (uint i : indexes)
                QTest::addRow("page %d, index %u", p, i) << p << i << (uint(p) == i ? ids[p] : -1.0f);
    }
    void streamStart()
    {
        QFETCH(int, page);
        QFETCH(uint, index);
        QFETCH(float, streamId);
        StreamCommand got;
        switch (page) {
        case 0: got = startOn<AHRS_Dlg>(index); break;
        case 1: got = startOn<InstrumentDlg>(index); break;
        case 7: got = startOn<NineIMUDlg>(index); break;
        default: got = startOn<INS_Dlg>(index); break;
        }
        // A page must keep silent when the start is meant for another page. No fields were filled
        // then, so the comparisons below do not apply.
        if (streamId < 0) {
            QCOMPARE(got.count, 0);
            return;
        }
        QCOMPARE(got.count, 1);
        // The same command number that the simulated module waits for in ahrsFromTheLink().
        QCOMPARE(got.id, uint16_t(3));
        QCOMPARE(got.cm1, streamId);
        QCOMPARE(got.cm2, 0.0f);
        QCOMPARE(got.cm3, CommandIds::StreamGuardWord1);
        QCOMPARE(got.cm4, CommandIds::StreamGuardWord2);
        QCOMPARE(got.cm5, 100);
        QCOMPARE(got.cm6, 200);
    }

    void nineAxisRecordSelector()
    {
        // A value other than 0 left in the shared selector, so that the check for 0 below proves
        // that creating the page resets it.
        nineImuSelect.store(9);
        NineIMUDlg page;
        QComboBox *sel = combo(page, "comboBox_module_9imu_select");
        // Records 0 to 32, so the item index and the record number are the same.
        QCOMPARE(sel->count(), 33);
        QCOMPARE(sel->itemText(32), QStringLiteral("32"));
        QCOMPARE(nineImuSelect.load(), uint8_t(0));
        // The form's connection by name and the page's own are one: one line per change.
        static int lines = 0;
        // The handler is a plain function and cannot capture, hence the static counter. Its
        // initialiser runs only once per process, so it is set back here.
        lines = 0;
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
                if (m == QStringLiteral("nine_imu_select:32"))
                    ++lines;
            });
        sel->setCurrentIndex(32);
        // Put back before the comparisons, since a failing QCOMPARE leaves the function at once
        // and would keep this handler, which drops every message, installed for the later tests.
        qInstallMessageHandler(previous);
        QCOMPARE(lines, 1);
        QCOMPARE(nineImuSelect.load(), uint8_t(32));
        sel->clear(); // reports -1: the record stays a valid one
        QCOMPARE(nineImuSelect.load(), uint8_t(32));
    }

    void nineAxisLabelsFromChosenRecord()
    {
        NineIMUDlg page;
        FakeClock clock;
        clock.attach(page);
        // Each value names its place: record 5 holds 5.1 to 5.7. A label that shows the wrong
        // record or the wrong column is recognised by its text.
        ModuleRawFrame frame{};
        for (int k = 0; k < 33; ++k)
            for (int i = 0; i < 7; ++i)
                frame.record[k][i] = float(k) + 0.1f * float(i + 1);
        moduleRawFrame.write(frame);
        combo(page, "comboBox_module_9imu_select")->setCurrentIndex(5);
        // Choosing a record changes no label by itself; the texts wait for the next sample.
        QCOMPARE(text(page, "label_1022"), QStringLiteral("ACCX:  N/A"));

        // With the link down, neither labels nor plot may follow, even though this page is the
        // current one.
        setLink(false, 7);
        page.display9IMU(3, 4, 0, 1, 1, 1, 0, 0, 0, 25);
        QCOMPARE(text(page, "label_1022"), QStringLiteral("ACCX:  N/A"));
        QCOMPARE(graph(page, "nine_imu_plot1", 0)->dataCount(), 0);

        setLink(true, 7);
        // The sample differs from the record on purpose. The axes and the temperature come from
        // the chosen record (5.100, not 3; 5.70, not 25), while the norm of 3, 4 and 0 comes from
        // the sample.
        page.display9IMU(3, 4, 0, 1, 1, 1, 0, 0, 0, 25);
        QCOMPARE(text(page, "label_1022"), QStringLiteral("ACCX：5.100"));
        QCOMPARE(text(page, "label_1025"), QStringLiteral("ACCY：5.200"));
        QCOMPARE(text(page, "label_1029"), QStringLiteral("ACCZ：5.300"));
        QCOMPARE(text(page, "label_1023"), QStringLiteral("GYROX：5.400"));
        QCOMPARE(text(page, "label_1026"), QStringLiteral("GYROY：5.500"));
        QCOMPARE(text(page, "label_1030"), QStringLiteral("GYROZ：5.600"));
        QCOMPARE(text(page, "label_1028"), QStringLiteral("ACC_NORM：5.0000")); // from the sample
        QCOMPARE(text(page, "label_1032"), QStringLiteral("TEMP：5.70"));
        QCOMPARE(graph(page, "nine_imu_plot3", 3)->dataCount(), 1); // temp on the attitude plot
    }

    void nineAxisKeepsOnlyItsWindow()
    {
        NineIMUDlg page;
        FakeClock clock;
        clock.attach(page);
        setLink(true, 7);
        // 60 s of samples every 3 ms: a point every 12 ms, a refresh every 102 ms.
        for (int k = 0; k < 20000; ++k) {
            clock.t = 1.0 + 0.003 * k;
            page.display9IMU(float(k), 0, 0, 0, 0, 0, 0, 0, 0, 0);
        }
        const double now = clock.t;
        QCPGraph *g = graph(page, "nine_imu_plot1", 0);
        // Ten seconds at one point per 12 ms are about 833 points. The margin of 10 covers the 102
        // ms between two refreshes, in which 8 or 9 points gather.
        QVERIFY2(g->dataCount() <= 10.0 / 0.012 + 10, qPrintable(QString::number(g->dataCount())));
        QVERIFY(g->dataCount() >= 10.0 / 0.012 - 10);
        // The graph was last filled at a refresh up to 102 ms before now, so its oldest point may
        // lie that much further back than ten seconds.
        QVERIFY(g->data()->constBegin()->key >= now - 10.0 - 0.11);
        auto *plot = page.findChild<QCustomPlot *>(QStringLiteral("nine_imu_plot1"));
        // The width is the difference of two computed limits and may miss 10 by a rounding error.
        QVERIFY(qAbs(plot->xAxis->range().size() - 10.0) < 1e-9);
        // A deselected graph keeps its data until it scrolls out.
        combo(page, "comboBox_module_27")->setCurrentIndex(4);
        // Another 1.2 s, far less than the window of ten, so the deselected series still has
        // points and last() below has something to return.
        for (int k = 20000; k < 20400; ++k) {
            clock.t = 1.0 + 0.003 * k;
            page.display9IMU(float(k), 0, 0, 0, 0, 0, 0, 0, 0, 0);
        }
        // The newest point of the deselected series is older than sample 20000, so nothing was
        // added after the switch.
        QVERIFY(page.plotState().series(0).keys().last() < 1.0 + 0.003 * 20000);
        QVERIFY(page.plotState().series(3).keys().last() > 1.0 + 0.003 * 20390);
    }

    void insLabels_data()
    {
        // The expected texts come from three sources: the bytes of insRecordBytes(), the arguments
        // of sendIns(page, 5, 9) and the bad frame counter. Floats appear with up to six
        // significant digits and no trailing zeros, so 123456.7 reads 123457 and 1e-7 reads 1e-07.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("expected");
        QTest::newRow("time_us") << "label_ins_debug_imu_2" << "4000000000";
        QTest::newRow("gyro x") << "label_ins_debug_imu_3" << "0.5";
        QTest::newRow("gyro z") << "label_ins_debug_imu_7" << "2.5";
        QTest::newRow("accel y") << "label_ins_debug_imu_11" << "0.5";
        QTest::newRow("temperature") << "label_ins_debug_imu_15" << "41.25";
        QTest::newRow("att roll") << "label_ins_debug_imu_17" << "-20.5";
        QTest::newRow("att yaw") << "label_ins_debug_imu_21" << "-22.5";
        QTest::newRow("att_ahrs 2") << "label_ins_debug_imu_27" << "12.5";
        QTest::newRow("pk0") << "label_ins_debug_drtk_38" << "pk0:0.125";
        QTest::newRow("pk7") << "label_ins_debug_drtk_64" << "pk7:7.125";
        QTest::newRow("pk8 exponent") << "label_ins_debug_drtk_65" << "pk8:1.5e-07";
        QTest::newRow("KF_rev 0") << "label_ins_debug_drtk_14" << "100";
        QTest::newRow("KF_rev 3") << "label_ins_debug_drtk_23" << "103";
        QTest::newRow("od t") << "label_ins_debug_od10" << "777";
        QTest::newRow("vel_l") << "label_ins_debug_od2" << "-12";
        QTest::newRow("vel_r") << "label_ins_debug_od4" << "13";
        QTest::newRow("gear") << "label_ins_debug_od6" << "3";
        QTest::newRow("od_k") << "label_ins_debug_od8" << "65000";
        QTest::newRow("inst_p") << "label_ins_debug_od12" << "-32768";
        QTest::newRow("inst_y") << "label_ins_debug_od14" << "32767";
        QTest::newRow("packet loss") << "label_ins_debug_drtk_66" << "丢包:7";
        QTest::newRow("itow") << "label_ins_debug_gps_2" << "22";
        // The revc argument of sendIns(), here 5.
        QTest::newRow("rev_t") << "label_ins_debug_gps_3" << "5";
        QTest::newRow("pps_t") << "label_ins_debug_gps_5" << "11";
        QTest::newRow("lat raw") << "label_ins_debug_gps_7" << "-399042000";
        QTest::newRow("lon raw") << "label_ins_debug_gps_9" << "1164074000";
        QTest::newRow("alt raw") << "label_ins_debug_gps_11" << "50000";
        QTest::newRow("fixtype") << "label_ins_debug_gps_13" << "3";
        QTest::newRow("numSV") << "label_ins_debug_gps_15" << "18";
        QTest::newRow("vd exponent") << "label_ins_debug_gps_23" << "1e-07";
        QTest::newRow("gspeed 6 digits") << "label_ins_debug_gps_27" << "123457";
        QTest::newRow("headMot") << "label_ins_debug_gps_29" << "359.5";
        QTest::newRow("diff_age") << "label_ins_debug_gps_36" << "7";
        // The drtkItow argument of sendIns(), here 9.
        QTest::newRow("drtk itow") << "label_ins_debug_drtk_2" << "9";
        QTest::newRow("drtk fixtype") << "label_ins_debug_drtk_3" << "4";
        QTest::newRow("drtk heading") << "label_ins_debug_drtk_5" << "90.25";
        QTest::newRow("drtk pitch_std") << "label_ins_debug_drtk_11" << "0.3";
    }
    void insLabels()
    {
        QFETCH(QString, label);
        QFETCH(QString, expected);
        INS_Dlg page;
        FakeClock clock;
        clock.attach(page);
        badFrameCount.store(7);
        // Written before the message is sent, because the message does not carry the record: the
        // page reads it from the shared store when the message arrives.
        gnssInsRecord.write(toRecord(insRecordBytes()));
        // Four labels have a prefix in their initial text and the rest read plain N/A. The packet
        // loss label starts with a full-width colon, unlike the text later written to it.
        QCOMPARE(text(page, label.toLatin1()), label == "label_ins_debug_drtk_66" ? QStringLiteral("丢包：N/A")
                                               : label == "label_ins_debug_drtk_38" ? QStringLiteral("pk0:N/A")
                                               : label == "label_ins_debug_drtk_64" ? QStringLiteral("pk7:N/A")
                                               : label == "label_ins_debug_drtk_65" ? QStringLiteral("pk8:N/A")
                                                                                    : QStringLiteral("N/A"));
        // Both times are non-zero, so the GPS and RTK groups are shown along with the record
        // labels.
        sendIns(page, 5, 9);
        QCOMPARE(text(page, label.toLatin1()), expected);
        // The counter is shared by the whole process, so it goes back to 0 for the tests that
        // follow.
        badFrameCount.store(0);
    }

    void insGroupsWaitForTheirTimes()
    {
        INS_Dlg page;
        FakeClock clock;
        clock.attach(page);
        gnssInsRecord.write(toRecord(insRecordBytes()));
        // No GPS receive time and no RTK time: those groups stay, the rest is shown.
        sendIns(page, 0, 0);
        QCOMPARE(text(page, "label_ins_debug_gps_2"), QStringLiteral("N/A"));
        QCOMPARE(text(page, "label_ins_debug_drtk_2"), QStringLiteral("N/A"));
        QCOMPARE(text(page, "label_ins_debug_imu_2"), QStringLiteral("4000000000"));
        // Real time, while the injected clock stands still. It gives any delayed update of the
        // page the chance to run, and the group must still be untouched.
        QTest::qWait(150);
        QCOMPARE(text(page, "label_ins_debug_gps_2"), QStringLiteral("N/A"));

        // A GPS time: the group is shown at once (the first in 100 ms)...
        clock.t += 0.2;
        sendIns(page, 5, 0);
        QCOMPARE(text(page, "label_ins_debug_gps_3"), QStringLiteral("5"));
        QCOMPARE(text(page, "label_ins_debug_drtk_2"), QStringLiteral("N/A"));
        // ...and the newest of a burst within 100 ms follows, even when no
        // later message comes.
        QByteArray changed = insRecordBytes();
        // Only the record's time changes, from 4000000000 to 1, so its label tells which of the
        // two records was shown last.
        put<uint32_t>(changed, 0, 1u);
        gnssInsRecord.write(toRecord(changed));
        clock.t += 0.01;
        // Ten milliseconds after the last display, so this value is too early and is replaced by
        // the 8 that follows.
        sendIns(page, 6, 0);
        clock.t += 0.01;
        sendIns(page, 8, 9);
        // The wait runs the event loop without sending anything, so the 8 can only come from an
        // update the page has scheduled for itself. The RTK group, which got its first time with
        // the same message, comes along with it.
        QTRY_COMPARE_WITH_TIMEOUT(text(page, "label_ins_debug_gps_3"), QStringLiteral("8"), 1000);
        QCOMPARE(text(page, "label_ins_debug_drtk_2"), QStringLiteral("9"));
        // The record labels keep their own 100 ms clock.
        QCOMPARE(text(page, "label_ins_debug_imu_2"), QStringLiteral("4000000000"));
        clock.t += 0.2;
        // The record labels are due again and show the new record, while the zero GPS time leaves
        // the 8 standing.
        sendIns(page, 0, 0);
        QCOMPARE(text(page, "label_ins_debug_imu_2"), QStringLiteral("1"));
        QCOMPARE(text(page, "label_ins_debug_gps_3"), QStringLiteral("8"));
    }

    void insPlotsAndCap()
    {
        INS_Dlg page;
        FakeClock clock;
        clock.attach(page);
        gnssInsRecord.write(toRecord(insRecordBytes()));
        setLink(false, 8);
        sendIns(page, 5, 9);
        QCOMPARE(page.plotState().series(0).count(), 0); // link down: labels only
        QCOMPARE(text(page, "label_ins_debug_imu_2"), QStringLiteral("4000000000"));

        setLink(true, 8);
        // Starts a second after the clock's initial value, so the first sample is due although one
        // was already sent. 2400 samples make 600 points, 100 more than a series keeps.
        for (int k = 0; k < 2400; ++k) { // a point every 12 ms: 600 points
            clock.t = 2.0 + 0.003 * k;
            sendIns(page, 5, 9);
        }
        ScrollingPlot &plot = page.plotState();
        // Series 0 to 10, covering all the graphs of the page: accel from 0, gyro from 4, attitude
        // from 7 and the RTK heading at 10.
        for (int s = 0; s < 11; ++s)
            QCOMPARE(plot.series(s).count(), 500);
        QCOMPARE(plot.series(0).values().last(), 0.25);  // accel x from the record
        QCOMPARE(plot.series(4).values().last(), 0.5);   // gyro x
        QCOMPARE(plot.series(7).values().last(), -20.5); // att roll
        QCOMPARE(plot.series(10).values().last(), double(123.456f)); // RTK heading, not temp
        QCOMPARE(graph(page, "ins_debug_plot3", 3)->dataCount(), 500);

        combo(page, "comboBox_module_25")->setCurrentIndex(4); // heading only
        // Ten more points for the heading only. The attitude series drop to 499, while series 0
        // belongs to another plot and stays full.
        for (int k = 2400; k < 2440; ++k) {
            clock.t = 2.0 + 0.003 * k;
            sendIns(page, 5, 9);
        }
        QCOMPARE(plot.series(7).count(), 499);
        QCOMPARE(plot.series(10).count(), 500);
        QCOMPARE(plot.series(0).count(), 500);
    }

    void insDebugButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<float>("value");
        QTest::newRow("RTK loss") << "pushButton_ins_debug1" << "模拟断开RTK" << 88.0f;
        QTest::newRow("filter reset") << "pushButton_ins_debug2" << "复位滤波器" << 99.0f;
        QTest::newRow("RTK back") << "pushButton_ins_debug3" << "恢复RTK" << 66.0f;
    }
    void insDebugButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, caption);
        QFETCH(float, value);
        INS_Dlg page;
        auto *b = page.findChild<QPushButton *>(button);
        QVERIFY(b);
        QCOMPARE(b->text(), caption);
        QSignalSpy sent(&page, &INS_Dlg::signal_set_normal_param_one_param);
        QCOMPARE(text(page, "label_ins_debug_param_set_status"), QString());
        // click() runs the connected slots before it returns, so the signal, the stored value and
        // the status can be checked without waiting.
        b->click();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).at(0).toFloat(), value);
        // The number of the parameter that all three buttons write; they differ only in the value.
        QCOMPARE(sent.at(0).at(1).toUInt(), 114u);
        QCOMPARE(deviceParam(114), value); // stored before the signal goes out
        QCOMPARE(text(page, "label_ins_debug_param_set_status"), QStringLiteral("N/A"));
    }

    // The real link against the simulated module: the page starts the stream
    // and its labels and plots follow what the module sends.
    void ahrsFromTheLink()
    {
        // The simulated module must be running before the link is made, since the link is given
        // its port name.
        SimModule sim{115200};
        QVERIFY(sim.start());
        SimAhrsSample s;
        s.roll = -2.5f;
        s.pitch = 1.25f;
        s.yaw = 359.0f;
        s.acc[0] = 0.6f;
        s.acc[2] = 0.8f;
        s.gyro[1] = 0.5f;
        s.temp = 36.6f;
        s.mag[0] = 0.2f;
        sim.setAhrs(s);
        sim.setStreamRate(500);

        // On page 1 both pages are fed: the AHRS page also takes samples there and relays them to
        // the instrument page.
        setLink(true, 1);
        AHRS_Dlg ahrs;
        InstrumentDlg instrument;
        Link link(sim.portName());
        // The slots are overloaded, so qOverload picks the version that takes the whole sample as
        // the signal sends it.
        connect(link.worker, &WorkerThread::signal_sendAHRSValue, &ahrs, qOverload<AhrsSample>(&AHRS_Dlg::displayAHRSValue));
        connect(link.worker, &WorkerThread::signal_sendMavAHRSValue_MAG, &ahrs,
                qOverload<AhrsMagSample>(&AHRS_Dlg::displayAHRSValue_MAG));
        connect(&ahrs, &AHRS_Dlg::displayInstrument, &instrument, &InstrumentDlg::displayInstrument);
        connect(&instrument, &InstrumentDlg::Send_CMD_LONG_SIGNAL, link.worker, &WorkerThread::Send_CMD_LONG);
        // Set up before the link starts, so the signal that reports the open port cannot slip by.
        ThreadSpy opened(link.worker, &WorkerThread::signal_connectIsSuccess);
        link.start();
        QTRY_COMPARE(opened.size(), 1);
        // The command goes out only after the port is open. Page 1 starts the stream here, and the
        // AHRS page lives from the same data.
        instrument.cmd_start(1);
        QVERIFY(sim.waitForCommand(3, 3000));
        QCOMPARE(sim.stream(), SimStream::Ahrs);
        QTRY_COMPARE(text(ahrs, "label_1006"), QStringLiteral("ROLL：-2.50"));
        // No waiting needed: the norm label is written for the same sample as the roll label just
        // seen.
        QCOMPARE(text(ahrs, "label_1009"), QStringLiteral("ACC_NORM：1.0000"));
        QTRY_COMPARE(text(instrument, "label_1020"), QStringLiteral("YAW：359.00"));
        QCOMPARE(instrument.findChild<QADI *>()->getPitch(), 1.25);
        QTRY_VERIFY(graph(ahrs, "ahrs_plot3", 0)->dataCount() > 20);
        // The first point ever plotted already has the module's value, so no default value got in
        // before the stream.
        QCOMPARE(graph(ahrs, "ahrs_plot3", 0)->data()->constBegin()->value, -2.5);

        // With the magnetic message the field labels follow as well.
        sim.setAhrsWithMag(true);
        QTRY_COMPARE(text(ahrs, "label_mx"), QStringLiteral("MX：0.20"));
        // Ends the stream before the link and the module are destroyed at the end of the function.
        sim.stopStream();
    }

    void nineAxisAndInsFromTheLink()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        // 33 records of 7 values in one flat array. Record 3 starts at index 21 and gets 1.5 to
        // 7.5; all others stay 0, so a wrong record shows as 0.000.
        QVector<float> nine(33 * 7, 0.0f);
        for (int i = 0; i < 7; ++i)
            nine[3 * 7 + i] = 1.5f + float(i);
        sim.setNine(1234, nine);
        SimInsSample ins;
        // This time and drtkItow must not be 0, or the page would hold back the GPS and RTK labels
        // checked below.
        ins.revcTimeUs = 120;
        ins.itow = 345600;
        ins.lat = 399042000;
        ins.drtkItow = 345600;
        ins.drtkHeading = 91.5f;
        sim.setIns(ins);
        sim.setStreamRate(500);

        setLink(true, 7);
        NineIMUDlg nineDlg;
        INS_Dlg insDlg;
        Link link(sim.portName());
        connect(link.worker, &WorkerThread::signal_send9IMU, &nineDlg, qOverload<AhrsSample>(&NineIMUDlg::display9IMU));
        connect(link.worker, &WorkerThread::signal_gps_from_worker, &insDlg, &INS_Dlg::rev_gps_from_worker);
        connect(&nineDlg, &NineIMUDlg::Send_CMD_LONG_SIGNAL, link.worker, &WorkerThread::Send_CMD_LONG);
        connect(&insDlg, &INS_Dlg::Send_CMD_LONG_SIGNAL, link.worker, &WorkerThread::Send_CMD_LONG);
        ThreadSpy opened(link.worker, &WorkerThread::signal_connectIsSuccess);
        link.start();
        QTRY_COMPARE(opened.size(), 1);

        // Chosen before the stream starts, so the first sample shown already comes from record 3.
        combo(nineDlg, "comboBox_module_9imu_select")->setCurrentIndex(3);
        nineDlg.cmd_start(7);
        QTRY_COMPARE(sim.stream(), SimStream::Nine);
        QTRY_COMPARE(text(nineDlg, "label_1022"), QStringLiteral("ACCX：1.500"));
        QCOMPARE(text(nineDlg, "label_1032"), QStringLiteral("TEMP：7.50"));
        QTRY_VERIFY(graph(nineDlg, "nine_imu_plot2", 0)->dataCount() > 10);
        // The newest point of the first gyro graph: the fourth value of record 3, 1.5 + 3.
        // constEnd() points past the data, hence the step back.
        QCOMPARE((graph(nineDlg, "nine_imu_plot2", 0)->data()->constEnd() - 1)->value, 4.5);

        // The current page changes before the start command, so that the INS samples find their
        // own page current. The module then leaves the nine-axis stream for the INS one.
        currentPageIndex.store(8);
        insDlg.cmd_start(8);
        QTRY_COMPARE(sim.stream(), SimStream::Ins);
        // Latitude is shown as the raw integer here too, as it came over the link.
        QTRY_COMPARE(text(insDlg, "label_ins_debug_gps_7"), QStringLiteral("399042000"));
        QCOMPARE(text(insDlg, "label_ins_debug_drtk_5"), QStringLiteral("91.5"));
        QTRY_VERIFY(graph(insDlg, "ins_debug_plot3", 3)->dataCount() > 10);
        QCOMPARE((graph(insDlg, "ins_debug_plot3", 3)->data()->constEnd() - 1)->value, 91.5);
        sim.stopStream();
    }
};

// Creates the QApplication that the widgets need and runs the test slots. The include after it
// brings in the generated code for the Q_OBJECT class, which is defined in this source file and
// not in a header.
QTEST_MAIN(TestLivePages)
#include "tst_livepages.moc"
