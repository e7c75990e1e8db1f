// The simulated module's factory-test behaviour against a plain QSerialPort
// host: the two factory streams on their stream requests, the reboot (a short
// silence, then a time stamp counted from zero, or nothing when the module
// ignores it) and the gyro calibration that a one-parameter read returns.
#include "FrameReceiver.h"
#include "SimBytes.h"
#include "SimModule.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QtTest>

namespace {
struct Frame {
    uint16_t id;
    QByteArray payload;
    qint64 atMs; // host time of arrival
};

class Host
{
public:
    explicit Host(const QString &path) : m_port(path) {}
    bool open()
    {
        m_clock.start();
        return m_port.open(QIODevice::ReadWrite) && m_port.setBaudRate(115200);
    }
    void command(uint16_t id, float cm1 = 0, uint32_t cm3 = 0)
    {
        m_port.write(SimModule::buildHostCommand(id, cm1, 0, cm3));
        m_port.flush();
    }
    // Reads for ms milliseconds and returns the good frames of that time.
    QVector<Frame> read(int ms)
    {
        QVector<Frame> frames;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (m_port.waitForReadyRead(10) || m_port.bytesAvailable()) {
                const QByteArray bytes = m_port.readAll();
                m_rx.feed(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), [&] {
                    frames.append({m_rx.id(),
                                   QByteArray(reinterpret_cast<const char *>(m_rx.payload()), m_rx.length()),
                                   m_clock.elapsed()});
                });
            }
        }
        return frames;
    }

private:
    QSerialPort m_port;
    FrameReceiver m_rx;
    QElapsedTimer m_clock;
};

QVector<Frame> only(const QVector<Frame> &frames, uint16_t id)
{
    QVector<Frame> out;
    for (const Frame &f : frames)
        if (f.id == id)
            out.append(f);
    return out;
}
} // namespace

class TestSimModuleFactory : public QObject
{
    Q_OBJECT
private slots:
    void streamsOnTheirRequests_data()
    {
        QTest::addColumn<float>("stream");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("size");
        QTest::newRow("835 factory test") << 5.0f << 61155 << 150;
        QTest::newRow("K500 factory test") << 51.0f << 65267 << 143;
    }
    void streamsOnTheirRequests()
    {
        QFETCH(float, stream);
        QFETCH(int, id);
        QFETCH(int, size);
        SimModule sim{115200};
        QVERIFY(sim.start());
        sim.setStreamRate(200);
        QByteArray k500(SimModule::kFactoryK500Size, '\0');
        put32(k500, 0, 1001);
        sim.setFactoryK500Record(k500);
        Host host(sim.portName());
        QVERIFY(host.open());
        host.command(3, stream);
        const QVector<Frame> frames = only(host.read(600), uint16_t(id));
        QVERIFY2(frames.size() > 20, qPrintable(QString::number(frames.size())));
        for (const Frame &f : frames)
            QCOMPARE(f.payload.size(), size);
        if (id == 65267)
            QCOMPARE(get32(frames.first().payload, 0), 1001u);
        else
            QVERIFY(get32(frames.last().payload, 25) > get32(frames.first().payload, 25));
    }

    void rebootRestartsTheTimeStamp_data()
    {
        QTest::addColumn<bool>("ignore");
        QTest::newRow("reboots") << false;
        QTest::newRow("ignores the reboot") << true;
    }
    void rebootRestartsTheTimeStamp()
    {
        QFETCH(bool, ignore);
        SimModule sim{115200};
        QVERIFY(sim.start());
        sim.setStreamRate(200);
        sim.setRebootSilence(400);
        sim.setIgnoreReboot(ignore);
        Host host(sim.portName());
        QVERIFY(host.open());
        host.command(3, 5.0f);
        const QVector<Frame> before = only(host.read(700), 61155);
        QVERIFY(!before.isEmpty());
        const uint32_t lastStamp = get32(before.last().payload, 25);
        QVERIFY(lastStamp >= 500);

        host.command(9);
        const QVector<Frame> after = only(host.read(1500), 61155);
        QVERIFY(!after.isEmpty());
        QCOMPARE(sim.commandCount(9), 1);
        QCOMPARE(sim.reboots(), ignore ? 0 : 1);
        // The largest gap between frames around the command, and the first
        // frame after it. Frames sent before the command was taken may still
        // be on the line when the second read begins.
        qint64 gap = after.first().atMs - before.last().atMs;
        int first = 0;
        for (int i = 1; i < after.size(); ++i) {
            if (after[i].atMs - after[i - 1].atMs > gap) {
                gap = after[i].atMs - after[i - 1].atMs;
                first = i;
            }
        }
        if (ignore) {
            QVERIFY(get32(after.first().payload, 25) > lastStamp); // no restart
        } else {
            QVERIFY2(gap >= 250, qPrintable(QString::number(gap))); // the silence
            for (int i = 0; i < first; ++i)
                QVERIFY(get32(after[i].payload, 25) > lastStamp); // before the reboot
            // Counted from zero again: well below where it was.
            const uint32_t restart = get32(after[first].payload, 25);
            QVERIFY2(restart < 200, qPrintable(QStringLiteral("%1 after %2 frames").arg(restart).arg(first)));
            QVERIFY(get32(after.last().payload, 25) < lastStamp + 1500);
        }
    }

    void gyroCalibrationAndItsReadBack()
    {
        SimModule sim{115200};
        QVERIFY(sim.start());
        sim.setGyroCalibResult(0.25f, -1.5f, 0.125f);
        Host host(sim.portName());
        QVERIFY(host.open());
        host.command(10);
        QVERIFY(sim.waitForCommand(10, 5000));
        const float expected[3] = {0.25f, -1.5f, 0.125f};
        for (uint32_t index = 8; index <= 10; ++index) {
            host.command(6, 0, index);
            QVERIFY(sim.waitForCommand(6, 5000, int(index) - 7));
            QCOMPARE(sim.paramTable().at(int(index)), expected[index - 8]);
            const QVector<Frame> frames = host.read(200);
            QVERIFY(!frames.isEmpty()); // the parameter reply went out
        }
    }
};

QTEST_MAIN(TestSimModuleFactory)
#include "tst_simmodule_factory.moc"
