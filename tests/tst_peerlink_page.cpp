// The peer link on the station page: its toggle makes the real peer worker on
// the chosen port, a peer station on the other end of the line is heard
// (peerLinkHeard), the toggle's close ends the sending, disconnect-all keeps
// the heard mark and the chamber link's close clears it.
#include "AppSettings.h"
#include "BackToBackPty.h"
#include "BoxAnswerer.h"
#include "LinkState.h"
#include "MultiCalib.h"
#include "StationState.h"
#include "StationWorkerLifecycle.h"
#include "WorkerThread_net.h"

#include <QComboBox>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

namespace {

int itemOf(QComboBox *c, const QString &port)
{
    for (int i = 0; i < c->count(); ++i)
        if (c->itemText(i).startsWith(port + QLatin1Char(' ')))
            return i;
    return -1;
}

class PeerStationTeardown : public QObject
{
    Q_OBJECT
signals:
    void deleteObjAndNewNext_Worker_net();
};

} // namespace

class TestPeerLinkPage : public QObject
{
    Q_OBJECT
private slots:
    void heardOnThePage()
    {
        registerLinkMetaTypes();
        latencySetting = 0;
        mainBaudSetting = 115200;
        currentPortName = QStringLiteral("/dev/main-link");
        BackToBackPty line;
        QVERIFY(line.start());
        int chamberMaster = -1, chamberSlave = -1;
        QString chamberPort;
        QVERIFY(openRawPty(&chamberMaster, &chamberSlave, &chamberPort));
        appSettings()->clear();
        appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{line.portA, chamberPort});
        appSettings()->sync();

        // The other station, on the far end of the line.
        PeerStationTeardown relay;
        WorkerThread_net *other = createNetWorker(line.portB, [] { return 23.5f; });
        QPointer<QThread> otherThread = other->thread();

        {
            MultiCalib page;
            BoxAnswerer boxes;
            QSignalSpy labels(&page, &MultiCalib::signal_log_from_multi_calib);
            auto *net = page.findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_serial_net"));
            net->setCurrentIndex(itemOf(net, line.portA));
            QVERIFY(!page.isPeerLinkHeard());

            page.on_clicked_pushButton_connect_calib_multi_net();
            QVERIFY(qobject_cast<WorkerThread_net *>(page.instrumentWorker(1)));
            QTRY_COMPARE_WITH_TIMEOUT(int(netConnectedFlag.load()), 1, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(page.isPeerLinkHeard(), 20000);
            QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QList<QVariant> &a) {
                return a.at(0).toInt() == 37 && a.at(1).toString() == QLatin1String("net_0_0");
            }));
            // The page's link sends too: whole peer frames at 460800 baud.
            QTRY_VERIFY_WITH_TIMEOUT(line.sentByA().size() >= 54, 20000);
            QCOMPARE(line.sentByA().left(4), QByteArray::fromHex("aa558861"));

            // The toggle closes the link, and its sending ends.
            auto *link = qobject_cast<WorkerThread_net *>(page.instrumentWorker(1));
            page.on_clicked_pushButton_connect_calib_multi_net();
            QCOMPARE(int(netConnectedFlag.load()), 0);
            bool sending = true; // asked behind the queued close
            QMetaObject::invokeMethod(link, [&] { sending = link->isSending(); }, Qt::BlockingQueuedConnection);
            QVERIFY(!sending);
            QTest::qWait(300); // the last frame's bytes still on the line
            const int sent = line.sentByA().size();
            QTest::qWait(1500);
            QCOMPARE(line.sentByA().size(), sent);

            // Disconnect-all keeps the mark; closing the chamber link clears it.
            page.connect_serial_port(0);
            QVERIFY(page.isPeerLinkHeard());
            auto *chamber = page.findChild<QComboBox *>(QStringLiteral("comboBox_calib_multi_hot_house"));
            chamber->setCurrentIndex(itemOf(chamber, chamberPort));
            page.on_clicked_pushButton_connect_calib_hot_house_ctrl();
            QTRY_COMPARE_WITH_TIMEOUT(int(hothouseConnectedFlag.load()), 1, 20000);
            QVERIFY(page.isPeerLinkHeard());
            page.on_clicked_pushButton_connect_calib_hot_house_ctrl();
            QVERIFY(!page.isPeerLinkHeard());
            QVERIFY(boxes.texts.isEmpty());
        }

        StationWorkerLifecycle::tearDown(&relay, &PeerStationTeardown::deleteObjAndNewNext_Worker_net, other);
        QTRY_VERIFY_WITH_TIMEOUT(otherThread.isNull(), 15000);
        ::close(chamberMaster);
        ::close(chamberSlave);
    }
};

QTEST_MAIN(TestPeerLinkPage)
#include "tst_peerlink_page.moc"
