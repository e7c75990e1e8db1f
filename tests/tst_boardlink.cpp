// A board link against simulated bottom boards on pseudo-terminals: which
// fields of the board's row each message writes, the frames it drops (length
// bound, zero length, CRC, short payload), the version message's label, a
// port that hangs up, and sixteen boards at once.
#include "BoardLinkRig.h"
#include "LinkState.h"
#include "LogLabel.h"
#include "SimBoard.h"
#include "SimBytes.h"
#include "SimPty.h"
#include "StationRig.h"
#include "WorkerThread_Multi.h"

#include <QtTest>

#include <QSerialPort>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr uint32_t kRate = SimBoard::kLineRate;

// Status-image positions each message writes into every record it carries.
struct Span {
    int from, to; // [from, to)
};
const QVector<Span> kEveryStatusMessage = {{0, 32}, {36, 40}, {44, 60}, {96, 136}};
// What 46774 and 46776 add: calib_status, calib_flag_h, duration..yaw, freq, user_flag, user_fcode.
const QVector<Span> kFullStatusOnly = {{32, 36}, {40, 44}, {60, 70}, {74, 80}};

bool inSpans(const QVector<Span> &spans, int p)
{
    for (const Span &s : spans)
        if (p >= s.from && p < s.to)
            return true;
    return false;
}

bool expectWritten(uint16_t id, int imu, int position)
{
    if (id == 1911)
        return imu == 0;
    if (position == 52) // lp_filter is in the common block 48..52, but 53..55 are not
        return true;
    if (position >= 53 && position <= 55)
        return false;
    if (inSpans(kEveryStatusMessage, position))
        return true;
    return (id == 46774 || id == 46776) && inSpans(kFullStatusOnly, position);
}

QByteArray rowRecordBytes(int row, int imu)
{
    const ImuStatusRecord r = imuStatusTable.record(row, imu);
    return QByteArray(reinterpret_cast<const char *>(&r), int(sizeof r));
}

void fillRow(int row, int seedBase, uint16_t counterBase)
{
    imuStatusTable.update(row, [&](ImuStatusTable::Board &b) {
        for (int i = 0; i < ImuStatusTable::kImus; ++i) {
            const QByteArray p = SimBoard::patternRecord(seedBase + i);
            std::memcpy(&b.imu[i], p.constData(), sizeof b.imu[i]);
            b.counters[i] = counterBase + i;
        }
    });
}

QByteArray statusPayload(uint16_t id, int seedBase, uint16_t counterBase)
{
    QVector<QByteArray> records;
    QVector<uint16_t> counters;
    for (int i = 0; i < 16; ++i) {
        records << SimBoard::patternRecord(seedBase + i);
        counters << uint16_t(counterBase + 3 * i);
    }
    return SimModule::boardPayload(id, records, counters);
}

QByteArray padded(QByteArray payload, int length)
{
    if (payload.size() < length)
        payload.append(QByteArray(length - payload.size(), char(0x5A)));
    return payload.left(length);
}

// A board and its link, opened and past the ten version replies of the open.
struct OpenBoard {
    SimBoard board;
    std::unique_ptr<BoardLinkRig> link;
    explicit OpenBoard(int boardIndex) : board(boardIndex + 2) {}
    bool open(int boardIndex)
    {
        if (!board.start())
            return false;
        link.reset(new BoardLinkRig(board.portName(), kRate, boardIndex));
        if (!link->waitOpen())
            return false;
        return QTest::qWaitFor([&] { return link->version->size() == 10; }, 10000);
    }
    // Everything the board sent so far has been handled once the reply to a
    // version message sent after it has come back.
    bool settle()
    {
        const int before = link->version->size();
        board.sendIdentity();
        return QTest::qWaitFor([&] { return link->version->size() > before; }, 10000);
    }
};

} // namespace

class TestBoardLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerLinkMetaTypes(); }

    void fieldRule_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("announced");
        QTest::newRow("46772 keeps calib_status and calib_flag_h") << 46772 << true;
        QTest::newRow("46773 keeps calib_status and calib_flag_h") << 46773 << true;
        QTest::newRow("46774 writes them, not zupt nor 80..95") << 46774 << true;
        QTest::newRow("46776 writes them, not zupt nor 80..95") << 46776 << true;
        QTest::newRow("1911 writes IMU 1 whole, silently") << 1911 << false;
    }
    void fieldRule()
    {
        QFETCH(int, id);
        QFETCH(bool, announced);
        const int index = 4; // board 6, row 5
        const int row = index + 1;
        OpenBoard b(index);
        QVERIFY(b.open(index));
        fillRow(row, 1, 7000);
        const QByteArray payload = id == 1911 ? SimBoard::patternRecord(40) : statusPayload(uint16_t(id), 40, 900);
        const int statusBefore = b.link->status->size();
        b.board.module().sendFrame(uint16_t(id), payload);
        QVERIFY(b.settle());
        QCOMPARE(b.link->status->size(), statusBefore + (announced ? 1 : 0));

        for (int imu = 0; imu < 16; ++imu) {
            const QByteArray got = rowRecordBytes(row, imu);
            const QByteArray before = SimBoard::patternRecord(1 + imu);
            const QByteArray sent = SimBoard::patternRecord(40 + imu);
            for (int p = 0; p < 144; ++p) {
                const char want = expectWritten(uint16_t(id), imu, p) ? sent[p] : before[p];
                if (got[p] != want)
                    QFAIL(qPrintable(QStringLiteral("message %1, IMU %2, position %3: %4, expected %5")
                                         .arg(id).arg(imu + 1).arg(p)
                                         .arg(uint8_t(got[p])).arg(uint8_t(want))));
            }
        }
        const auto counters = boardImuCounters(row);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(counters[size_t(i)], id == 1911 ? 7000 + i : 900 + 3 * i);
        // Only its own row.
        QCOMPARE(rowRecordBytes(row + 1, 0), QByteArray(144, 0));
    }

    void frames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("decoded");
        const QByteArray p74 = statusPayload(46774, 60, 100);
        const QByteArray p72 = statusPayload(46772, 60, 100);
        QTest::newRow("AA AA 55 starts at the second AA")
            << (QByteArray(1, char(0xAA)) + SimModule::buildFrame(46774, p74)) << true;
        QTest::newRow("46774 of length 4145 (below the bound)")
            << SimModule::buildFrame(46774, padded(p74, 4145)) << true;
        QTest::newRow("46774 of length 4146 (at the bound)")
            << SimModule::buildFrame(46774, padded(p74, 4146)) << false;
        QTest::newRow("46772 of length 16689") << SimModule::buildFrame(46772, padded(p72, 16689)) << true;
        QTest::newRow("46772 of length 16690") << SimModule::buildFrame(46772, padded(p72, 16690)) << false;
        QTest::newRow("1911 of length 1000 (the bound of other ids)")
            << SimModule::buildFrame(1911, padded(SimBoard::patternRecord(60), 1000)) << false;
        QByteArray corrupt = SimModule::buildFrame(46774, p74);
        corrupt[corrupt.size() - 4] = char(corrupt[corrupt.size() - 4] ^ 1);
        QTest::newRow("bad CRC") << corrupt << false;
        QByteArray zero = QByteArray::fromHex("AA55B6B60000");
        QTest::newRow("zero length") << zero << false;
        QTest::newRow("46774 one byte short of its payload")
            << SimModule::buildFrame(46774, p74.left(4135)) << false;
        QTest::newRow("46773 short of its payload") << SimModule::buildFrame(46773, p74.left(5000)) << false;
        QTest::newRow("1911 one byte short") << SimModule::buildFrame(1911, SimBoard::patternRecord(60).left(143))
                                             << false;
    }
    void frames()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, decoded);
        const int index = 7;
        const int row = index + 1;
        OpenBoard b(index);
        QVERIFY(b.open(index));
        fillRow(row, 1, 0);
        // A good frame first fills the receiver's buffer: a short frame after it
        // must not pass the earlier bytes off as its own.
        b.board.module().sendFrame(46774, statusPayload(46774, 20, 5));
        QVERIFY(b.settle());
        const uint64_t framesBefore = b.link->worker->statusFramesDecoded();
        const QByteArray rowBefore = rowRecordBytes(row, 0);
        b.board.module().injectRaw(bytes);
        QVERIFY(b.settle());
        QCOMPARE(b.link->worker->statusFramesDecoded(), framesBefore + (decoded ? 1 : 0));
        const QByteArray rowAfter = rowRecordBytes(row, 0);
        if (decoded)
            QCOMPARE(rowAfter.mid(0, 32), SimBoard::patternRecord(60).mid(0, 32));
        else
            QCOMPARE(rowAfter, rowBefore);
        // The receiver is ready for the next frame.
        QCOMPARE(b.link->worker->receiveState(), 0);
        b.board.module().sendFrame(46776, statusPayload(46776, 80, 5));
        QVERIFY(b.settle());
        QCOMPARE(rowRecordBytes(row, 3).mid(32, 4), SimBoard::patternRecord(83).mid(32, 4));
    }

    void versionMessage_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("board index 0 is board 2") << 0;
        QTest::newRow("board index 3 is board 5") << 3;
        QTest::newRow("board index 14 is board 16") << 14;
    }
    void versionMessage()
    {
        QFETCH(int, index);
        OpenBoard b(index);
        QVERIFY(b.open(index));
        const QStringList lines = b.link->logsWith(LogLabel::IdentityLine);
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines.first(), SimBoard::identityLine(index + 2));
        QVERIFY(lines.first().startsWith(QString::number(index + 2) + "_"));
        const SimIdentity id = SimBoard::identityFor(index + 2);
        const QVariantList v = b.link->version->first();
        QCOMPARE(v.at(0).toUInt(), id.softwareVersion);
        QCOMPARE(v.at(1).toUInt(), id.hardwareVersion);
        QCOMPARE(v.at(2).toUInt(), id.sn0);
        QCOMPARE(v.at(3).toUInt(), id.sn1);
        QCOMPARE(v.at(4).toUInt(), id.sn2);
        QCOMPARE(v.at(5).toUInt(), id.boardWord);
        QCOMPARE(v.at(6).value<uint16_t>(), id.model);
        QCOMPARE(v.at(9).value<uint8_t>(), id.masterSlave);

        // A version message short of its 34 bytes says nothing: no stale
        // serial number from the buffer.
        SimIdentity other = id;
        other.sn0 = 999;
        b.board.module().sendFrame(255, SimModule::identityPayload(other).left(33));
        QVERIFY(b.settle());
        QCOMPARE(b.link->logsWith(LogLabel::IdentityLine).size(), 11); // the ten of the open and the settling one
        QVERIFY(!b.link->logsWith(LogLabel::IdentityLine).join(",").contains("_999"));
    }

    void boardIndexWithoutARow_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("-1") << -1;
        QTest::newRow("15") << 15;
        QTest::newRow("200") << 200;
    }
    void boardIndexWithoutARow()
    {
        QFETCH(int, index);
        WorkerThread_Multi w(QString(), kRate, index);
        uint64_t generations = 0;
        for (int row = 0; row < ImuStatusTable::kBoards; ++row)
            generations += imuStatusTable.generation(row);
        const QByteArray frame = SimModule::buildFrame(46774, statusPayload(46774, 3, 3))
            + SimModule::buildFrame(1911, SimBoard::patternRecord(3));
        w.feedReceiver(reinterpret_cast<const uint8_t *>(frame.constData()), size_t(frame.size()));
        QCOMPARE(w.statusFramesDecoded(), uint64_t(0));
        uint64_t after = 0;
        for (int row = 0; row < ImuStatusTable::kBoards; ++row)
            after += imuStatusTable.generation(row);
        QCOMPARE(after, generations);
    }

    // A hung-up pseudo-terminal reads as nothing, and the port reports an
    // error after each read from what the system said last: a resource error
    // after EIO, a read error after anything else. Either closes the link at
    // once, without a write, and says which board was lost.
    void hungUpPortClosesTheLink_data()
    {
        QTest::addColumn<int>("lastErrno");
        QTest::addColumn<int>("reported");
        // Said as the error's meaning, not as the stale errno of the read.
        QTest::addColumn<QString>("reason");
        QTest::newRow("read error") << EINVAL << int(QSerialPort::ReadError) << QStringLiteral("读取出错");
        QTest::newRow("resource error") << EIO << int(QSerialPort::ResourceError)
                                        << QStringLiteral("设备已移除或不可用");
    }
    void hungUpPortClosesTheLink()
    {
        QFETCH(int, lastErrno);
        QFETCH(int, reported);
        QFETCH(QString, reason);
        int master = -1, slave = -1;
        QString name;
        QVERIFY(openRawPty(&master, &slave, &name));
        BoardLinkRig link(name, kRate, 7); // board 9
        QVERIFY(link.waitOpen());
        auto *port = link.worker->findChild<QSerialPort *>();
        QVERIFY(port);
        std::unique_ptr<ThreadSpy> errors(new ThreadSpy(port, &QSerialPort::errorOccurred));
        // Hung up from the link's own thread, so that the port's next read
        // finds the system's last word as chosen here.
        link.runAndWait([master, lastErrno] {
            ::close(master);
            errno = lastErrno;
        });
        QTRY_COMPARE_WITH_TIMEOUT(link.opened->size(), 2, 5000);
        QCOMPARE(link.opened->at(1).at(0).toInt(), 7);
        QCOMPARE(link.opened->at(1).at(1).toBool(), false);
        QVERIFY(!link.worker->portIsOpen());
        QVERIFY(!errors->isEmpty());
        QCOMPARE(errors->first().at(0).value<QSerialPort::SerialPortError>(), QSerialPort::SerialPortError(reported));
        // Not read on and on: the errors stop with the close.
        QTest::qWait(200);
        const int settled = errors->size();
        QTest::qWait(300);
        QCOMPARE(errors->size(), settled);
        QVERIFY(settled < 10);
        const QStringList lost = link.logsWith(LogLabel::PortLost);
        QCOMPARE(lost.size(), 1);
        QCOMPARE(lost.first(), QStringLiteral("底板9串口%1已断开（%2），连接已关闭").arg(name, reason));
        ::close(slave);
    }

    // A GUI thread slower than the board: however many status messages the
    // link decodes meanwhile, one announcement at a time is on its way, and
    // the next follows once it has arrived.
    void oneAnnouncementOnItsWay()
    {
        const int index = 10; // board 12
        SimBoard board(index + 2);
        QVERIFY(board.start());
        BoardLinkRig link(board.portName(), kRate, index);
        QVERIFY(link.waitOpen());
        board.stream({46774}, SimBoard::kLineFramesPerSecond);
        QTRY_VERIFY_WITH_TIMEOUT(link.status->size() >= 2, 10000);
        QTest::qWait(200);
        const int before = link.status->size();
        const uint64_t decodedBefore = link.worker->statusFramesDecoded();
        QThread::msleep(1500); // this (the receiving) thread takes nothing meanwhile
        const uint64_t decoded = link.worker->statusFramesDecoded() - decodedBefore;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        QVERIFY2(decoded >= 20, qPrintable(QString::number(decoded)));
        QVERIFY2(link.status->size() - before <= 2, qPrintable(QString::number(link.status->size() - before)));
        // Taken again, they come again; the row is the newest the board sent.
        QTRY_VERIFY_WITH_TIMEOUT(link.status->size() >= before + 5, 10000);
        board.stopStreaming();
        QTest::qWait(300);
        const uint64_t last = link.worker->statusFramesDecoded();
        const uint32_t lastTime = imuStatusTable.record(index + 1, 0).time_ms;
        QTest::qWait(300);
        QCOMPARE(link.worker->statusFramesDecoded(), last);
        QCOMPARE(imuStatusTable.record(index + 1, 0).time_ms, lastTime);
    }

    void sixteenBoardsAtOnce()
    {
        // Boards 2..16 on their links; board 1 is the main link's.
        StationRig rig(15, 2);
        QVERIFY(rig.start());
        for (int n = 2; n <= 16; ++n)
            imuStatusTable.update(n - 1, [](ImuStatusTable::Board &b) { b = ImuStatusTable::Board{}; });
        for (int n = 2; n <= 16; ++n)
            rig.board(n).setCounter(15, uint16_t(n * 100));
        rig.streamAll({46772, 46773, 46774, 46776}, SimBoard::kLineFramesPerSecond);
        std::vector<std::unique_ptr<BoardLinkRig>> links;
        for (int n = 2; n <= 16; ++n)
            links.emplace_back(new BoardLinkRig(rig.portName(n), kRate, n - 2));
        for (auto &l : links) {
            QVERIFY(l->waitOpen());
            QTRY_VERIFY_WITH_TIMEOUT(l->status->size() >= 8, 20000);
        }
        for (int n = 2; n <= 16; ++n) {
            const ImuStatusRecord last = imuStatusTable.record(n - 1, 15);
            const QByteArray sn = SimBoard::imuStatusFor(n, 15).sn;
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(last.sn), sn.size()), sn);
            QCOMPARE(boardImuCounters(n - 1)[15], n * 100);
            QCOMPARE(links[size_t(n - 2)]->logsWith(LogLabel::IdentityLine).value(0), SimBoard::identityLine(n));
        }

        // Closing board 5's link closes board 5 only.
        BoardLinkRig &five = *links[3];
        five.run([w = five.worker] { w->closePort(); });
        QTRY_VERIFY_WITH_TIMEOUT(!five.worker->portIsOpen(), 5000);
        QTest::qWait(100);
        const uint64_t fiveFrames = five.worker->statusFramesDecoded();
        std::vector<uint64_t> before;
        for (auto &l : links)
            before.push_back(l->worker->statusFramesDecoded());
        QTRY_VERIFY_WITH_TIMEOUT(links[14]->worker->statusFramesDecoded() >= before[14] + 10, 20000);
        for (size_t i = 0; i < links.size(); ++i)
            if (i != 3)
                QTRY_VERIFY_WITH_TIMEOUT(links[i]->worker->statusFramesDecoded() > before[i], 20000);
        QCOMPARE(five.worker->statusFramesDecoded(), fiveFrames);
    }
};

QTEST_GUILESS_MAIN(TestBoardLink)
#include "tst_boardlink.moc"
