// A chamber run in chamber slave mode, end to end through the station page:
// the page has no chamber link of its own; its peer link is the real peer
// worker on one end of two pseudo-terminals wired back to back, and the peer
// station (another real peer worker) sends its chamber's temperature from the
// other end. The run is refused until the peer is heard, then starts and runs
// to its end on the peer's readings.
#include "AppSettings.h"
#include "BackToBackPty.h"
#include "BoxAnswerer.h"
#include "LinkState.h"
#include "MultiCalib.h"
#include "StationSettings.h"
#include "StationState.h"
#include "StationWorkerLifecycle.h"
#include "WorkerThread_net.h"
#include "WorkingFolder.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>

namespace {
class PeerStationTeardown : public QObject
{
    Q_OBJECT
signals:
    void deleteObjAndNewNext_Worker_net();
};

QTextEdit *edit(MultiCalib &page, const char *name)
{
    return page.findChild<QTextEdit *>(QLatin1String(name));
}
} // namespace

class TestPeerLinkSlaveRun : public QObject
{
    Q_OBJECT
private slots:
    void runStartsOnceThePeerIsHeard()
    {
        WorkingFolder folder;
        QVERIFY(folder.enter());
        Q_INIT_RESOURCE(resources);
        registerLinkMetaTypes();
        latencySetting = 0;
        mainBaudSetting = 115200;
        BackToBackPty line;
        QVERIFY(line.start());
        appSettings()->clear();
        appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{line.portA});
        // Chamber slave mode, as the settings dialog stores it (the page reads it when built).
        appSettings()->setValue(QLatin1String(StationSettingsKeys::DualComputer), 1);
        appSettings()->sync();
        hothouseConnectedFlag = 0;
        // The supply's set values (the page builds its set-point request from them);
        // its link counts as open.
        appSettings()->setValue(QLatin1String(StationSettingsKeys::DcMaxVoltage), 24);
        appSettings()->setValue(QLatin1String(StationSettingsKeys::DcMaxCurrent), 5);
        dcPowerConnectedFlag = 1;
        expectedCalibFlag = 0;

        // The peer station's chamber: it follows the set-points of the run
        // (both stations run the same profile), 5 °C per 10 ms.
        std::atomic<float> peerTemp{25.0f};
        float peerTarget = 25.0f;
        PeerStationTeardown relay;
        WorkerThread_net *other = createNetWorker(line.portB, [&peerTemp] { return peerTemp.load(); });
        QPointer<QThread> otherThread = other->thread();

        {
            MultiCalib page;
            QCOMPARE(int(dualComputerMode.load()), 1);
            page.setLogFolder(folder.path());
            ChamberRunTimings t;
            t.tickMs = 2;
            t.powerOffDelayMs = 120;
            page.setChamberRunTimings(t);
            edit(page, "textEdit_hothouse_start_temp")->setPlainText(QStringLiteral("20"));
            edit(page, "textEdit_hothouse_stop_temp")->setPlainText(QStringLiteral("30"));
            edit(page, "textEdit_hothouse_loops_num")->setPlainText(QStringLiteral("1"));
            edit(page, "textEdit_hothouse_start_temp_last_times")->setPlainText(QStringLiteral("1"));
            edit(page, "textEdit_hothouse_stop_temp_last_times")->setPlainText(QStringLiteral("1"));
            QVector<uint16_t> codes;
            connect(&page, &MultiCalib::dc_control_cmd, this, [&](uint16_t c) { codes << c; });
            connect(&page, &MultiCalib::hothouse_set_target_temp, this, [&](int16_t v) { peerTarget = v; });
            QTimer chamber;
            connect(&chamber, &QTimer::timeout, this, [&] {
                const float d = peerTarget - peerTemp.load();
                peerTemp = peerTemp.load() + (d > 5 ? 5 : d < -5 ? -5 : d);
            });
            chamber.start(10);
            QSignalSpy labels(&page, &MultiCalib::signal_log_from_multi_calib);
            auto *start = page.findChild<QPushButton *>(QStringLiteral("pushButton_hothouse_cmd_auto_include_dc_control"));

            // Not heard yet: no chamber to run on.
            {
                BoxAnswerer yes(QMessageBox::Yes);
                start->click();
                QCOMPARE(yes.texts, QStringList{QStringLiteral("未打开温箱串口")});
                QVERIFY(!page.chamberRunActive());
            }

            auto *net = page.findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_serial_net"));
            for (int i = 0; i < net->count(); ++i)
                if (net->itemText(i).startsWith(line.portA + QLatin1Char(' ')))
                    net->setCurrentIndex(i);
            QVERIFY(net->currentIndex() > 0);
            page.on_clicked_pushButton_connect_calib_multi_net();
            QTRY_VERIFY_WITH_TIMEOUT(page.isPeerLinkHeard(), 20000);
            // The peer's temperature is this station's chamber reading.
            QTRY_COMPARE_WITH_TIMEOUT(edit(page, "textEdit_hothouse_current_temperature")->toPlainText(),
                                      QStringLiteral("25"), 20000);
            QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QList<QVariant> &a) {
                return a.at(0).toInt() == 37 && a.at(1).toString() == QLatin1String("hothouse_0_0");
            }));

            BoxAnswerer yes(QMessageBox::Yes);
            start->click();
            QVERIFY2(page.chamberRunActive(), qPrintable(yes.texts.join(QLatin1Char('|'))));
            QTRY_COMPARE_WITH_TIMEOUT(edit(page, "textEdit_hothouse_set_temperature")->toPlainText(),
                                      QStringLiteral("温箱从机模式"), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!page.chamberRunActive(), 90000);
            QCOMPARE(codes, (QVector<uint16_t>{103, 102, 56001, 56003, 65530}));
            QCOMPARE(expectedCalibFlag.load(), 129u);
            QVERIFY(yes.texts.contains(QStringLiteral("温补标定复测完成，请检查复测标志位是否为129")));
            // It ran on the peer's readings: 20 °C, 30 °C, then 25 °C were shown.
            QCOMPARE(std::lround(peerTemp.load()), 25L);
            chamber.stop();
        }

        StationWorkerLifecycle::tearDown(&relay, &PeerStationTeardown::deleteObjAndNewNext_Worker_net, other);
        QTRY_VERIFY_WITH_TIMEOUT(otherThread.isNull(), 15000);
        dualComputerMode = 0;
        dcPowerConnectedFlag = 0;
    }
};

QTEST_MAIN(TestPeerLinkSlaveRun)
#include "tst_peerlink_slave_run.moc"
