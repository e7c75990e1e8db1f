// The live pages through the real main window: connect to the simulated module,
// press "模式启动" on a page and watch the page follow the module's values; an
// INS debug button reaches the module's parameter table.
#include "AppSettings.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "QADI.h"
#include "QCompass.h"
#include "SimModule.h"
#include "WindowRig.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <qcustomplot.h>

namespace {

template <typename T = QLabel>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no widget %s", name);
    return c;
}

QString text(QWidget *w, const char *name)
{
    return child<QLabel>(w, name)->text();
}

QCPGraph *graph(QWidget *w, const char *plot, int g)
{
    return child<QCustomPlot>(w, plot)->graph(g);
}

} // namespace


namespace {
// The stream request that went out last: an identity request answered late
// may still arrive after it on a busy machine.
HostCommand lastStreamCommand(const SimModule &sim)
{
    const QVector<HostCommand> all = sim.commands();
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (it->id == 3)
            return *it;
    return {};
}
} // namespace

class TestLivePagesWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerLinkMetaTypes();
        latencySetting = 0; // no FTDI latency change on a pseudo-terminal
        sim.reset(new SimModule{115200});
        QVERIFY(sim->start());
        sim->setStreamRate(500);
        appSettings()->clear();
        appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{sim->portName()});
        appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);
        window.reset(new MainWindow);
        window->show();
        QVERIFY(connectWindowTo(*window, sim->portName()));
    }
    void cleanupTestCase()
    {
        sim->stopStream();
        if (portConnectedFlag[0].load())
            QTest::mouseClick(child<QPushButton>(window.get(), "pushButton_connect"), Qt::LeftButton);
        window.reset();
        sim->stop();
    }
    void cleanup() { sim->stopStream(); }

    void ahrsAndInstrument()
    {
        SimAhrsSample s;
        s.roll = 200.0f; // drawn at 180, shown raw
        s.pitch = -12.5f;
        s.yaw = -30.0f;
        s.acc[0] = 0.6f;
        s.acc[2] = 0.8f;
        s.gyro[2] = 3.0f;
        s.temp = 36.6f;
        sim->setAhrs(s);
        QWidget *ahrs = window->page(0);
        QWidget *instrument = window->page(1);

        window->showPage(0);
        QVERIFY(sim->waitForCommand(1, 3000)); // identity requests have gone out
        sim->clearCommands();
        QTest::mouseClick(child<QPushButton>(window.get(), "pushButton_test"), Qt::LeftButton);
        QVERIFY(sim->waitForCommand(3, 3000));
        QCOMPARE(lastStreamCommand(*sim).cm1, 1.0f);
        QCOMPARE(sim->stream(), SimStream::Ahrs);
        QTRY_COMPARE(text(ahrs, "label_1006"), QStringLiteral("ROLL：200.00"));
        QCOMPARE(text(ahrs, "label_1005"), QStringLiteral("GYROZ：3.000"));
        QCOMPARE(text(ahrs, "label_1009"), QStringLiteral("ACC_NORM：1.0000"));
        QTRY_VERIFY(graph(ahrs, "ahrs_plot1", 0)->dataCount() > 20);
        QCOMPARE((graph(ahrs, "ahrs_plot1", 0)->data()->constEnd() - 1)->value, double(0.6f));
        // On the AHRS page the instrument page receives the relay but stays put.
        QCOMPARE(text(instrument, "label_1020"), QStringLiteral("YAW:  N/A"));

        // The module follows a new value.
        s.acc[0] = -0.25f;
        sim->setAhrs(s);
        QTRY_COMPARE(text(ahrs, "label_1000"), QStringLiteral("ACCX：-0.250"));

        // Hidden plots are not rendered while the stream goes on; shown again
        // they are redrawn with the data that came meanwhile.
        auto *plot1 = child<QCustomPlot>(ahrs, "ahrs_plot1");
        QSignalSpy replots(plot1, &QCustomPlot::afterReplot);
        QTRY_VERIFY(replots.size() > 3);
        window->showPage(1);
        QTRY_COMPARE(text(instrument, "label_1020"), QStringLiteral("YAW：-30.00"));
        replots.clear();
        const double shownUpTo = plot1->xAxis->range().upper;
        QTest::qWait(300);
        QCOMPARE(replots.size(), 0);
        QVERIFY(plot1->xAxis->range().upper > shownUpTo + 0.2); // the data still follows
        window->showPage(0);
        QTRY_VERIFY(replots.size() > 0);
        window->showPage(1);
        QCOMPARE(child<QADI>(instrument, "widgetPFD")->getRoll(), 180.0);
        QCOMPARE(child<QADI>(instrument, "widgetPFD")->getPitch(), -12.5);
        QCOMPARE(child<QCompass>(instrument, "widgetHSI")->getYaw(), 330.0);

        // Any page from 2 on: the AHRS page stops following.
        window->showPage(2);
        s.acc[0] = 0.5f;
        sim->setAhrs(s);
        QTest::qWait(300);
        QCOMPARE(text(ahrs, "label_1000"), QStringLiteral("ACCX：-0.250"));
    }

    void nineAxis()
    {
        QVector<float> nine(33 * 7, 0.0f);
        for (int i = 0; i < 7; ++i)
            nine[4 * 7 + i] = -1.5f - float(i);
        sim->setNine(77, nine);
        QWidget *page = window->page(7);
        window->showPage(7);
        child<QComboBox>(page, "comboBox_module_9imu_select")->setCurrentIndex(4);
        sim->clearCommands();
        QTest::mouseClick(child<QPushButton>(window.get(), "pushButton_test"), Qt::LeftButton);
        QVERIFY(sim->waitForCommand(3, 3000));
        QCOMPARE(lastStreamCommand(*sim).cm1, 2.0f);
        QTRY_COMPARE(text(page, "label_1022"), QStringLiteral("ACCX：-1.500"));
        QCOMPARE(text(page, "label_1030"), QStringLiteral("GYROZ：-6.500"));
        QCOMPARE(text(page, "label_1032"), QStringLiteral("TEMP：-7.50"));
        QTRY_VERIFY(graph(page, "nine_imu_plot2", 2)->dataCount() > 10);
        QCOMPARE((graph(page, "nine_imu_plot2", 2)->data()->constEnd() - 1)->value, -6.5);
    }

    void ins()
    {
        SimInsSample s;
        s.revcTimeUs = 120;
        s.itow = 345600;
        s.lat = 399042000;
        s.numSv = 21;
        s.drtkItow = 345600;
        s.drtkHeading = 271.25f;
        QByteArray base = SimModule::insFiller();
        const float accX = 0.375f;
        std::memcpy(base.data() + 20, &accX, 4);
        sim->setIns(s, base);
        QWidget *page = window->page(8);
        window->showPage(8);
        sim->clearCommands();
        QTest::mouseClick(child<QPushButton>(window.get(), "pushButton_test"), Qt::LeftButton);
        QVERIFY(sim->waitForCommand(3, 3000));
        QCOMPARE(lastStreamCommand(*sim).cm1, 6.0f);
        QTRY_COMPARE(text(page, "label_ins_debug_gps_7"), QStringLiteral("399042000"));
        QCOMPARE(text(page, "label_ins_debug_gps_15"), QStringLiteral("21"));
        QTRY_COMPARE(text(page, "label_ins_debug_drtk_5"), QStringLiteral("271.25"));
        QTRY_COMPARE(text(page, "label_ins_debug_imu_9"), QStringLiteral("0.375"));
        QTRY_VERIFY(graph(page, "ins_debug_plot3", 3)->dataCount() > 10);
        QCOMPARE((graph(page, "ins_debug_plot3", 3)->data()->constEnd() - 1)->value, 271.25);
        QCOMPARE((graph(page, "ins_debug_plot1", 0)->data()->constEnd() - 1)->value, 0.375);

        // "模拟断开RTK" writes parameter 114 of the module.
        sim->stopStream();
        const int before = sim->paramEntryWrites(114);
        child<QPushButton>(page, "pushButton_ins_debug1")->click();
        QCOMPARE(text(page, "label_ins_debug_param_set_status"), QStringLiteral("N/A"));
        QTRY_VERIFY_WITH_TIMEOUT(sim->paramEntryWrites(114) > before, 10000);
        QTRY_COMPARE(sim->paramTable().at(114), 88.0f);
    }

private:
    std::unique_ptr<SimModule> sim;
    std::unique_ptr<MainWindow> window;
};

QTEST_MAIN(TestLivePagesWindow)
#include "tst_livepages_window.moc"
