// The parameter exchange of the device link against the simulated module: the
// table read with its CRC check, the table write with its acknowledgements,
// check and store (and their failures), single entries, the user parameter
// sequences and the retest block.
#include "DeviceParamTable.h"
#include "LinkRig.h"
#include "LinkState.h"
#include "LogLabel.h"
#include "ParamExchange.h"
#include "SimModule.h"
#include "WorkerThread.h"

#include <QPointer>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstring>

namespace {

struct Link : LinkRig {
    std::unique_ptr<ThreadSpy> table;

    explicit Link(const QString &port) : LinkRig(port, 115200)
    {
        table.reset(new ThreadSpy(worker, &WorkerThread::signal_send_normal_param));
        startAndWaitOpen();
    }
};

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, 4) == 0;
}

QList<float> toList(const QVector<float> &v)
{
    return QList<float>(v.begin(), v.end());
}

const QString kWriteOk = QStringLiteral("发送参数完毕，写入flash成功，已通过CRC校验并保存完毕");

} // namespace

class TestParamExchange : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerLinkMetaTypes(); }

    void tableRead()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        Link link(sim.portName());
        // The page asks three times in a row.
        link.run([w = link.worker] {
            for (int i = 0; i < 3; ++i)
                w->Send_CMD_LONG(30000, 0, 0, 0, 0, 0, 0);
        });
        QTRY_VERIFY_WITH_TIMEOUT(link.table->size() >= 1, 10000);
        QTest::qWait(300);
        QCOMPARE(link.table->size(), 1);
        const QList<float> got = link.table->at(0).at(0).value<QList<float>>();
        const QVector<float> want = sim.paramTable();
        QCOMPARE(got.size(), 127);
        for (int i = 0; i < 127; ++i)
            QVERIFY2(sameBits(got.at(i), want.at(i)), qPrintable(QString::number(i)));
        const QStringList progress = link.logsWith(LogLabel::ParamTable);
        QCOMPARE(progress.first(), QStringLiteral("已收到参数个数:1/127"));
        QVERIFY(progress.contains(QStringLiteral("已收到参数个数:127/127")));
        QCOMPARE(progress.last(), QStringLiteral("已获取用户参数：127/127,CRC校验通过"));
        QVERIFY(sameBits(deviceParam(40), want.at(40)));

        // A second pass hands on the new table alone, not old and new appended.
        link.run([w = link.worker] { w->Send_CMD_LONG(30000, 0, 0, 0, 0, 0, 0); });
        QTRY_VERIFY_WITH_TIMEOUT(link.table->size() == 2, 10000);
        QCOMPARE(link.table->at(1).at(0).value<QList<float>>().size(), 127);
    }

    void tableReadCorruptEntry()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        sim.setParamCorruptEntry(40);
        Link link(sim.portName());
        link.run([w = link.worker] { w->Send_CMD_LONG(30000, 0, 0, 0, 0, 0, 0); });
        QTRY_VERIFY_WITH_TIMEOUT(link.logged(LogLabel::ParamTable, QStringLiteral("已获取用户参数：127/127,CRC校验不通过")),
                                 10000);
        QTest::qWait(100);
        QCOMPARE(link.table->size(), 0);
    }

    // Only the edited entry changes on the module; entry 126 is recomputed
    // from what is sent, even when the list carries a stale one.
    void tableWrite()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        sim.setParamAckDrop(0, 1); // the first write of entry 0 goes unanswered once
        const QVector<float> before = sim.paramTable();
        Link link(sim.portName());
        QList<float> values = toList(before);
        values[40] = 2.71828182f;
        std::atomic<int> result{-1};
        link.run([w = link.worker, values, &result] { result = w->params().writeTable(values) ? 1 : 0; });
        QTRY_VERIFY_WITH_TIMEOUT(result.load() >= 0, 20000);
        link.sync();
        QCOMPARE(result.load(), 1);
        QCOMPARE(link.logsWith(LogLabel::ParamTable).last(), kWriteOk);
        const QVector<float> ram = sim.paramTable();
        const QVector<float> flash = sim.paramFlash();
        for (int i = 0; i < 126; ++i) {
            const float want = i == 40 ? 2.71828182f : before.at(i);
            QVERIFY2(sameBits(ram.at(i), want), qPrintable(QString::number(i)));
            QVERIFY(sameBits(flash.at(i), want));
        }
        QVERIFY(sameBits(ram.at(126), SimModule::paramTableCrc(ram)));
        QVERIFY(!sameBits(ram.at(126), before.at(126)));
        QCOMPARE(sim.paramStores(), 1);
        QVERIFY(sim.paramEntryWrites(0) >= 2);
    }

    // A port closed in the middle ends the write at once, reported as failed.
    void tableWritePortClosed()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        Link link(sim.portName());
        const QList<float> values = toList(sim.paramTable());
        std::atomic<int> result{-1};
        link.run([w = link.worker, values, &result] { result = w->params().writeTable(values) ? 1 : 0; });
        QTRY_VERIFY(link.logged(LogLabel::ParamTable, QStringLiteral("已发送参数:3/127")));
        link.run([w = link.worker] { w->closePort(); });
        QTRY_VERIFY_WITH_TIMEOUT(result.load() >= 0, 3000);
        link.sync();
        QCOMPARE(result.load(), 0);
        QVERIFY(link.logsWith(LogLabel::ParamTable).last().startsWith(QStringLiteral("参数写入flash失败：串口已关闭")));
        QCOMPARE(sim.paramStores(), 0);
    }

    void tableWriteFailures_data()
    {
        QTest::addColumn<int>("lostEntry");
        QTest::addColumn<bool>("storeConfirms");
        QTest::addColumn<QString>("last");
        // The entry never reaches the module: its CRC check fails and is not confirmed.
        QTest::newRow("entry lost, check not confirmed")
            << 7 << true << QStringLiteral("参数写入flash失败：参数7未应答，CRC校验未确认，参数未保存");
        QTest::newRow("store never confirmed") << -1 << false << QStringLiteral("参数写入flash失败");
    }
    void tableWriteFailures()
    {
        QFETCH(int, lostEntry);
        QFETCH(bool, storeConfirms);
        QFETCH(QString, last);
        SimModule sim{115200};
        QVERIFY(sim.start());
        if (lostEntry >= 0)
            sim.setCommandHandler([lostEntry](const HostCommand &c, SimModule &) {
                return c.isLong && c.id == 30004 && c.cm3 == uint32_t(lostEntry);
            });
        sim.setParamStoreConfirm(storeConfirms);
        const QVector<float> flashBefore = sim.paramFlash();
        Link link(sim.portName());
        QList<float> values = toList(sim.paramTable());
        values[12] = 55.5f;
        values[7] += 1.0f;
        std::atomic<int> result{-1};
        link.run([w = link.worker, values, &result] { result = w->params().writeTable(values) ? 1 : 0; });
        QTRY_VERIFY_WITH_TIMEOUT(result.load() >= 0, 30000);
        link.sync();
        QCOMPARE(result.load(), 0);
        const QStringList lines = link.logsWith(LogLabel::ParamTable);
        QCOMPARE(lines.last(), last);
        QVERIFY(!lines.contains(kWriteOk));
        QCOMPARE(sim.paramStores(), 0);
        QCOMPARE(sim.paramFlash(), flashBefore);
    }

    // An acknowledgement lost on the way back does not refuse a table whose
    // CRC the module has confirmed: the table is stored and the entry named.
    void tableWriteWithLostAcknowledgement()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        sim.setParamAckDrop(7, -1);
        sim.setParamAckDrop(90, -1);
        Link link(sim.portName());
        QList<float> values = toList(sim.paramTable());
        values[12] = 55.5f;
        std::atomic<int> result{-1};
        link.run([w = link.worker, values, &result] { result = w->params().writeTable(values) ? 1 : 0; });
        QTRY_VERIFY_WITH_TIMEOUT(result.load() >= 0, 40000);
        link.sync();
        QCOMPARE(result.load(), 1);
        const QStringList lines = link.logsWith(LogLabel::ParamTable);
        QVERIFY(lines.contains(QStringLiteral("参数7,90未应答，整表CRC校验已通过，继续存储")));
        QCOMPARE(lines.last(), kWriteOk);
        QCOMPARE(sim.paramStores(), 1);
        QCOMPARE(sim.paramFlash().at(12), 55.5f);
    }
};

QTEST_MAIN(TestParamExchange)
#include "tst_paramexchange.moc"
