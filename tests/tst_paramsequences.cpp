// The parameter sequences of the device link against the simulated module:
// single entries, the user parameter read and write, the gyro read-out, the
// retest block over the serial link and the exports over I2C.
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

// Hands requests to a real worker while a simulated module answers on its port, then compares what
// the host logged with what the module holds. Each test creates the module before the link, so the
// link is destroyed first, while its port still exists. A request goes through run as a lambda,
// and the test polls for a result or a closing log text before it checks values. The device
// parameter table and the retest stores are global, shared by worker and test.
struct Link : LinkRig {
    std::unique_ptr<ThreadSpy> table;

    explicit Link(const QString &port) : LinkRig(port, 115200)
    {
        // The spy is attached before the start, so signals sent while the port opens are recorded
        // too.
        table.reset(new ThreadSpy(worker, &WorkerThread::signal_send_normal_param));
        startAndWaitOpen();
    }
};

} // namespace

class TestParamSequences : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerLinkMetaTypes(); }

    // A second read of the same entry waits for the module's new answer.
    void oneEntryReadIsFresh()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        Link link(sim.portName());
        // -1 stands for "no answer yet". The wait ends at 0 or above, and 1 is the result of a
        // successful read.
        std::atomic<int> r{-1};
        link.run([w = link.worker, &r] { r = w->read_normal_param_one_param(3); });
        QTRY_VERIFY(r.load() >= 0);
        QCOMPARE(r.load(), 1);
        QCOMPARE(deviceParam(3), 115200.0f);
        QVector<float> t = sim.paramTable();
        t[3] = 921600;
        sim.setParamTable(t);
        // Without this reset the 1 left by the first read would end the wait at once, and the
        // check could still see the old 115200.
        r = -1;
        link.run([w = link.worker, &r] { r = w->read_normal_param_one_param(3); });
        QTRY_VERIFY(r.load() >= 0);
        QCOMPARE(deviceParam(3), 921600.0f);
    }

    void userRead()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        QVector<float> t = SimModule::defaultParamTable();
        t[3] = 1500000;
        t[5] = 5;
        // 35 is 0x23, two filter codes in one entry. The low nibble 3 is reported as gyro filter 4
        // and the high nibble 2 as accelerometer filter 3, each one above its code.
        t[31] = 35;
        sim.setParamTable(t);
        Link link(sim.portName());
        link.run([w = link.worker] { w->on_send_commond(2, QString()); });
        QTRY_VERIFY_WITH_TIMEOUT(link.logged(LogLabel::UserParam, QStringLiteral("读取参数完成")), 10000);
        // Comparing with a one-element list also proves that the value was announced exactly once.
        QCOMPARE(link.logsWith(ParamLabel::Baud), QStringList{QStringLiteral("1500000")});
        // The same rate appears in two formats: plain digits under its own label, and at most six
        // significant digits here, which turns 1500000 into 1.5e+06.
        QVERIFY(link.logged(LogLabel::UserParam, QStringLiteral("获取波特率:1.5e+06")));
        QCOMPARE(link.logsWith(ParamLabel::GyroBiasAutoDel), QStringList{QStringLiteral("0")});
        QCOMPARE(link.logsWith(ParamLabel::GyroFilter), QStringList{QStringLiteral("4")});
        QCOMPARE(link.logsWith(ParamLabel::AccelFilter), QStringList{QStringLiteral("3")});
        QCOMPARE(link.logsWith(ParamLabel::StreamMode), QStringList{QStringLiteral("1")});
        QCOMPARE(link.logsWith(ParamLabel::GyroBiasX), QStringList{QStringLiteral("0.00123")});
        QCOMPARE(link.logsWith(ParamLabel::InstallZ), QStringList{QStringLiteral("0.3")});
    }

    void userWrite()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        Link link(sim.portName());
        // The request itself carries no values. The write takes them from the shared device table,
        // so they have to be in place before it is sent.
        setDeviceParam(25, 100);
        setDeviceParam(3, 230400);
        setDeviceParam(21, 200);
        setDeviceParam(31, 0xB0);
        setDeviceParam(5, 0);
        setDeviceParam(35, 2);
        link.run([w = link.worker] { w->on_send_commond(1, QString()); });
        QTRY_VERIFY_WITH_TIMEOUT(link.logged(LogLabel::UserParam, QStringLiteral("存储参数到flash成功")), 10000);
        const QVector<float> flash = sim.paramFlash();
        QCOMPARE(flash.at(25), 100.0f);
        QCOMPARE(flash.at(3), 230400.0f);
        QCOMPARE(flash.at(21), 200.0f);
        QCOMPARE(flash.at(31), float(0xB0));
        QCOMPARE(flash.at(5), 0.0f);
        QCOMPARE(flash.at(35), 2.0f);
        QCOMPARE(sim.paramStores(), 1);
    }

    void retestBlock()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        // The block can be fetched with this identity; with the default one the same request
        // fails, as retestNeedsSlave shows.
        SimIdentity id;
        id.masterSlave = 0;
        id.sn0 = 7;
        id.sn1 = 40;
        id.sn2 = 512;
        sim.setIdentity(id);
        QVector<uint32_t> words(576);
        // The product wraps modulo 2^32, and the odd factor gives each index a different word: 0,
        // 2654435761, 1013904226 and so on. A shifted or swapped word therefore shows up. The 576
        // words make the 2304 bytes that are sealed.
        for (int i = 0; i < words.size(); ++i)
            words[i] = uint32_t(i * 2654435761u);
        words = SimModule::sealRetestBlock(words, 2304);
        sim.setRetestBlock(words);
        Link link(sim.portName());
        link.run([w = link.worker] { w->on_send_commond(3, QString()); });
        QTRY_VERIFY_WITH_TIMEOUT(!link.logsWith(LogLabel::RetestBlockDone).isEmpty(), 15000);
        QVERIFY(link.logged(LogLabel::SlaveInfo, QStringLiteral("已获取IMU参数:576,IMU参数CRC校验通过")));
        QVERIFY(link.logged(LogLabel::ParamTable, QStringLiteral("已收到以32位计数的复测参数个数:576/576")));
        const RetestParamBlock b = retestParamBlock.read();
        for (int i = 0; i < 576; ++i)
            QCOMPARE(b.word[i], words.at(i));
        // A repeated request of the same block is tested and announced again
        // only after a new request.
        QCOMPARE(link.logsWith(LogLabel::RetestBlockDone).size(), 1);
    }

    void exportsOverI2c()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        // Two of the 16 slots hold a file. The empty ones must produce no done message, so the
        // list of finished slots is exactly 0 and 3.
        QVector<QByteArray> files(16);
        files[0] = SimModule::sealExportFile(false, QByteArray(5904, '\x11'));
        files[3] = SimModule::sealExportFile(false, QByteArray(5904, '\x33'));
        sim.setExportFiles(false, files);
        Link link(sim.portName());
        link.run([w = link.worker] { w->on_send_commond(4, QString()); });
        QTRY_VERIFY_WITH_TIMEOUT(link.logsWith(LogLabel::RetestFileDone).size() >= 2, 15000);
        QCOMPARE(link.logsWith(LogLabel::RetestFileDone), (QStringList{"0", "3"}));
        QCOMPARE(link.logsWith(LogLabel::RetestRequest).first(), QStringLiteral("开始通过i2c获取复测参数...."));
        const RetestParamExport e = retestParamExport.read();
        // A file is stored at its slot number and not packed behind the previous one: slot 3
        // starts at byte 3 * 5904 = 17712.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(e.bytes) + 3 * 5904, 5904), files[3]);
    }

    // The INS page's single set, the production page's gyro read-out and the
    // ignored request 0.
    void singleSetAndGyroReadout()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        Link link(sim.portName());
        // Commands sent by the link after opening would spoil the empty-list check below, so they
        // are awaited first and then cleared.
        QVERIFY(sim.waitForCommand(1, 3000, 10));
        sim.clearCommands();
        link.run([w = link.worker] { w->on_send_commond(0, QString()); });
        // Silence cannot be polled for, so the test gives an unwanted command a fixed time to
        // arrive.
        QTest::qWait(200);
        QCOMPARE(sim.commands().size(), 0);

        link.run([w = link.worker] { w->set_normal_param_one_param_by_ui(88.0f, 114); });
        QTRY_VERIFY_WITH_TIMEOUT(link.logged(LogLabel::UserParam, QStringLiteral("参数设置成功！")), 5000);
        QCOMPARE(link.logsWith(LogLabel::UserParam).first(), QStringLiteral("开始设置"));
        QCOMPARE(sim.paramTable().at(114), 88.0f);

        ThreadSpy k500(link.worker, &WorkerThread::signal_send_k500_test);
        link.run([w = link.worker] { w->gyro_calib_result_read(); });
        QTRY_COMPARE_WITH_TIMEOUT(k500.size(), 3, 5000);
        // Small values switch to exponent form below 0.0001: 0.000015 is logged as 1.5e-05, while
        // 0.000456 keeps its plain form.
        QCOMPARE(link.logsWith(ParamLabel::GyroBiasZ), QStringList{QStringLiteral("1.5e-05")});
        QVERIFY(link.logged(LogLabel::UserParam, QStringLiteral("获取陀螺校准y-0.000456")));
    }

    void retestNeedsSlave()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        Link link(sim.portName());
        link.run([w = link.worker] { w->on_send_commond(3, QString()); });
        QTRY_VERIFY_WITH_TIMEOUT(link.logged(LogLabel::RetestRequest,
                                             QStringLiteral("无法建立通信，请检查硬件。。。。。。。。。。。。。。。。。。。。。。。。。。。失败")),
                                 15000);
        // The request fails before command 30002 goes out, so the module is never asked for the
        // block.
        QCOMPARE(sim.commandCount(30002), 0);
    }
    // A set that is never acknowledged ends the write; nothing is stored.
    void userWriteUnacknowledged()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        sim.setParamAckDrop(3, -1);
        Link link(sim.portName());
        setDeviceParam(25, 1);
        setDeviceParam(3, 460800);
        link.run([w = link.worker] { w->on_send_commond(1, QString()); });
        // One failed set logs this text twice. The short wait that follows gives a wrong later
        // message time to appear, and the text must still be the last one.
        QTRY_VERIFY_WITH_TIMEOUT(link.logsWith(LogLabel::UserParam).count(QStringLiteral("参数设置失败！")) == 2, 15000);
        QTest::qWait(100);
        QCOMPARE(link.logsWith(LogLabel::UserParam).last(), QStringLiteral("参数设置失败！"));
        QCOMPARE(sim.commandCount(5), 0);
        QCOMPARE(sim.paramStores(), 0);
        // Entry 21 comes after the failing entry 3 in the sequence, so zero writes show that the
        // sequence stopped there.
        QCOMPARE(sim.paramEntryWrites(21), 0);
    }

};

QTEST_MAIN(TestParamSequences)
#include "tst_paramsequences.moc"
