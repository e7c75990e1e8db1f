// The decoder page: the target name, its refusals and status texts, the saved
// decode type, one decode at a time, teardown during a run, and the whole path
// through the real window: record the simulated module's stream, decode the
// ".dat" on the page and compare the text with what the module sent.
#include "AppSettings.h"
#include "Crc.h"
#include "DecodeDlg.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "SimModule.h"
#include "WindowRig.h"
#include "WorkerThread_decode.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <clocale>
#include <cstdio>
#include <cstring>

namespace {

// Looks a widget up by object name at any depth below w. A missing name or a wrong type aborts the
// whole test program, so callers use the result without a null check. Without a template argument
// it finds only a QLabel.
template <typename T = QLabel>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no widget %s", name);
    return c;
}

QString status(QWidget *page) { return child(page, "label_decode_status")->text(); }

// Has to be called before the click that opens the dialog. That click blocks in the dialog's own
// event loop, and the zero timer fires inside that loop. A file dialog gets the path and is
// accepted, while another modal widget is just closed. A failed wait leaves only the lambda, but
// still marks the test as failed.
void answerNextDialog(const QString &path)
{
    QTimer::singleShot(0, [path] {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() != nullptr, 5000);
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            files->selectFile(path);
            // QFileDialog::accept is protected, so it is reached by name through the meta-object.
            QMetaObject::invokeMethod(files, "accept");
        } else {
            modal->close();
        }
    });
}

// Replaces an existing file. The QFile destructor closes the file, so the bytes can be read by
// others once this returns.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// A file that is missing and one that is empty both give an empty array, so test for absence with
// QFile::exists instead.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds frames of message 2 whose times count up from 0 while the other fields keep their
// defaults. A frame takes 54 bytes, a 44-byte payload plus 10 bytes of framing, so 40 frames make
// 2160 bytes.
QByteArray ahrsStream(int frames)
{
    QByteArray s;
    for (int k = 0; k < frames; ++k) {
        SimAhrsSample a;
        a.timeMs = uint32_t(k);
        s += SimModule::buildFrame(2, SimModule::ahrsPayload(a, false));
    }
    return s;
}

// Rows decoded from message 2 fill the first eleven of these fourteen columns: the time and ten
// values, ending with yaw.
const char *kShortHeader = "%time_us,accx,accy,accz,gyrox,gyroy,gyroz,temperature,roll,pitch,yaw,mx,my,mz";

} // namespace

// Qt Test runs the private slots in declaration order, calling initTestCase once and init before
// each test and each data row. The tests share one temporary directory, so each uses file names of
// its own.
class TestDecodePage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void targetName_data();
    void targetName();
    void startState();
    void storedTypeIndex_data();
    void storedTypeIndex();
    void refusedWhileConnected();
    void missingSourceAndTarget();
    void decodesAndSavesType();
    void noFrameOfTheChosenType();
    void chosenTarget();
    void oneDecodeAtATime();
    void closingDuringARun();
    void recordAndDecodeThroughTheWindow();

private:
    QTemporaryDir dir;
};

void TestDecodePage::initTestCase()
{
    registerLinkMetaTypes();
    latencySetting = 0;
    // On Unix, creating the QApplication adopts the environment's locale. With a decimal comma,
    // 0.5 would print as "0,5" and split into two columns, so this has to run after the
    // application exists and before the first snprintf.
    std::setlocale(LC_NUMERIC, "C"); // for the reference values made with snprintf
}

// Gives each test and data row empty settings and a link that counts as disconnected, so a saved
// decode type or a raised flag can't leak from one to the next.
void TestDecodePage::init()
{
    appSettings()->clear();
    portConnectedFlag[0] = 0;
}

// The rule behind the rows: a ".dat" at the very end, in lower case, is replaced by ".txt", and
// any other name gets ".txt" appended. So "a.dat.dat" loses only its last suffix, and "a.DAT"
// keeps its own.
void TestDecodePage::targetName_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::newRow("dat") << "D:/rec/a.dat" << "D:/rec/a.txt";
    QTest::newRow("txt source") << "x.txt" << "x.txt.txt";
    QTest::newRow(".dat in a folder name") << "D:/x.dat1/y.dat" << "D:/x.dat1/y.txt";
    QTest::newRow(".dat folder, no suffix") << "/r/a.dat/b" << "/r/a.dat/b.txt";
    QTest::newRow("only the last suffix") << "a.dat.dat" << "a.dat.txt";
    QTest::newRow("case-sensitive") << "a.DAT" << "a.DAT.txt";
    QTest::newRow("empty") << "" << ".txt";
}

void TestDecodePage::targetName()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QCOMPARE(DecodeDlg::targetForSource(source), target);
}

void TestDecodePage::startState()
{
    DecodeDlg page;
    auto *types = child<QComboBox>(&page, "comboBox_decode");
    auto *targets = child<QComboBox>(&page, "comboBox_decode_target_file_path");
    QCOMPARE(types->count(), 1);
    QCOMPARE(types->itemText(0), QStringLiteral("AHRS"));
    QCOMPARE(types->maxVisibleItems(), 30);
    QCOMPARE(targets->count(), 2);
    // Index 0 derives the target from the source name. Index 1 asks for it in a save dialog, which
    // chosenTarget relies on.
    QCOMPARE(targets->itemText(0), QStringLiteral("当前文件名"));
    QCOMPARE(targets->itemText(1), QStringLiteral("自选路径"));
    QCOMPARE(child<QProgressBar>(&page, "progressBar")->value(), 0);
    QCOMPARE(child<QPushButton>(&page, "pushButton_start_decode")->text(), QStringLiteral("数据解码"));
    QCOMPARE(child<QPushButton>(&page, "pushButton_openfile_for_decode")->text(), QStringLiteral("选择打开文件"));
    QVERIFY(status(&page).contains(QStringLiteral("状态：     N/A")));
    // A new page has no worker, so code that uses currentWorker() before the first start has to
    // expect null.
    QVERIFY(!page.currentWorker());
}

void TestDecodePage::storedTypeIndex_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("current");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("not in the list") << 3 << -1;
}

// The setting is written before the page is built, because the page restores its index during
// construction. The list holds one entry, so a stored 3 selects nothing and the index becomes -1.
void TestDecodePage::storedTypeIndex()
{
    QFETCH(int, stored);
    QFETCH(int, current);
    appSettings()->setValue(QStringLiteral("decode_index/index"), stored);
    DecodeDlg page;
    QCOMPARE(child<QComboBox>(&page, "comboBox_decode")->currentIndex(), current);
    if (current < 0) {
        // No current item: the type is 65535, which writes nothing.
        const QString src = dir.filePath("none.dat");
        writeFile(src, ahrsStream(3));
        QFile::remove(dir.filePath("none.txt"));
        page.setSourcePath(src);
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_start_decode"), Qt::LeftButton);
        // The value is -1 reduced to sixteen bits. It is set during the click itself, so no
        // waiting is needed.
        QCOMPARE(int(decodeDataType.load()), 65535);
        // Wait for the end of the run first. Checked earlier, the missing file would prove
        // nothing, as the worker might not have got that far.
        QTRY_VERIFY_WITH_TIMEOUT(!page.decodeRunning(), 5000);
        QVERIFY(!QFile::exists(dir.filePath("none.txt")));
    }
}

// The refusal comes before everything else a start does: no target is worked out, no worker is
// created and no decode type is saved.
void TestDecodePage::refusedWhileConnected()
{
    DecodeDlg page;
    page.setSourcePath(dir.filePath("a.dat"));
    portConnectedFlag[0] = 1;
    QTest::mouseClick(child<QPushButton>(&page, "pushButton_start_decode"), Qt::LeftButton);
    // Cleared before the first check, because a failing QCOMPARE returns from the function at
    // once. The refusal was already decided during the click.
    portConnectedFlag[0] = 0;
    QCOMPARE(status(&page), QStringLiteral("状态：请断开串口"));
    QVERIFY(page.targetPath().isEmpty());
    QVERIFY(child<QTextEdit>(&page, "textEdit_decode_dest")->toPlainText().isEmpty());
    QVERIFY(!page.currentWorker());
    QVERIFY(!appSettings()->contains(QStringLiteral("decode_index/index")));
}

void TestDecodePage::missingSourceAndTarget()
{
    DecodeDlg page;
    // Open dialog cancelled: empty source, target ".txt".
    QTimer::singleShot(0, [] {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() != nullptr, 5000);
        QApplication::activeModalWidget()->close();
    });
    QTest::mouseClick(child<QPushButton>(&page, "pushButton_openfile_for_decode"), Qt::LeftButton);
    QVERIFY(page.sourcePath().isEmpty());
    QTest::mouseClick(child<QPushButton>(&page, "pushButton_start_decode"), Qt::LeftButton);
    // The target is worked out before the source is checked, so an empty source still yields
    // ".txt" although the start is refused.
    QCOMPARE(page.targetPath(), QStringLiteral(".txt"));
    QCOMPARE(status(&page), QStringLiteral("状态：请选择源文件"));
    QVERIFY(page.currentWorker()); // replaced, idle
    QVERIFY(!page.decodeRunning());

    // A source that is gone by the time of the start is reported, not created.
    const QString gone = dir.filePath("gone.dat");
    page.setSourcePath(gone);
    QTest::mouseClick(child<QPushButton>(&page, "pushButton_start_decode"), Qt::LeftButton);
    // This error arrives only after the start, so it has to be waited for, unlike the empty source
    // above, whose status is there when the click returns.
    QTRY_VERIFY_WITH_TIMEOUT(status(&page).startsWith(QStringLiteral("打不开文件")), 5000);
    QVERIFY(!QFile::exists(gone));
    QVERIFY(!QFile::exists(dir.filePath("gone.txt")));
}

void TestDecodePage::decodesAndSavesType()
{
    DecodeDlg page;
    const QString src = dir.filePath("page.dat");
    writeFile(src, ahrsStream(40)); // 2160 bytes
    page.setSourcePath(src);
    QTest::mouseClick(child<QPushButton>(&page, "pushButton_start_decode"), Qt::LeftButton);
    QCOMPARE(child<QTextEdit>(&page, "textEdit_decode_dest")->toPlainText(), dir.filePath("page.txt"));
    // The status is set through the event loop, so it is polled. The count covers all 40 frames,
    // including the first, which gets no row.
    QTRY_COMPARE_WITH_TIMEOUT(status(&page), QStringLiteral("状态：解码完成，解码误码数：0,解码成功数：40"), 5000);
    QCOMPARE(child<QProgressBar>(&page, "progressBar")->value(), 100);
    QCOMPARE(appSettings()->value(QStringLiteral("decode_index/index")).toInt(), 0);
    // Splitting gives 41 pieces: the header, 39 rows and an empty piece after the final newline.
    // The frame with time 0 is not written, and the header takes index 0, so piece k holds time k
    // and piece 39 is the last row.
    const QStringList rows = QString::fromUtf8(readFile(dir.filePath("page.txt"))).split('\n');
    QCOMPARE(rows.size(), 1 + 39 + 1);
    QCOMPARE(rows.first(), QString(kShortHeader));
    QCOMPARE(rows.at(39), QStringLiteral("39,0,0,0,0,0,0,0,0,0,0"));
}

// A recording of nine-axis frames decoded as "AHRS": the page says that no
// frame of that type was found, and no file of a lone header is left.
void TestDecodePage::noFrameOfTheChosenType()
{
    DecodeDlg page;
    const QString src = dir.filePath("nine.dat");
    QByteArray s;
    // These are well-formed frames of message 1, long enough for its 928-byte layout, so what
    // keeps them out of the output is their type and not a framing error.
    for (int k = 0; k < 5; ++k)
        s += SimModule::buildFrame(1, QByteArray(932, char(k)));
    writeFile(src, s);
    page.setSourcePath(src);
    QTest::mouseClick(child<QPushButton>(&page, "pushButton_start_decode"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(status(&page).contains(QStringLiteral("没有解出所选类型的帧")), 5000);
    // The success count includes valid frames of other types, so it can be 5 while not a single
    // row was written.
    QVERIFY(status(&page).contains(QStringLiteral("解码成功数：5")));
    QVERIFY(!status(&page).contains(QStringLiteral("解码完成")));
    QVERIFY(!QFile::exists(dir.filePath("nine.txt")));
}

void TestDecodePage::chosenTarget()
{
    DecodeDlg page;
    const QString src = dir.filePath("choose.dat");
    writeFile(src, ahrsStream(3));
    page.setSourcePath(src);
    child<QComboBox>(&page, "comboBox_decode_target_file_path")->setCurrentIndex(1);

    // The save dialog's choice is the target.
    const QString target = dir.filePath("chosen.txt");
    // Armed before the click, because the save dialog blocks inside the click handler until it is
    // answered.
    answerNextDialog(target);
    QTest::mouseClick(child<QPushButton>(&page, "pushButton_start_decode"), Qt::LeftButton);
    QCOMPARE(page.targetPath(), target);
    QTRY_VERIFY_WITH_TIMEOUT(status(&page).contains(QStringLiteral("解码完成")), 5000);
    QVERIFY(readFile(target).startsWith(kShortHeader));

    // The recording itself as the target is refused and left intact.
    page.setChosenTargetForTest(src);
    // No dialog answer is armed here, so the preset target has to be taken without opening the
    // save dialog, which would otherwise block the click.
    QTest::mouseClick(child<QPushButton>(&page, "pushButton_start_decode"), Qt::LeftButton);
    // The source is compared only after the run has ended, so a late write to it would still be
    // noticed.
    QTRY_VERIFY_WITH_TIMEOUT(!page.decodeRunning(), 5000);
    QVERIFY(status(&page).contains(QStringLiteral("不能是源文件")));
    QCOMPARE(readFile(src), ahrsStream(3));
}

void TestDecodePage::oneDecodeAtATime()
{
    DecodeDlg page;
    const QString src = dir.filePath("twice.dat");
    writeFile(src, ahrsStream(2000));
    page.setSourcePath(src);
    auto *start = child<QPushButton>(&page, "pushButton_start_decode");
    QTest::mouseClick(start, Qt::LeftButton);
    WorkerThread_decode *first = page.currentWorker();
    // The page counts as running as soon as the click returns, before the worker has reported
    // anything.
    QVERIFY(page.decodeRunning());
    // A second start before the first run has reported its end is refused and
    // keeps the running worker.
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(status(&page), QStringLiteral("状态：正在解码，请等待当前解码结束"));
    QCOMPARE(page.currentWorker(), first);
    QTRY_VERIFY_WITH_TIMEOUT(status(&page).contains(QStringLiteral("解码完成")), 10000);
    QVERIFY(!page.decodeRunning());
    // Afterwards a start is accepted in a new worker; the old one is torn down.
    QPointer<WorkerThread_decode> old = first;
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(page.currentWorker() != first);
    QTRY_VERIFY_WITH_TIMEOUT(old.isNull(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(status(&page).contains(QStringLiteral("解码成功数：2000")), 10000);
}

void TestDecodePage::closingDuringARun()
{
    // A large sparse recording keeps the worker busy; closing the page ends it.
    const QString src = dir.filePath("long.dat");
    {
        // The inner scope closes the file before the page opens it.
        QFile f(src);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The cast comes before the shift, since 2 << 30 is 2147483648 and does not fit an int.
        // The file reads as zeros, so it contains no frame start and the worker has the full
        // length to search.
        if (!f.resize(qint64(2) << 30))
            QSKIP("no sparse files here");
    }
    QPointer<QThread> thread;
    QElapsedTimer timer;
    {
        DecodeDlg page;
        page.setSourcePath(src);
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_start_decode"), Qt::LeftButton);
        // The thread is remembered in a QPointer declared outside the page's scope, so its
        // deletion can be observed after the page is gone.
        thread = page.currentWorker()->thread();
        // Waiting for this text makes sure that the destructor meets a decode in progress and not
        // a worker that has yet to begin.
        QTRY_VERIFY_WITH_TIMEOUT(status(&page) == QStringLiteral("状态：开始解码"), 5000);
        timer.start();
    }
    QVERIFY(timer.elapsed() < 1000);
    // No event loop runs between the page's destructor and this check, so the thread has to be
    // stopped and deleted by the destructor itself and not by a deletion left for later.
    QVERIFY(thread.isNull());
    QFile::remove(src);
}

void TestDecodePage::recordAndDecodeThroughTheWindow()
{
    SimModule sim(115200);
    QVERIFY(sim.start());
    // Both settings are stored before the window is constructed, so it can find them while it sets
    // itself up.
    appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{sim.portName()});
    appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);
    // The values depend only on k and are chosen to exercise the number format: negative, tiny,
    // large and inexact ones. For example -123456.789 prints as -123457 and 1e-7 as 1e-07. The k +
    // 3 keeps the divisor from being zero.
    sim.setAhrsGenerator([](uint64_t k) {
        SimAhrsSample a;
        a.timeMs = uint32_t(5000 + k);
        a.pitch = float(k) * 0.5f;
        a.roll = -float(k) * 0.25f;
        a.yaw = float(k % 360) + 0.125f;
        a.acc[0] = float(k) * 0.001f;
        a.acc[1] = -1.0f / float(k + 3);
        a.acc[2] = 9.80665f;
        a.gyro[0] = float(k) * 1000.5f;
        a.gyro[1] = 1e-7f * float(k);
        a.gyro[2] = -123456.789f;
        a.temp = 25.0f + float(k) * 0.01f;
        return a;
    });

    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(connectWindowTo(w, sim.portName()));
    QVERIFY(sim.waitForFlush(3000));
    QTest::qWait(300);

    // Record the stream through the window's record label.
    const QString dat = dir.filePath("window rec.dat");
    answerNextDialog(dat);
    QTest::mouseClick(child(&w, "label_record"), Qt::LeftButton);
    QCOMPARE(int(recordingActive.load()), 1);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dat), 3000);
    // The order matters for the byte comparison below: the recording file is open first, then the
    // kept bytes are emptied, and only then does the stream start. Both sides thus begin with the
    // same byte.
    sim.clearSentBytes();
    sim.setKeepSentBytes(true);
    sim.setStreamRate(500);
    sim.startStream(SimStream::Ahrs);
    QTest::qWait(600);
    sim.stopStream();
    QVERIFY(sim.waitForFlush(3000));
    sim.setKeepSentBytes(false);
    const QByteArray sent = sim.sentBytes();
    // The recording is still active here, so the bytes have to reach the disk without the file
    // being closed first.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(dat).size(), qint64(sent.size()), 5000);

    // The decoder page refuses while the link is up.
    w.showPage(5);
    auto *page = qobject_cast<DecodeDlg *>(w.page(5));
    QVERIFY(page);
    auto *start = child<QPushButton>(page, "pushButton_start_decode");
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(status(page), QStringLiteral("状态：请断开串口"));

    QTest::mouseClick(child(&w, "label_record"), Qt::LeftButton);
    QCOMPARE(int(recordingActive.load()), 0);
    // The same button disconnects when the link is up. The page would refuse the decode below if
    // this were left out.
    QTest::mouseClick(child<QPushButton>(&w, "pushButton_connect"), Qt::LeftButton);
    QCOMPARE(int(portConnectedFlag[0].load()), 0);

    // Pick the recording in the open dialog and decode it.
    answerNextDialog(dat);
    QTest::mouseClick(child<QPushButton>(page, "pushButton_openfile_for_decode"), Qt::LeftButton);
    QCOMPARE(child<QTextEdit>(page, "textEdit123")->toPlainText(), dat);
    QTest::mouseClick(start, Qt::LeftButton);
    const QString txt = dir.filePath("window rec.txt");
    QCOMPARE(child<QTextEdit>(page, "textEdit_decode_dest")->toPlainText(), txt);
    QTRY_VERIFY_WITH_TIMEOUT(status(page).contains(QStringLiteral("解码完成")), 10000);
    QCOMPARE(child<QProgressBar>(page, "progressBar")->value(), 100);

    // What the module sent, frame by frame, read straight from its bytes.
    const QByteArray rec = readFile(dat);
    QCOMPARE(rec, sent);
    QStringList expected;
    int frames = 0;
    // Walks the frames by their own length field. A frame is two sync bytes, a 2-byte id, a 2-byte
    // length, the payload and a 4-byte CRC, hence 10 bytes beyond the payload; a payload of 44
    // moves the position by 54.
    for (int at = 0; at + 10 <= rec.size();) {
        QVERIFY(uchar(rec[at]) == 0xAA && uchar(rec[at + 1]) == 0x55);
        uint16_t id, len;
        std::memcpy(&id, rec.constData() + at + 2, 2);
        std::memcpy(&len, rec.constData() + at + 4, 2);
        uint32_t crc;
        std::memcpy(&crc, rec.constData() + at + 6 + len, 4);
        // The CRC starts from 1 and covers the header as well as the payload, so 50 bytes for a
        // payload of 44.
        QCOMPARE(crc32Update(1, reinterpret_cast<const uint8_t *>(rec.constData() + at), 6u + len), crc);
        const char *p = rec.constData() + at + 6;
        // Every frame is counted, because the page's success count includes them all, but the
        // first yields no row, just as in the decoder's output. The increment has to stay left of
        // the && so that other message types are counted too.
        if (frames++ > 0 && id == 2) {
            uint32_t t;
            std::memcpy(&t, p, 4);
            QStringList row{QString::number(t)};
            // Payload offsets in the order of the text columns: acceleration from 16, rotation
            // rate from 28, temperature at 40, then roll at 8, pitch at 4 and yaw at 12. Pitch
            // precedes roll in the payload but follows it in the text.
            for (int off : {16, 20, 24, 28, 32, 36, 40, 8, 4, 12}) {
                float f;
                std::memcpy(&f, p + off, 4);
                // C's %g: ties round to even (101050.5 gives 101050), unlike
                // QString::number.
                char g[64];
                std::snprintf(g, sizeof g, "%g", double(f));
                row << QString::fromLatin1(g);
            }
            expected << row.join(',');
        }
        at += 10 + len;
    }
    // Keeps the comparison from passing on a recording that is almost empty.
    QVERIFY(expected.size() > 100);
    QStringList lines = QString::fromUtf8(readFile(txt)).split('\n');
    QCOMPARE(lines.takeFirst(), QString(kShortHeader));
    // The text ends with a newline, so the split leaves an empty last piece that has to go before
    // the rows are compared.
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.size(), expected.size());
    QCOMPARE(lines, expected);
    QCOMPARE(status(page), QStringLiteral("状态：解码完成，解码误码数：0,解码成功数：%1").arg(frames));
}

// Creates a QApplication, which the widgets need. The generated moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDecodePage)
#include "tst_decodepage.moc"
