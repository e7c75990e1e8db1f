// The parameter pages offscreen: the user page's mappings and checks, the
// internal page's table (display, exact write-back, refusal of unread cells),
// the retest judgement limits and the report files, and the additional page's
// tools with the offline check of factory result files.
#include "AdditionalDlg.h"
#include "DeviceParamTable.h"
#include "FactoryRecordCheck.h"
#include "InnerParamDlg.h"
#include "LinkState.h"
#include "RetestReport.h"
#include "UserParamDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The search is recursive and matches both object name and type, so child<QWidget> finds a widget
// of whatever kind while child<QLabel> misses a combo box of that name. A wrong name aborts the
// whole run through qFatal, which is why callers use the result without a null check.
template <typename T>
T *child(QWidget *w, const QString &name)
{
    T *c = w->findChild<T *>(name);
    if (!c)
        qFatal("no widget %s", qPrintable(name));
    return c;
}

// Presses the default button of the next message box and records its text.
void answerNextBox(QString *text, QMessageBox::StandardButton press = QMessageBox::NoButton)
{
    // Call this before the click that opens the box. The modal box runs its own event loop inside
    // the click, and only that loop fires this timer; queued afterwards, it would come too late
    // and the click would wait. The string behind text must outlive the box.
    QTimer::singleShot(0, [text, press] {
        // The macros return from this lambda only, so a box that never shows records a failure
        // here while the calling test carries on with an empty text.
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() != nullptr, 5000);
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        if (text)
            *text = box->text();
        // An explicitly requested button wins, then the box's default button, then a plain accept
        // for a box that has neither.
        if (press != QMessageBox::NoButton)
            box->button(press)->click();
        else if (box->defaultButton())
            box->defaultButton()->click();
        else
            box->accept();
    });
}

// Gives a null string when the file cannot be opened, so a comparison with expected content fails
// by itself. The file is opened without text mode, so line ends are compared as they are on disk.
QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // The QFile closes and flushes when it goes out of scope, so the bytes are on disk before the
    // caller's next step.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A retest block whose values all pass.
RetestFields passingFields()
{
    RetestFields f;
    // Ones on the diagonal stand for perfect scale factors. Tests spoil one element of this block
    // at a time, so a finding can only come from that element.
    for (int r = 0; r < 3; ++r) {
        f.acc[r][r] = 1.0f;
        f.gyro[r][r] = 1.0f;
    }
    // Each series climbs from 25.0 by 0.001 per sample to 25.079, a span of 0.079 and well under
    // the 0.5 at which the judgement objects.
    for (auto &s : f.temp)
        for (int k = 0; k < 80; ++k)
            s[k] = 25.0f + 0.001f * float(k);
    return f;
}

} // namespace

// Each test builds its own page, but the link flag, the device parameters, the retest and export
// blocks and the FactoryRecordCheck instance live outside the pages and outlast a test. A test
// that relies on one of them therefore sets it first. Functions ending in _data supply the rows
// for the test of the same name.
class TestParamPages : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first test. The working directory moves into the temporary folder
    // because the pages save reports under "log" in the current directory, and slotReports builds
    // its expected path from there.
    void initTestCase()
    {
        registerLinkMetaTypes();
        QVERIFY(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
    }
    // Runs before every test and every data row, so the closed link set by userPageNeedsLink does
    // not leak into the tests after it.
    void init() { portConnectedFlag[0] = 1; }

    // --- user parameter page

    void filterByte_data()
    {
        // The inputs are combo indexes starting at 1, and each becomes a nibble one lower: accel
        // in the high half, gyro in the low half. Gyro 1 with accel 12 gives 0 and 0xB, hence
        // 0xB0; gyro 12 with accel 11 gives 0xAB.
        QTest::addColumn<int>("gyro");
        QTest::addColumn<int>("accel");
        QTest::addColumn<int>("byte");
        QTest::newRow("0.2Hz gyro, no accel filter") << 1 << 12 << 0xB0;
        QTest::newRow("no gyro filter, 40Hz accel") << 12 << 11 << 0xAB;
        QTest::newRow("both 0.2Hz") << 1 << 1 << 0x00;
    }
    void filterByte()
    {
        QFETCH(int, gyro);
        QFETCH(int, accel);
        QFETCH(int, byte);
        QCOMPARE(int(UserParamDlg::filterByte(gyro, accel)), byte);
    }

    void readValuesShown_data()
    {
        // The label number selects the widget and the text is the value as reported. Stream, bias
        // removal and filter values are translated to an entry's caption, while baud and rate are
        // matched against the entries themselves.
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("shown");
        QTest::newRow("stream 1") << 35 << "1" << "comboBox_stream_mode" << "AHRS数据流";
        QTest::newRow("stream 100") << 35 << "100" << "comboBox_stream_mode" << "命令模式";
        QTest::newRow("stream 5") << 35 << "5" << "comboBox_stream_mode" << "Custom";
        QTest::newRow("baud in list") << 6 << "921600" << "comboBox_baud_imu" << "921600";
        QTest::newRow("odr not in list") << 7 << "20" << "comboBox_odr" << "20";
        QTest::newRow("gyro filter index") << 8 << "4" << "comboBox_gyro_lpf" << "LPF_IIR_5Hz";
        QTest::newRow("accel filter index") << 9 << "12" << "comboBox_accel_lpf" << "no filter";
        QTest::newRow("bias removal on") << 36 << "2" << "comboBox_gyro_bias_auto_del" << "开启";
        QTest::newRow("bias x") << 13 << "0.00123" << "lineEdit_gyro_bias_x" << "0.00123";
        QTest::newRow("install z") << 18 << "-0.3" << "lineEdit_install_angle_z" << "-0.3";
        QTest::newRow("status") << 5 << "读取参数完成" << "label_86_user_param_status" << "读取参数完成";
    }
    void readValuesShown()
    {
        QFETCH(int, label);
        QFETCH(QString, text);
        QFETCH(QString, widget);
        QFETCH(QString, shown);
        UserParamDlg page;
        page.log_params_user(uint8_t(label), text);
        // Fetched as a plain QWidget so that one row format serves combo boxes, line edits and
        // labels; the casts below pick the right getter.
        QWidget *w = child<QWidget>(&page, widget);
        if (auto *c = qobject_cast<QComboBox *>(w))
            QCOMPARE(c->currentText(), shown);
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            QCOMPARE(e->text(), shown);
        else
            QCOMPARE(qobject_cast<QLabel *>(w)->text(), shown);
        // An unknown rate gets an entry of its own instead of falling back to "Custom". The list
        // starts with 7 entries, "Custom" at index 6; adding "20" makes 8, with "20" at index 6
        // and "Custom" still last.
        if (widget == "comboBox_odr") {
            auto *c = qobject_cast<QComboBox *>(w);
            QCOMPARE(c->currentIndex(), c->count() - 2); // inserted before "Custom"
        }
        // The entry must be editable, since the user types the number into the combo box itself.
        if (shown == "Custom")
            QVERIFY(qobject_cast<QComboBox *>(w)->isEditable());
    }

    void writeChecks_data()
    {
        // These columns are combo indexes, not device values, and 0 means nothing chosen. Baud 4
        // is 230400 and 5 is 115200; rate 4 is 100 Hz and 5 is 200 Hz; stream 3, baud 6 and rate 6
        // are the custom entries. Each refused row has one thing wrong, so the expected message is
        // unambiguous.
        QTest::addColumn<int>("stream");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("odr");
        QTest::addColumn<int>("biasDel");
        QTest::addColumn<int>("gyro");
        QTest::addColumn<int>("accel");
        QTest::addColumn<QString>("status"); // empty: the write goes out
        QTest::newRow("all set") << 1 << 4 << 5 << 2 << 1 << 12 << "";
        QTest::newRow("no stream mode") << 0 << 4 << 5 << 2 << 1 << 12 << "请选择初始数据流模式";
        QTest::newRow("custom stream without number") << 3 << 4 << 5 << 2 << 1 << 12
                                                       << "请保证输入自定义数据流模式为纯数字";
        QTest::newRow("no baud") << 1 << 0 << 5 << 2 << 1 << 12 << "请选择波特率";
        QTest::newRow("custom baud") << 1 << 6 << 5 << 2 << 1 << 12 << "请保证输入自定义波特率为纯数字";
        QTest::newRow("no bias removal") << 1 << 4 << 5 << 0 << 1 << 12 << "请选自动扣陀螺零偏开关值";
        QTest::newRow("custom odr") << 1 << 4 << 6 << 2 << 1 << 12 << "请保证输入自定义更新率为纯数字";
        // This pair of rows pins the cross-check between two settings that are each valid alone:
        // 115200 is refused at 200 Hz and accepted at 100 Hz.
        QTest::newRow("115200 with 200Hz") << 1 << 5 << 5 << 2 << 1 << 12 << "115200最大ODR只支持100Hz";
        QTest::newRow("115200 with 100Hz") << 1 << 5 << 4 << 1 << 1 << 12 << "";
        QTest::newRow("no filter chosen") << 2 << 4 << 5 << 2 << 0 << 12 << "请选择滤波器";
    }
    void writeChecks()
    {
        QFETCH(int, stream);
        QFETCH(int, baud);
        QFETCH(int, odr);
        QFETCH(int, biasDel);
        QFETCH(int, gyro);
        QFETCH(int, accel);
        QFETCH(QString, status);
        UserParamDlg page;
        QSignalSpy commands(&page, &UserParamDlg::signal_set_command);
        // The read has to come first, because a write without a preceding read is answered with a
        // message box instead of the checks tested here. Nothing replies to it, so the values
        // written are the ones set below.
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_user_param_read"), Qt::LeftButton);
        QCOMPARE(commands.size(), 1); // one request per click
        QCOMPARE(commands.at(0).at(0).toInt(), 2);
        child<QComboBox>(&page, "comboBox_stream_mode")->setCurrentIndex(stream);
        child<QComboBox>(&page, "comboBox_baud_imu")->setCurrentIndex(baud);
        child<QComboBox>(&page, "comboBox_odr")->setCurrentIndex(odr);
        child<QComboBox>(&page, "comboBox_gyro_bias_auto_del")->setCurrentIndex(biasDel);
        child<QComboBox>(&page, "comboBox_gyro_lpf")->setCurrentIndex(gyro);
        child<QComboBox>(&page, "comboBox_accel_lpf")->setCurrentIndex(accel);
        child<QLineEdit>(&page, "lineEdit_gyro_bias_y")->setText("0.5");
        // Plants a value the page would not produce itself. Finding 0 here later proves that the
        // empty bias field was really written as 0 and not skipped.
        setDeviceParam(8, -1);
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_user_param_write"), Qt::LeftButton);
        // A refused write explains itself in the status label and sends nothing, so the count
        // stays at the single read request.
        if (!status.isEmpty()) {
            QCOMPARE(child<QLabel>(&page, "label_86_user_param_status")->text(), status);
            QCOMPARE(commands.size(), 1);
            return;
        }
        QCOMPARE(commands.size(), 2);
        QCOMPARE(commands.at(1).at(0).toInt(), 1);
        const float streamValue = stream == 1 ? 100.0f : 1.0f;
        QCOMPARE(deviceParam(25), streamValue);
        // Here the indexes have become real values: baud index 4 is stored as 230400 and rate
        // index 5 as 200.
        QCOMPARE(deviceParam(3), baud == 4 ? 230400.0f : 115200.0f);
        QCOMPARE(deviceParam(21), odr == 5 ? 200.0f : 100.0f);
        // The switch is stored as 10 for on (index 2) and 0 for off (index 1), not as its index.
        QCOMPARE(deviceParam(5), biasDel == 2 ? 10.0f : 0.0f);
        // The packed filter byte travels as an ordinary float: 0xB0 is stored as 176.0.
        QCOMPARE(deviceParam(31), float(UserParamDlg::filterByte(gyro, accel)));
        QCOMPARE(deviceParam(8), 0.0f); // empty text
        QCOMPARE(deviceParam(9), 0.5f);
        // A second write needs a new read.
        QString box;
        // Queued ahead of the click, because the click does not return until the box is closed.
        answerNextBox(&box);
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_user_param_write"), Qt::LeftButton);
        QCOMPARE(box, QStringLiteral("请读取参数"));
        QCOMPARE(commands.size(), 2);
    }

    void userPageNeedsLink()
    {
        portConnectedFlag[0] = 0;
        UserParamDlg page;
        child<QLineEdit>(&page, "lineEdit_gyro_bias_x")->setText("1");
        QSignalSpy commands(&page, &UserParamDlg::signal_set_command);
        QString box;
        answerNextBox(&box);
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_user_param_read"), Qt::LeftButton);
        QCOMPARE(box, QStringLiteral("请先打开串口!"));
        // The refused read must leave what the user typed alone, so the link has to be checked
        // before the page touches its fields.
        QCOMPARE(child<QLineEdit>(&page, "lineEdit_gyro_bias_x")->text(), QStringLiteral("1"));
        QCOMPARE(commands.size(), 0);
    }

    // --- internal parameter page

    void innerTableLayout()
    {
        InnerParamDlg page;
        auto *t = child<QTableWidget>(&page, "tableWidget");
        // The table has more rows than parameters: rows 0 to 126 are filled and row 127 has no
        // item at all, so code walking all 200 rows must expect null items. Column 0 holds the
        // name, 1 the value and 2 the remark.
        QCOMPARE(t->rowCount(), 200);
        QCOMPARE(t->item(3, 0)->text(), QStringLiteral("Serial_Baud"));
        QCOMPARE(t->item(35, 2)->text(), QStringLiteral("坐标系"));
        QCOMPARE(t->item(36, 0)->text(), QStringLiteral("rev_param"));
        QCOMPARE(t->item(126, 2)->text(), QStringLiteral("保留"));
        QVERIFY(!t->item(127, 0));
        QList<float> v;
        for (int i = 0; i < 127; ++i)
            v << float(i);
        // Two values that show the short cell format: a large one switches to exponent form, and
        // 0.001f appears without its binary rounding digits. The cell text is thus not an exact
        // copy of the value.
        v[3] = 1500000;
        v[4] = 0.001f;
        page.rev_signalnormal_param(v);
        QCOMPARE(t->item(3, 1)->text(), QStringLiteral("1.5e+06"));
        QCOMPARE(t->item(4, 1)->text(), QStringLiteral("0.001"));
    }

    void innerWriteExactAndEdited()
    {
        InnerParamDlg page;
        QSignalSpy reads(&page, &InnerParamDlg::Send_CMD_LONG_SIGNAL);
        QSignalSpy writes(&page, &InnerParamDlg::signal_set_user_param);
        QTest::mouseClick(child<QPushButton>(&page, "get_normal_param"), Qt::LeftButton);
        // One click sends three commands, the first of them 30000.
        QCOMPARE(reads.size(), 3);
        QCOMPARE(reads.at(0).at(0).value<uint16_t>(), uint16_t(30000));
        QList<float> v;
        // A value such as 1/3 is shown rounded, and parsing the cell would give a different float.
        // Matching bits below therefore prove that untouched cells are sent from the received
        // values and not from their text.
        for (int i = 0; i < 127; ++i)
            v << 1.0f / float(i + 3); // more digits than the cells show
        // A received NaN in an untouched cell does not block the write. The comparison loop stops
        // at 125 and leaves this element out.
        v[126] = std::numeric_limits<float>::quiet_NaN();
        page.rev_signalnormal_param(v);
        auto *t = child<QTableWidget>(&page, "tableWidget");
        t->item(10, 1)->setText("2.5");
        QTest::mouseClick(child<QPushButton>(&page, "set_normal_param"), Qt::LeftButton);
        QCOMPARE(writes.size(), 1);
        const QList<float> sent = writes.at(0).at(0).value<QList<float>>();
        QCOMPARE(sent.size(), 127);
        for (int i = 0; i < 126; ++i) {
            const float want = i == 10 ? 2.5f : v.at(i);
            // QCOMPARE on floats allows a small tolerance, which would hide a value that went
            // through its text. Comparing the four bytes does not.
            QVERIFY2(std::memcmp(&sent.at(i), &want, 4) == 0, qPrintable(QString::number(i)));
        }
        QString box;
        // A successful write uses up the read, so a second write without a new one is refused with
        // a box and sends nothing.
        answerNextBox(&box);
        QTest::mouseClick(child<QPushButton>(&page, "set_normal_param"), Qt::LeftButton);
        QCOMPARE(box, QStringLiteral("没有刷新"));
        QCOMPARE(writes.size(), 1);
    }

    void innerWriteRefusesUnreadCells()
    {
        InnerParamDlg page;
        QSignalSpy writes(&page, &InnerParamDlg::signal_set_user_param);
        QTest::mouseClick(child<QPushButton>(&page, "get_normal_param"), Qt::LeftButton);
        // No answer: every cell still "N/A".
        QTest::mouseClick(child<QPushButton>(&page, "set_normal_param"), Qt::LeftButton);
        // This refusal goes to the status label and not to a message box, so no box answer is
        // queued. The message lists the offending rows from 0 upwards.
        QCOMPARE(writes.size(), 0);
        const QString status = child<QLabel>(&page, "label_inner_param_transfer_status_2")->text();
        QVERIFY2(status.startsWith(QStringLiteral("参数未写入：参数0,1,2")), qPrintable(status));
        // One cell typed over with text that is no number is refused too.
        QList<float> v;
        // Fresh values make every cell valid again, so row 7 is the only possible reason for the
        // second refusal.
        for (int i = 0; i < 127; ++i)
            v << float(i);
        page.rev_signalnormal_param(v);
        child<QTableWidget>(&page, "tableWidget")->item(7, 1)->setText("abc");
        QTest::mouseClick(child<QPushButton>(&page, "set_normal_param"), Qt::LeftButton);
        QCOMPARE(writes.size(), 0);
        QVERIFY(child<QLabel>(&page, "label_inner_param_transfer_status_2")->text().contains(QStringLiteral("参数7")));
    }

    void restoreDefaults_data()
    {
        // The button is carried as an int, which the data table can store without registering
        // another type, and is cast back in the test.
        QTest::addColumn<int>("press");
        QTest::addColumn<int>("sent");
        QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
        QTest::newRow("no") << int(QMessageBox::No) << 0;
    }
    void restoreDefaults()
    {
        QFETCH(int, press);
        QFETCH(int, sent);
        InnerParamDlg page;
        QSignalSpy commands(&page, &InnerParamDlg::signal_set_command);
        QString box;
        answerNextBox(&box, QMessageBox::StandardButton(press));
        QTest::mouseClick(child<QPushButton>(&page, "set_normal_param_default"), Qt::LeftButton);
        QCOMPARE(box, QStringLiteral("确定恢复默认参数吗？"));
        QCOMPARE(commands.size(), sent);
        // Yes sends exactly one command, with code 0; No must send nothing at all.
        if (sent)
            QCOMPARE(commands.at(0).at(0).toInt(), 0);
    }

    void labelsIgnored()
    {
        InnerParamDlg page;
        // These labels are not for this page and must leave its status empty. Label 0 is handled
        // and writes to the other status label, the one without the _2 suffix.
        for (uint8_t label : {1, 2, 3, 5, 99})
            page.rev_log_from_worker(label, QStringLiteral("x"));
        QVERIFY(child<QLabel>(&page, "label_inner_param_transfer_status_2")->text().isEmpty());
        page.rev_log_from_worker(0, QStringLiteral("正在校验参数"));
        QCOMPARE(child<QLabel>(&page, "label_inner_param_transfer_status")->text(), QStringLiteral("正在校验参数"));
    }

    // --- retest judgement and report files

    void judgement_data()
    {
        // The change column names the element to spoil and value is what goes there. Rows come in
        // pairs around a limit where possible: accel cross terms pass at 0.0004 and fail at
        // 0.0006, gyro ones pass at 0.00009 and fail at 0.00011.
        QTest::addColumn<QString>("change");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("finding"); // empty: passes
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("all good") << "" << 0.0f << "";
        QTest::newRow("span 0.5") << "span" << 0.5f << "温度复测参数异常";
        QTest::newRow("span 0.49") << "span" << 0.49f << "";
        // Comparisons with NaN are false, so a plain "span too large" test would let this series
        // through. The row demands a finding all the same.
        QTest::newRow("series of NaN") << "nanSeries" << 0.0f << "温度复测参数异常";
        QTest::newRow("accel scale 1.0004") << "accDiag" << 1.0004f << "";
        QTest::newRow("accel scale 1.0006") << "accDiag" << 1.0006f << "加表刻度因子误差异常";
        QTest::newRow("gyro scale 0.9993") << "gyroDiag" << 0.9993f << "陀螺刻度因子误差异常";
        QTest::newRow("NaN in row 1") << "gyroRow1" << nan << "转台复测参数错误!!";
        QTest::newRow("accel cross 0.0004") << "accCross" << 0.0004f << "";
        QTest::newRow("accel cross 0.0006") << "accCross" << 0.0006f << "非正交误差异常";
        QTest::newRow("gyro cross 0.00009") << "gyroCross" << 0.00009f << "";
        QTest::newRow("gyro cross 0.00011") << "gyroCross" << 0.00011f << "非正交误差异常";
        QTest::newRow("cross beyond 1") << "gyroCross" << 1.5f << "非正交误差异常";
    }
    void judgement()
    {
        QFETCH(QString, change);
        QFETCH(float, value);
        QFETCH(QString, finding);
        RetestFields f = passingFields();
        // A flat series with one raised sample makes the span equal to the value: 25.5 - 25.0 is
        // exactly 0.5, which already counts as a failure, while 0.49 passes.
        if (change == "span") {
            for (int k = 0; k < 80; ++k)
                f.temp[3][k] = 25.0f;
            f.temp[3][40] = 25.0f + value;
        }
        if (change == "nanSeries")
            for (int k = 0; k < 80; ++k)
                f.temp[5][k] = std::numeric_limits<float>::quiet_NaN();
        if (change == "accDiag")
            f.acc[1][1] = value;
        if (change == "gyroDiag")
            f.gyro[2][2] = value;
        // Column 3 lies outside the 3x3 part that holds scale and cross terms, so NaN has to be
        // looked for across the whole row. It gets a message of its own.
        if (change == "gyroRow1")
            f.gyro[1][3] = value;
        // The negative sign checks that the size of the term is judged: -0.0006 must fail although
        // it is below every positive limit.
        if (change == "accCross")
            f.acc[0][2] = -value;
        if (change == "gyroCross")
            f.gyro[2][1] = value;
        const RetestReport::Judgement j = RetestReport::judge(f);
        QCOMPARE(j.first, QStringLiteral("温度复测最大最小差值:"));
        // The overall verdict is the last appended line, after any findings. A finding must appear
        // once and be counted once.
        if (finding.isEmpty()) {
            QCOMPARE(j.errors, 0);
            QCOMPARE(j.appended.last(), QStringLiteral("\n复测参数正常!!!"));
        } else {
            QCOMPARE(j.errors, 1);
            QCOMPARE(j.appended.count(finding), 1);
            QCOMPARE(j.appended.last(), QStringLiteral("\n复测参数异常!!!"));
        }
    }

    void twoFindingsOneResult()
    {
        InnerParamDlg page;
        // Through the page: block with a bad accel scale and a bad span.
        QVector<uint32_t> words(700, 0);
        // Copies the float's bit pattern into the word at a byte offset, which must be a multiple
        // of 4.
        auto putF = [&](int byte, float v) { std::memcpy(&words[byte / 4], &v, 4); };
        // Both matrices are stored as 3 rows of 4 floats, 48 bytes each: accel from byte 16 and
        // gyro from byte 64, directly behind it.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                putF(16 + 16 * r + 4 * c, r == c ? 1.0f : 0.0f);
                putF(64 + 16 * r + 4 * c, r == c ? 1.0f : 0.0f);
            }
        // Byte 16 is the first accel diagonal element, here 0.01 away from 1.
        putF(16, 1.01f);
        // Six series of 80 floats follow from byte 344, 320 bytes apart. Only sample 5 of series 2
        // differs, which gives that series a span of 5.
        for (int s = 0; s < 6; ++s)
            for (int k = 0; k < 80; ++k)
                putF(344 + 4 * (80 * s + k), s == 2 && k == 5 ? 30.0f : 25.0f);
        words[0] = 2448;
        // The block is shared, so it is changed inside update() and must be filled before
        // judge_retest() reads it.
        retestParamBlock.update([&](RetestParamBlock &b) { std::memcpy(b.word, words.constData(), 4 * 700); });
        page.judge_retest();
        QCOMPARE(page.retestErrorCount(), 2);
        const QString pane = child<QTextEdit>(&page, "textEdit_calib_param_2")->toPlainText();
        // Two findings are counted, yet the pane carries a single verdict line.
        QCOMPARE(pane.count(QStringLiteral("复测参数异常!!!")), 1);
        auto *label = child<QLabel>(&page, "label_inner_param_transfer_status");
        QCOMPARE(label->text(), QStringLiteral("复测参数异常"));
        QCOMPARE(label->styleSheet(), QStringLiteral("background-color:red"));
    }

    void serialNumberText()
    {
        RetestParamBlock *b = new RetestParamBlock{};
        const uint32_t P = RetestReport::trailerOffset(0, 0, 0);
        QCOMPARE(P, 2384u);
        // The serial text is three words printed in decimal and joined without separators: 7, 40
        // and 512 give "740512".
        b->word[(P + 32) / 4] = 7;
        b->word[(P + 36) / 4] = 40;
        b->word[(P + 40) / 4] = 512;
        b->word[(P + 8) / 4] = 0x00020003; // accel range high, gyro range low
        QCOMPARE(RetestReport::decode(*b).snText(), QStringLiteral("740512"));
        QCOMPARE(int(RetestReport::decode(*b).gyro_range), 3);
        QCOMPARE(int(RetestReport::decode(*b).accel_range), 2);
        delete b;
    }

    void reportReplacesAndFails()
    {
        const QString folder = m_dir.filePath("rep");
        // The second word is the largest 32-bit value and must be printed unsigned, not as -1.
        const uint32_t words[2] = {8, 4294967295u};
        QString error;
        QVERIFY(RetestReport::save(folder, "x.txt", words, 2, &error)); // creates the folder
        // The old content is longer than the new report, so leftovers would show up if the file
        // were overwritten without being cut.
        writeFile(QDir(folder).filePath("x.txt"), QByteArray(500, 'z'));
        QVERIFY(RetestReport::save(folder, "x.txt", words, 2, &error));
        QCOMPARE(readFile(QDir(folder).filePath("x.txt")), QStringLiteral("%imu param\n0,8\n1,4294967295\n"));
        writeFile(m_dir.filePath("plainfile"), "x");
        // A plain file stands where the folder should be, so the folder cannot be created. save()
        // must return false and fill in the error text.
        QVERIFY(!RetestReport::save(m_dir.filePath("plainfile"), "y.txt", words, 2, &error));
        QVERIFY(!error.isEmpty());
    }

    void slotReports_data()
    {
        // The length is in bytes and only whole 4-byte words are listed, below one header line: 8
        // bytes give 2 + 1 = 3 lines, 12 give 4, while 3 and 0 leave the header alone.
        QTest::addColumn<bool>("calib");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("lines");
        QTest::newRow("calib length 8") << true << 8 << 3;
        QTest::newRow("calib length 3") << true << 3 << 1;
        QTest::newRow("retest length 0") << false << 0 << 1;
        QTest::newRow("retest length 12") << false << 12 << 4;
    }
    void slotReports()
    {
        QFETCH(bool, calib);
        QFETCH(int, length);
        QFETCH(int, lines);
        const int slot = 5;
        // Size of one slot in bytes; slots lie back to back, so slot 5 starts at 100920 for calib
        // and 29520 for retest. The serial bytes begin 40 bytes before the slot's end in both
        // layouts.
        const int size = calib ? 20184 : 5904;
        const int snAt = calib ? 20144 : 5864;
        auto fill = [&](uint8_t *bytes) {
            uint8_t *s = bytes + size_t(size) * slot;
            std::memset(s, 0, size_t(size));
            // With the slot zeroed, one byte sets a whole little-endian word: word 0 is the length
            // and word 1 is 0x2A, which the report lists as "1,42".
            s[0] = uint8_t(length);
            s[4] = 0x2A;
            // The first serial byte is below 0x10 to show that its leading zero survives in the
            // file name; the others run from 0xA1 to 0xBF.
            for (int i = 0; i < 32; ++i)
                s[snAt + i] = uint8_t(i == 0 ? 0x0F : 0xA0 + i);
        };
        if (calib)
            calibParamExport.update([&](CalibParamExport &e) { fill(e.bytes); });
        else
            retestParamExport.update([&](RetestParamExport &e) { fill(e.bytes); });
        InnerParamDlg page;
        // The label tells the kind of report, 71 for calib and 70 for retest, and the text carries
        // the slot number. The export block has to be filled before this call.
        page.rev_log_from_worker(calib ? 71 : 70, QString::number(slot));
        page.rev_log_from_worker(calib ? 71 : 70, QStringLiteral("16")); // ignored
        const QString pane = child<QTextEdit>(&page, "textEdit_calib_param_2")->toPlainText();
        const QStringList saved = pane.split('\n', Qt::SkipEmptyParts);
        // One saved line proves that the good slot was written and that slot 16 produced neither a
        // file nor a message.
        QCOMPARE(saved.size(), 1);
        const QString prefix = QStringLiteral("保存参数文件:") + QDir::currentPath()
                               + (calib ? "/log/Nav_CALIB/" : "/log/Nav_RETEST/")
                               + QDate::currentDate().toString("yyyy_MM") ;
        QVERIFY2(saved.at(0).startsWith(prefix), qPrintable(saved.at(0)));
        const QString path = saved.at(0).mid(QStringLiteral("保存参数文件:").size());
        const QString name = QFileInfo(path).fileName();
        // Written out by hand because QString::number(15, 16) gives just "f"; the remaining bytes
        // always have two digits.
        QString sn = "0f";
        for (int i = 1; i < 32; ++i)
            sn += QString::number(0xA0 + i, 16);
        QVERIFY2(name.startsWith((calib ? "CALIB_SN" : "RETEST_SN") + sn + "T"), qPrintable(name));
        // The exact save time is unknown to the test, so the time part is checked by its digit
        // groups only.
        QVERIFY(QRegularExpression("T\\d{4}_\\d{4}_\\d{4}_\\d{2}\\.txt$").match(name).hasMatch());
        const QStringList content = readFile(path).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(content.size(), lines);
        QCOMPARE(content.at(0), QStringLiteral("%imu param"));
        // Whenever a word is listed in these rows there are at least two, so index 2 exists.
        if (lines > 1) {
            QCOMPARE(content.at(1), QStringLiteral("0,%1").arg(length));
            QCOMPARE(content.at(2), QStringLiteral("1,42"));
        }
    }

    // --- additional page

    void mask_data()
    {
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QString>("mask");
        // IMU number i stands for bit i: 15 gives 32768, and all sixteen together give 65535. The
        // result is shown in decimal.
        QTest::newRow("IMU0") << QList<int>{0} << "1";
        QTest::newRow("IMU15") << QList<int>{15} << "32768";
        QList<int> all;
        for (int i = 0; i < 16; ++i)
            all << i;
        QTest::newRow("all") << all << "65535";
    }
    void mask()
    {
        QFETCH(QList<int>, ticked);
        QFETCH(QString, mask);
        AdditionalDlg page;
        for (int i : ticked)
            child<QCheckBox>(&page, QStringLiteral("checkBox_IMU%1").arg(i))->setChecked(true);
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_pingbiwei"), Qt::LeftButton);
        QCOMPARE(child<QTextEdit>(&page, "textEdit_3")->toPlainText(), mask);
    }

    void maskBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ticked");
        QTest::newRow("65535") << "65535" << 0xFFFF;
        // 65536 is the first value past sixteen bits. None of its low bits is set, so no box may
        // be ticked.
        QTest::newRow("65536") << "65536" << 0;
        QTest::newRow("5") << "5" << 5;
        QTest::newRow("not a number") << "abc" << 0;
    }
    void maskBack()
    {
        QFETCH(QString, text);
        QFETCH(int, ticked);
        AdditionalDlg page;
        // Ticked beforehand so that the rows also prove clearing: for 5 (binary 101) only IMU0 and
        // IMU2 may be on afterwards, and bad text must clear everything.
        child<QCheckBox>(&page, "checkBox_IMU3")->setChecked(true);
        child<QTextEdit>(&page, "textEdit_5")->setText(text);
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_pingbiwei_rev"), Qt::LeftButton);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(child<QCheckBox>(&page, QStringLiteral("checkBox_IMU%1").arg(i))->isChecked(),
                     bool((ticked >> i) & 1));
    }

    void hexToInt16_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("out");
        // The low 16 bits are taken as a signed number, so 8000 turns into -32768 and 1FFFF loses
        // its top digit and becomes -1. Text that is not hex gives 0.
        QTest::newRow("7FFF") << "7FFF" << "32767";
        QTest::newRow("8000") << "8000" << "-32768";
        QTest::newRow("FFFF") << "FFFF" << "-1";
        QTest::newRow("1FFFF") << "1FFFF" << "-1";
        QTest::newRow("not hex") << "xyz" << "0";
    }
    void hexToInt16()
    {
        QFETCH(QString, hex);
        QFETCH(QString, out);
        AdditionalDlg page;
        child<QTextEdit>(&page, "textEdit_reset_heading_2")->setText(hex);
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_hex_to_int16"), Qt::LeftButton);
        QCOMPARE(child<QTextEdit>(&page, "textEdit_reset_heading_3")->toPlainText(), out);
    }

    void passThrough()
    {
        AdditionalDlg page;
        QSignalSpy sent(&page, &AdditionalDlg::Send_CMD_LONG_SIGNAL);
        child<QComboBox>(&page, "comboBox_congji")->setCurrentIndex(15);
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_start_passthrough"), Qt::LeftButton);
        // Start sends the pair 35002 and 35000 three times over. Argument 0 of the signal is the
        // command and argument 6 its value: the chosen index goes with 35002, the start code with
        // 35000.
        QCOMPARE(sent.size(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(sent.at(i).at(0).value<uint16_t>(), uint16_t(i % 2 ? 35000 : 35002));
        QCOMPARE(sent.at(0).at(6).value<int32_t>(), 15);
        QCOMPARE(sent.at(1).at(6).value<int32_t>(), AdditionalDlg::kPassThroughStart);
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_stop_passthrough"), Qt::LeftButton);
        // Stopping takes a single command, not a repeated series.
        QCOMPARE(sent.size(), 7);
        QCOMPARE(sent.at(6).at(6).value<int32_t>(), AdditionalDlg::kPassThroughStop);
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_gyro_calib_user"), Qt::LeftButton);
        QCOMPARE(sent.size(), 8);
        QCOMPARE(sent.at(7).at(0).value<uint16_t>(), uint16_t(10));
    }

    void factoryRecords()
    {
        // The steps work on lines held by this one shared instance and must run in order: join,
        // keepPassed, dropRepeated, save. Each of the first three returns a line count.
        FactoryRecordCheck &check = FactoryRecordCheck::instance();
        QCOMPARE(check.dropRepeated(), 0); // before any check: nothing
        const QString a = m_dir.filePath("a.csv");
        const QString b = m_dir.filePath("b.csv");
        // The first file lacks its last line end; the second holds short and blank lines.
        writeFile(a, "time,sn,err\n1,SN1,0\n2,SN2,5\n3,SN1,0\n4,SN3,0");
        // Near misses of a passing record: "00", " 0" and an empty field must all be rejected, so
        // the err field is compared as exact text and not as a number.
        writeFile(b, "time,sn,err\n5,SN4,0\n\nshort\n6,SN5,00\n7,SN6, 0\n8,SN7,\n9,SN3,0\n");
        // The files hold 13 lines between them, headers and the blank line included, and join
        // reports 11. The missing line end in the first file must not glue SN3 to the next file's
        // header.
        QCOMPARE(check.join({a, b}), 11);
        QCOMPARE(check.keepPassed(), 5); // SN1, SN1, SN3, SN4, SN3
        // The first record of each serial number stays: SN1 from time 1 and SN3 from time 4, with
        // those from times 3 and 9 dropped.
        QCOMPARE(check.dropRepeated(), 3);
        const QString out = m_dir.filePath("out.csv");
        // Longer than the result, so the exact comparison below also proves that old content is
        // cut off.
        writeFile(out, QByteArray(4000, 'x'));
        QString error;
        QVERIFY(check.save(out, &error));
        QCOMPARE(readFile(out), QStringLiteral("1,SN1,0\n4,SN3,0\n5,SN4,0\n"));
        // Unlike RetestReport::save, this one does not create missing folders; it returns false,
        // as it does for an empty path.
        QVERIFY(!check.save(m_dir.filePath("missing/dir/out.csv"), &error));
        QVERIFY(!check.save(QString(), &error));
    }

private:
    // A member, so the folder lasts for all tests and is removed with the test object.
    QTemporaryDir m_dir;
};

// The moc include below is needed because the Q_OBJECT class is declared in a .cpp file and not in
// a header.
QTEST_MAIN(TestParamPages)
#include "tst_parampages.moc"
