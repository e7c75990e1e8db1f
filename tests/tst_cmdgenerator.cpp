// The command generator and the raw traffic monitor: the previewed frame bytes,
// how the fields read, the command table, the monitor's line format, byte
// totals and line limits, and the relays through the real window against the
// simulated module.
#include "AppSettings.h"
#include "CMD_GenerateDlg.h"
#include "Crc.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "SerialPortDlg.h"
#include "SimModule.h"
#include "WindowRig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QThread>
#include <QtTest>

namespace {

// Looks a widget up by object name at any depth below w and aborts the program if there is none,
// so callers may use the result without a null check. The widget stays owned by its parent.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no widget %s", name);
    return c;
}

// Splitting an empty string yields one empty entry, so an empty pane is handled apart to count as
// 0 lines instead of 1.
QStringList lines(QTextBrowser *pane)
{
    const QString text = pane->toPlainText();
    return text.isEmpty() ? QStringList() : text.split('\n');
}

const QRegularExpression kReceived(QStringLiteral("^时间\\[\\d\\d:\\d\\d:\\d\\d \\d{3}\\] 串口接收 << (.*)$"));
const QRegularExpression kSent(QStringLiteral("^时间\\[\\d\\d:\\d\\d:\\d\\d \\d{3}\\] 串口发送 >> (.*)$"));

// Returns the payload, or a marker holding the whole line when the pattern does not fit, so a
// failed comparison prints what the pane really held.
QString tailOf(const QRegularExpression &re, const QString &line)
{
    const auto m = re.match(line);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<no match: %1>").arg(line);
}

} // namespace

class TestCmdGenerator : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void preview_data();
    void preview();
    void fieldsRead_data();
    void fieldsRead();
    void startState();
    void spacedHex();
    void monitorLineFormat();
    void monitorLimitsAndClearing();
    void monitorLaysOutOncePerRefresh();
    void monitorClose();
    void relaysOnlyWhileOpen();
    void throughTheWindow();
};

void TestCmdGenerator::initTestCase()
{
    registerLinkMetaTypes();
    latencySetting = 0;
}

void TestCmdGenerator::preview_data()
{
    QTest::addColumn<QStringList>("fields"); // id, cm1 .. cm6
    QTest::addColumn<QString>("expected");
    // Every piece ends in a comma, so the parts of a frame can be joined directly and the CRC
    // closes it without one.
    auto zeros = [](int n) { return QString("00,").repeated(n); };
    // CRC of the all-zero command, worked out independently of the page.
    QByteArray head = QByteArray::fromHex("55aa00001800") + QByteArray(24, 0);
    // The CRC covers the 30 bytes before it: 2 for the head 55 aa, 2 for the id, 2 for the length
    // 0x0018 and 24 for the six 4-byte words. It is printed low byte first, like the id and the
    // length.
    const uint32_t crc = crc32Update(1, reinterpret_cast<const uint8_t *>(head.constData()), 30);
    const QString crcText = QStringLiteral("%1,%2,%3,%4")
                                .arg(crc & 0xFF, 2, 16, QLatin1Char('0'))
                                .arg(crc >> 8 & 0xFF, 2, 16, QLatin1Char('0'))
                                .arg(crc >> 16 & 0xFF, 2, 16, QLatin1Char('0'))
                                .arg(crc >> 24, 2, 16, QLatin1Char('0'));
    QTest::newRow("all zero") << QStringList{"0", "0", "0", "0", "0", "0", "0"}
                              << "55,aa,00,00,18,00," + zeros(24) + crcText;
    // The first parameter is sent as a float: 1 is 0x3F800000, low byte first 00 00 80 3f. The
    // five words left over make the 20 zero bytes.
    QTest::newRow("stream on") << QStringList{"3", "1", "0", "0", "0", "0", "0"}
                               << "55,aa,03,00,18,00,00,00,80,3f," + zeros(20) + "52,d8,8e,e8";
    QTest::newRow("id wraps at 16 bits") << QStringList{"65539", "1", "0", "0", "0", "0", "0"}
                                         << "55,aa,03,00,18,00,00,00,80,3f," + zeros(20) + "52,d8,8e,e8";
    // Here 1e3 and 0x10 sit in the integer fields five and six, where neither form is accepted; a
    // float field does take an exponent, as 1e2 shows in fieldsRead_data().
    QTest::newRow("text reads as 0") << QStringList{"abc", "x", "", "abc", "-", "1e3", "0x10"}
                                     << "55,aa,00,00,18,00," + zeros(24) + crcText;
}

void TestCmdGenerator::preview()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, expected);
    CMD_GenerateDlg page;
    const char *names[] = {"textEdit_cmd_id", "textEdit_p1", "textEdit_p2", "textEdit_p3",
                           "textEdit_p4", "textEdit_p5", "textEdit_p6"};
    for (int i = 0; i < 7; ++i)
        child<QTextEdit>(&page, names[i])->setPlainText(fields.at(i));
    child<QTextEdit>(&page, "textEdit_CMD_Generated")->setPlainText("old");
    QTest::mouseClick(child<QPushButton>(&page, "pushButton_test_cmd_generate"), Qt::LeftButton);
    QCOMPARE(child<QTextEdit>(&page, "textEdit_CMD_Generated")->toPlainText(), expected);
}

void TestCmdGenerator::fieldsRead_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QVariantList>("sent"); // id, cm1 .. cm6
    QTest::newRow("typical") << QStringList{"14", "921600", "0", "3", "0", "0", "0"}
                             << QVariantList{14, 921600.f, 0.f, 3u, 0u, 0, 0};
    // The third and fourth words are unsigned and the last two signed, so the row takes values
    // that fit only one kind, such as 2147483648. The lowest int is written as a subtraction
    // because 2147483648 does not fit an int literal.
    QTest::newRow("full unsigned range")
        << QStringList{"6", "-1.5", "2.25", "4294967295", "2147483648", "-2147483648", "2147483647"}
        << QVariantList{6, -1.5f, 2.25f, 4294967295u, 2147483648u, int(-2147483647 - 1), 2147483647};
    // In the integer parameters a number out of range gives 0 and is neither clamped nor wrapped:
    // 4294967296 is one past the unsigned maximum, 2147483648 one past the signed one. Blanks
    // around a number are ignored, and 1e2 is valid for a float.
    QTest::newRow("out of range reads 0")
        << QStringList{" 7 ", "abc", "1e2", "4294967296", "-1", "2147483648", "-2147483649"}
        << QVariantList{7, 0.f, 100.f, 0u, 0u, 0, 0};
}

void TestCmdGenerator::fieldsRead()
{
    QFETCH(QStringList, fields);
    QFETCH(QVariantList, sent);
    CMD_GenerateDlg page;
    const char *names[] = {"textEdit_cmd_id", "textEdit_p1", "textEdit_p2", "textEdit_p3",
                           "textEdit_p4", "textEdit_p5", "textEdit_p6"};
    for (int i = 0; i < 7; ++i)
        child<QTextEdit>(&page, names[i])->setPlainText(fields.at(i));
    QSignalSpy spy(&page, &CMD_GenerateDlg::Send_CMD_LONG_SIGNAL);
    QTest::mouseClick(child<QPushButton>(&page, "pushButton_test_fasong"), Qt::LeftButton);
    QCOMPARE(spy.size(), 1); // one click, one command
    const QList<QVariant> a = spy.at(0);
    QCOMPARE(a.at(0).value<uint16_t>(), uint16_t(sent.at(0).toInt()));
    QCOMPARE(a.at(1).value<float>(), sent.at(1).toFloat());
    QCOMPARE(a.at(2).value<float>(), sent.at(2).toFloat());
    QCOMPARE(a.at(3).value<uint32_t>(), sent.at(3).toUInt());
    QCOMPARE(a.at(4).value<uint32_t>(), sent.at(4).toUInt());
    QCOMPARE(a.at(5).value<int32_t>(), sent.at(5).toInt());
    QCOMPARE(a.at(6).value<int32_t>(), sent.at(6).toInt());
    // The preview carries the same words.
    const auto c = page.typedCommand();
    QCOMPARE(c.cm3, sent.at(3).toUInt());
}

void TestCmdGenerator::startState()
{
    CMD_GenerateDlg page;
    QCOMPARE(page.windowTitle(), QStringLiteral("Form"));
    for (const char *n : {"textEdit_cmd_id", "textEdit_p1", "textEdit_p2", "textEdit_p3", "textEdit_p4",
                          "textEdit_p5", "textEdit_p6"})
        QCOMPARE(child<QTextEdit>(&page, n)->toPlainText(), QStringLiteral("0"));
    auto *t = child<QTableWidget>(&page, "tableWidget_CmdDescribe");
    QCOMPARE(t->rowCount(), 9);
    QCOMPARE(t->columnCount(), 4);
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << t->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, QStringList({"命令ID", "参数1", "参数3", "功能描述"}));
    QVERIFY(t->verticalHeader()->isHidden());
    QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Id 14 has three rows that differ in the third parameter: 3, 21 and 31. Column 2 holds it,
    // since the table has no column for the second parameter.
    QStringList ids, p3;
    for (int r = 0; r < 9; ++r) {
        ids << t->item(r, 0)->text();
        p3 << t->item(r, 2)->text();
    }
    QCOMPARE(ids, QStringList({"1", "2", "3", "5", "6", "9", "14", "14", "14"}));
    QCOMPARE(p3, QStringList({"0", "0", "0", "0", "<value>", "0", "3", "21", "31"}));
    QCOMPARE(t->item(8, 3)->text(), QStringLiteral("内部滤波器配置，定义同SPI加速度计和陀螺仪滤波配\n置，默认0xBB，即47Hz"));
    QVERIFY(t->item(6, 3)->text().endsWith(QStringLiteral("不断电的设置流程：设置波特率，保存参数到flash，执行软件复位")));
    QCOMPARE(child<QPushButton>(&page, "pushButton_SerialPort")->text(), QStringLiteral("串口数据显示"));
    QVERIFY(child<QLabel>(&page, "label_2")->text().startsWith(QStringLiteral("命令生成器使用说明\n举例说明：\n")));
}

void TestCmdGenerator::spacedHex()
{
    QCOMPARE(toSpacedHex(QByteArray::fromHex("aa5501")), QStringLiteral("AA 55 01"));
    QCOMPARE(toSpacedHex(QByteArray()), QString());
    QCOMPARE(toSpacedHex(QByteArray(1, '\x0f')), QStringLiteral("0F"));
}

void TestCmdGenerator::monitorLineFormat()
{
    SerialPortDlg m;
    QCOMPARE(m.windowTitle(), QStringLiteral("原始串口数据显示"));
    auto *recv = child<QTextBrowser>(&m, "textBrowser_Recive");
    auto *sent = child<QTextBrowser>(&m, "textBrowser_SendData");
    QCOMPARE(child<QLabel>(&m, "label_ReceiveCount")->text(), QStringLiteral("接收 : 0 字节"));
    QCOMPARE(child<QLabel>(&m, "label_SendCount")->text(), QStringLiteral("发送 : 0 字节"));
    QVERIFY(child<QCheckBox>(&m, "checkBox_RecvToHex")->isChecked());

    m.onDisplaySerialPortData("AB");
    // The hex setting counts when a chunk arrives, not when it is laid out: both AB chunks are
    // still waiting for the refresh, yet the first comes out as 41 42 and the second as text.
    child<QCheckBox>(&m, "checkBox_RecvToHex")->setChecked(false);
    m.onDisplaySerialPortData("AB");
    m.onDisplaySerialPortData("x\r\ny<b>z</b>");
    m.onDisplaySerialPortData(QByteArray()); // ignored
    // Laid out on the refresh timer, in one pass.
    QCOMPARE(lines(recv).size(), 0);
    QTRY_COMPARE(lines(recv).size(), 3);
    QStringList r = lines(recv);
    QCOMPARE(r.size(), 3);
    QCOMPARE(tailOf(kReceived, r.at(0)), QStringLiteral("41 42"));
    QCOMPARE(tailOf(kReceived, r.at(1)), QStringLiteral("AB"));
    QCOMPARE(tailOf(kReceived, r.at(2)), QStringLiteral("xy<b>z</b>")); // plain text, no markup
    // The label counts raw bytes: 2 + 2 + 12 = 16. The third chunk is 12 bytes long, as its CR and
    // LF are counted though the pane leaves them out and keeps the chunk on one line.
    QCOMPARE(child<QLabel>(&m, "label_ReceiveCount")->text(), QStringLiteral("接收 : 16 字节"));
    // Every line is red.
    for (QTextBlock b = recv->document()->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        // charFormat() describes the character before the cursor, so the cursor steps past the
        // first one of the block.
        c.movePosition(QTextCursor::NextCharacter);
        QCOMPARE(c.charFormat().foreground().color(), QColor("red"));
    }

    m.onDisplayWriteToSerialPortData(QByteArray::fromHex("55aa0300"));
    m.onDisplayWriteToSerialPortData(QByteArray());
    m.flush();
    QCOMPARE(lines(sent).size(), 1);
    QCOMPARE(tailOf(kSent, lines(sent).at(0)), QStringLiteral("55 AA 03 00"));
    QCOMPARE(child<QLabel>(&m, "label_SendCount")->text(), QStringLiteral("发送 : 4 字节"));
    // The time stamp is the current time.
    const QString stamp = lines(sent).at(0).mid(3, 12);
    const QTime t = QTime::fromString(stamp, QStringLiteral("HH:mm:ss zzz"));
    QVERIFY(t.isValid());
    QVERIFY(qAbs(t.msecsTo(QTime::currentTime())) < 5000);
}

void TestCmdGenerator::monitorLimitsAndClearing()
{
    SerialPortDlg m;
    auto *recv = child<QTextBrowser>(&m, "textBrowser_Recive");
    auto *sent = child<QTextBrowser>(&m, "textBrowser_SendData");
    // The bytes run through all values, line feeds too, but the hex display turns each into two
    // digits, so 1000 chunks stay 1000 lines.
    for (int i = 0; i < 1000; ++i)
        m.onDisplaySerialPortData(QByteArray(1, char(i)));
    m.flush();
    QCOMPARE(lines(recv).size(), 1000);
    // The pane is emptied when a line comes past the limit of 1000, and the new line starts it
    // afresh. The byte total goes on: 1000 + 2 = 1002.
    m.onDisplaySerialPortData("\x01\x02");
    m.flush();
    QCOMPARE(lines(recv).size(), 1); // the 1001st line stands alone
    QCOMPARE(tailOf(kReceived, lines(recv).at(0)), QStringLiteral("01 02"));
    QCOMPARE(m.receivedTotal(), 1002u);

    // The sent pane follows the same rule with a limit of 100: the 100th line still joins the
    // others, the 101st, u or hex 75, stands alone.
    for (int i = 0; i < 99; ++i)
        m.onDisplayWriteToSerialPortData("s");
    m.flush();
    QCOMPARE(lines(sent).size(), 99);
    m.onDisplayWriteToSerialPortData("t");
    m.flush();
    QCOMPARE(lines(sent).size(), 100);
    m.onDisplayWriteToSerialPortData("u");
    m.flush();
    QCOMPARE(lines(sent).size(), 1); // the 101st sent line
    QCOMPARE(tailOf(kSent, lines(sent).at(0)), QStringLiteral("75"));

    // Clearing empties the pane and the total, not the line count.
    for (int i = 0; i < 10; ++i)
        m.onDisplaySerialPortData("ab");
    QCOMPARE(m.receivedLines(), 11);
    // The ten lines are still waiting when the button is pressed and must be dropped too;
    // otherwise they would turn up with abc at the next flush.
    QTest::mouseClick(child<QPushButton>(&m, "pushButton_ClearRecive"), Qt::LeftButton);
    QVERIFY(recv->toPlainText().isEmpty());
    QCOMPARE(child<QLabel>(&m, "label_ReceiveCount")->text(), QStringLiteral("接收 : 0 字节"));
    m.onDisplaySerialPortData("abc");
    m.flush();
    QCOMPARE(lines(recv).size(), 1);
    QCOMPARE(child<QLabel>(&m, "label_ReceiveCount")->text(), QStringLiteral("接收 : 3 字节"));
    // The count stands at 12 with abc, so 988 more bring it to 1000. The pane holds only what came
    // after the clearing, 1 + 988 = 989 lines, and the next chunk still empties it because the
    // count and not the pane decides.
    for (int i = 0; i < 1000 - 12; ++i)
        m.onDisplaySerialPortData("a");
    QCOMPARE(m.receivedLines(), 1000);
    m.flush();
    QCOMPARE(lines(recv).size(), 1000 - 11);
    m.onDisplaySerialPortData("b");
    m.flush();
    QCOMPARE(lines(recv).size(), 1);

    QTest::mouseClick(child<QPushButton>(&m, "pushButton_ClearSend"), Qt::LeftButton);
    QVERIFY(sent->toPlainText().isEmpty());
    QCOMPARE(child<QLabel>(&m, "label_SendCount")->text(), QStringLiteral("发送 : 0 字节"));

    // The clear flag of the append slots.
    m.appendSendData("x");
    // Unlike the button, the flag also puts the line count back to 0.
    m.appendSendData(QString(), true);
    QVERIFY(sent->toPlainText().isEmpty());
    QCOMPARE(m.sentLines(), 0);
}

// Chunks that arrive between two refreshes are laid out in one pass, each line
// with the time its own chunk arrived.
void TestCmdGenerator::monitorLaysOutOncePerRefresh()
{
    SerialPortDlg m;
    auto *recv = child<QTextBrowser>(&m, "textBrowser_Recive");
    int changes = 0;
    // Counts the edits of the document, so layout chunk by chunk would show up as about fifty
    // changes.
    connect(recv->document(), &QTextDocument::contentsChange, [&changes] { ++changes; });
    m.onDisplaySerialPortData("first");
    // Sleeping blocks the event loop, so the refresh timer cannot fire and the first chunk waits
    // along with the rest, its stamp some 40 ms older.
    QThread::msleep(40); // no event processed meanwhile
    for (int i = 0; i < 48; ++i)
        m.onDisplaySerialPortData("mid");
    m.onDisplaySerialPortData("last");
    QCOMPARE(changes, 0);
    QCOMPARE(child<QLabel>(&m, "label_ReceiveCount")->text(), QStringLiteral("接收 : 0 字节"));
    QTRY_COMPARE(lines(recv).size(), 50);
    QVERIFY2(changes <= 2, qPrintable(QString::number(changes)));
    QCOMPARE(child<QLabel>(&m, "label_ReceiveCount")->text(), QStringLiteral("接收 : %1 字节").arg(5 + 48 * 3 + 4));
    const QStringList r = lines(recv);
    const QTime first = QTime::fromString(r.first().mid(3, 12), QStringLiteral("HH:mm:ss zzz"));
    const QTime last = QTime::fromString(r.last().mid(3, 12), QStringLiteral("HH:mm:ss zzz"));
    QVERIFY(first.isValid() && last.isValid());
    // The chunks lie at least the 40 ms sleep apart; 35 leaves room for rounding. Stamps taken at
    // layout would bring the difference near 0.
    QVERIFY2(first.msecsTo(last) >= 35, qPrintable(r.first() + " / " + r.last()));
    QCOMPARE(tailOf(kReceived, r.first()), toSpacedHex("first"));
    QCOMPARE(tailOf(kReceived, r.last()), toSpacedHex("last"));
}

void TestCmdGenerator::monitorClose()
{
    SerialPortDlg m;
    m.show();
    m.onDisplaySerialPortData("abc");
    m.onDisplayWriteToSerialPortData("de");
    QSignalSpy closed(&m, &SerialPortDlg::signal_CloseDlgFrm);
    // Neither chunk has been laid out yet, so closing must drop waiting lines as well as clear
    // panes and totals.
    QVERIFY(m.close());
    QCOMPARE(closed.size(), 1);
    QVERIFY(m.isHidden());
    QVERIFY(child<QTextBrowser>(&m, "textBrowser_Recive")->toPlainText().isEmpty());
    QVERIFY(child<QTextBrowser>(&m, "textBrowser_SendData")->toPlainText().isEmpty());
    QCOMPARE(child<QLabel>(&m, "label_ReceiveCount")->text(), QStringLiteral("接收 : 0 字节"));
    QCOMPARE(child<QLabel>(&m, "label_SendCount")->text(), QStringLiteral("发送 : 0 字节"));
    QCOMPARE(m.receivedTotal(), 0u);
    QCOMPARE(m.sentTotal(), 0u);
}

void TestCmdGenerator::relaysOnlyWhileOpen()
{
    CMD_GenerateDlg page;
    SerialPortDlg *m = page.monitor();
    QVERIFY(m && !m->parent() && m->isHidden());
    auto *recv = child<QTextBrowser>(m, "textBrowser_Recive");
    emit page.displaySerialPortData("before"); // closed: nothing shown
    QTest::mouseClick(child<QPushButton>(&page, "pushButton_SerialPort"), Qt::LeftButton);
    // A second click on an open monitor must not connect the relays again, or each chunk would be
    // shown twice.
    QTest::mouseClick(child<QPushButton>(&page, "pushButton_SerialPort"), Qt::LeftButton);
    QVERIFY(m->isVisible());
    emit page.displaySerialPortData("\x01");
    emit page.displaySendWriteToSerialPortData("\x02");
    m->flush();
    QCOMPARE(lines(recv).size(), 1); // two clicks, still once
    QCOMPARE(lines(child<QTextBrowser>(m, "textBrowser_SendData")).size(), 1);
    m->close();
    // After closing, 03 must not reach the monitor; on reopening, the pane starts empty and shows
    // 04 alone.
    emit page.displaySerialPortData("\x03");
    QTest::mouseClick(child<QPushButton>(&page, "pushButton_SerialPort"), Qt::LeftButton);
    emit page.displaySerialPortData("\x04");
    m->flush();
    QCOMPARE(lines(recv).size(), 1);
    QCOMPARE(tailOf(kReceived, lines(recv).at(0)), QStringLiteral("04"));
    m->close();
}

void TestCmdGenerator::throughTheWindow()
{
    SimModule sim(115200);
    QVERIFY(sim.start());
    // The settings and the connection flag are set before the window is built, so it starts from a
    // known state with the simulated port among the extra ones.
    appSettings()->clear();
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{sim.portName()});
    appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);
    portConnectedFlag[0] = 0;

    MainWindow w;
    w.show();
    w.showPage(3);
    auto *page = qobject_cast<CMD_GenerateDlg *>(w.page(3));
    QVERIFY(page);
    QVERIFY(connectWindowTo(w, sim.portName()));
    QVERIFY(sim.waitForFlush(3000));
    QTest::qWait(300); // identity answers are in

    QTest::mouseClick(child<QPushButton>(page, "pushButton_SerialPort"), Qt::LeftButton);
    SerialPortDlg *m = page->monitor();
    auto *recv = child<QTextBrowser>(m, "textBrowser_Recive");
    auto *sent = child<QTextBrowser>(m, "textBrowser_SendData");

    // A typed command reaches the module, and its bytes are shown as sent.
    child<QTextEdit>(page, "textEdit_cmd_id")->setPlainText("6");
    // 3000000000 lies above the signed maximum 2147483647, so the check on cm3 fails if the number
    // passes through a signed conversion on its way.
    child<QTextEdit>(page, "textEdit_p3")->setPlainText("3000000000");
    sim.clearCommands();
    QTest::mouseClick(child<QPushButton>(page, "pushButton_test_fasong"), Qt::LeftButton);
    QVERIFY(sim.waitForCommand(6, 3000));
    QCOMPARE(sim.commands().last().cm3, 3000000000u);
    // The module answers command 6 with a table entry, and the link's
    // acknowledgement of it may already be shown too.
    const QString command = toSpacedHex(SimModule::buildHostCommand(6, 0, 0, 3000000000u));
    auto shownAsSent = [&] {
        for (const QString &l : lines(sent))
            if (tailOf(kSent, l) == command)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(shownAsSent(), 3000);

    // What the module sends is shown as received.
    const QByteArray f = SimModule::buildFrame(2, QByteArray(44, '\x11'));
    sim.injectRaw(f);
    QTRY_VERIFY_WITH_TIMEOUT(m->receivedTotal() >= uint32_t(f.size()), 3000);
    // A frame may arrive split over several chunks and so over several lines; joining the payloads
    // with one space each restores the run of hex pairs before the search.
    auto shownAsReceived = [&] {
        QString all;
        for (const QString &l : lines(recv))
            all += ' ' + tailOf(kReceived, l);
        return all.contains(toSpacedHex(f));
    };
    QTRY_VERIFY_WITH_TIMEOUT(shownAsReceived(), 3000);
    m->close();

    // The button that connects also disconnects, and the flag must be 0 as soon as the click
    // returns, as nothing waits for it here.
    QTest::mouseClick(child<QPushButton>(&w, "pushButton_connect"), Qt::LeftButton);
    QCOMPARE(int(portConnectedFlag[0].load()), 0);
}

QTEST_MAIN(TestCmdGenerator)
#include "tst_cmdgenerator.moc"
