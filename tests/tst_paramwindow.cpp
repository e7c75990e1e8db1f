// The parameter pages through the real main window and link against the
// simulated module: the user parameters read, changed and stored; the whole
// internal table read, one cell edited and written back; the retest block
// fetched, judged and saved as its report file.
#include "AppSettings.h"
#include "DeviceParamTable.h"
#include "InnerParamDlg.h"
#include "LinkState.h"
#include "MainWindow.h"
#include "SimModule.h"
#include "UserParamDlg.h"
#include "WindowRig.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <cstring>

namespace {

// Operates the real pages by mouse clicks and compares three places: the widgets, the simulated
// module's RAM and flash tables, and the report files on disk. One module serves all tests, while
// each test gets a new main window, cleared settings and the default parameter table. A test finds
// its widgets by object name, clicks, and polls a status text before it checks any result. Reports
// are written below the working directory, which is moved to a temporary folder first.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    // A missing widget ends the whole test program, so callers can use the result without a null
    // check. QVERIFY would not do here, as it leaves just the function it stands in and returns no
    // value.
    if (!c)
        qFatal("no widget %s", name);
    return c;
}

// Compares the stored bits, because QCOMPARE treats nearly equal floats as equal and would accept
// a value that was rounded on its way.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, 4) == 0;
}

const QString kWriteOk = QStringLiteral("发送参数完毕，写入flash成功，已通过CRC校验并保存完毕");

} // namespace

class TestParamWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        registerLinkMetaTypes();
        latencySetting = 0;
        QVERIFY(m_dir.isValid());
        // The reports use the relative path log/Nav_RETEST, so this keeps them out of the source
        // tree and lets them vanish with the temporary folder.
        QDir::setCurrent(m_dir.path());
        m_sim.reset(new SimModule{115200});
        QVERIFY(m_sim->start());
    }
    void init()
    {
        // Settings, the connected flag and the module's table outlive a window. They are reset
        // before the new window is built, so that no test starts from what an earlier one left,
        // such as the 230400 written by userParameters.
        appSettings()->clear();
        appSettings()->setValue(QStringLiteral("serial_port/extra_ports"), QStringList{m_sim->portName()});
        appSettings()->setValue(QStringLiteral("serial_port/baudrate"), 5);
        portConnectedFlag[0] = 0;
        m_sim->setParamTable(SimModule::defaultParamTable());
        m_window.reset(new MainWindow);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(connectWindowTo(*m_window, m_sim->portName()));
        QVERIFY(m_window->lastWiring().failed.isEmpty());
    }
    void cleanup()
    {
        // The window goes first, so no page is still talking to the module when its identity
        // changes. The wait lets the event loop finish pending work, and the default identity
        // undoes what retestReport sets.
        m_window.reset();
        QTest::qWait(100);
        m_sim->setIdentity(SimIdentity());
    }

    void userParameters()
    {
        m_window->showPage(2);
        auto *page = m_window->findChild<UserParamDlg *>();
        QVERIFY(page && page->isVisible());
        QTest::mouseClick(child<QPushButton>(page, "pushButton_user_param_read"), Qt::LeftButton);
        auto *status = child<QLabel>(page, "label_86_user_param_status");
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("读取参数完成"), 10000);
        QCOMPARE(child<QComboBox>(page, "comboBox_stream_mode")->currentText(), QStringLiteral("AHRS数据流"));
        QCOMPARE(child<QComboBox>(page, "comboBox_baud_imu")->currentText(), QStringLiteral("115200"));
        QCOMPARE(child<QComboBox>(page, "comboBox_odr")->currentText(), QStringLiteral("100"));
        QCOMPARE(child<QComboBox>(page, "comboBox_gyro_lpf")->currentIndex(), 4); // 0x23: gyro code 3
        QCOMPARE(child<QComboBox>(page, "comboBox_accel_lpf")->currentIndex(), 3);
        QCOMPARE(child<QComboBox>(page, "comboBox_gyro_bias_auto_del")->currentText(), QStringLiteral("开启"));
        QCOMPARE(child<QLineEdit>(page, "lineEdit_gyro_bias_x")->text(), QStringLiteral("0.00123"));

        // Choosing an item changes just the box; the value goes out with the click on the write
        // button.
        child<QComboBox>(page, "comboBox_baud_imu")->setCurrentIndex(4); // 230400
        QTest::mouseClick(child<QPushButton>(page, "pushButton_user_param_write"), Qt::LeftButton);
        // The label still shows the text of the finished read, which differs from this one, so the
        // wait cannot end early.
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("存储参数到flash成功"), 15000);
        QCOMPARE(m_sim->paramTable().at(3), 230400.0f);
        QCOMPARE(m_sim->paramFlash().at(3), 230400.0f);
        QCOMPARE(m_sim->paramFlash().at(25), 1.0f);
        // The filter boxes were not touched, so the write has to bring both codes back unchanged
        // as 0x23.
        QCOMPARE(m_sim->paramFlash().at(31), float(0x23));
    }

    void internalTable()
    {
        m_window->showPage(6);
        auto *page = m_window->findChild<InnerParamDlg *>();
        QVERIFY(page && page->isVisible());
        // Taken before the edit, as the reference for every entry that must survive the round
        // trip.
        const QVector<float> before = m_sim->paramTable();
        QTest::mouseClick(child<QPushButton>(page, "get_normal_param"), Qt::LeftButton);
        auto *table = child<QTableWidget>(page, "tableWidget");
        // Row 126 holds the table's CRC and follows the 126 values, so its losing the "N/A" text
        // is used as the sign that the read has come through.
        QTRY_VERIFY_WITH_TIMEOUT(table->item(126, 1)->text() != QStringLiteral("N/A"), 10000);
        QCOMPARE(table->item(40, 1)->text(), QStringLiteral("3.14159")); // shown rounded, sent exact
        table->item(12, 1)->setText(QStringLiteral("42.5"));
        QTest::mouseClick(child<QPushButton>(page, "set_normal_param"), Qt::LeftButton);
        auto *status = child<QLabel>(page, "label_inner_param_transfer_status_2");
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), kWriteOk, 25000);
        const QVector<float> ram = m_sim->paramTable();
        const QVector<float> flash = m_sim->paramFlash();
        for (int i = 0; i < 126; ++i) {
            // 42.5 has an exact binary form, so the typed text can be compared bit by bit. Entry
            // 40 would fail if it were parsed back from its displayed 3.14159.
            const float want = i == 12 ? 42.5f : before.at(i);
            QVERIFY2(sameBits(ram.at(i), want), qPrintable(QString::number(i)));
            QVERIFY(sameBits(flash.at(i), want));
        }
        // The CRC entry is left out of the loop because the edit of entry 12 changes it. It must
        // match a CRC computed over the new table.
        QVERIFY(sameBits(ram.at(126), SimModule::paramTableCrc(ram)));
    }

    void retestReport()
    {
        SimIdentity id;
        id.masterSlave = 0;
        id.sn0 = 7;
        id.sn1 = 40;
        id.sn2 = 512;
        m_sim->setIdentity(id);
        QVector<uint32_t> words(612, 0);
        // Takes a byte offset, which must be a multiple of 4, and stores the float's bits
        // unconverted in that word.
        auto putF = [&](int byte, float v) { std::memcpy(&words[byte / 4], &v, 4); };
        for (int r = 0; r < 3; ++r) {
            // Sets the diagonals of two blocks with three rows of four floats: bytes 16, 36 and
            // 56, then 64, 84 and 104. The first block's 48 bytes end where the second begins.
            putF(16 + 16 * r + 4 * r, 1.0f);
            putF(64 + 16 * r + 4 * r, 1.0f);
        }
        // Fills bytes 344 to 2263 with six equal runs of 80 values, each rising from 25.000 to
        // 25.079.
        for (int k = 0; k < 480; ++k)
            putF(344 + 4 * k, 25.0f + 0.001f * float(k % 80));
        const int P = 2384;
        words[P / 4] = 20250101;       // software_ver
        words[(P + 32) / 4] = 7;       // serial number words
        words[(P + 36) / 4] = 40;
        words[(P + 40) / 4] = 512;
        words = SimModule::sealRetestBlock(words, 612 * 4);
        m_sim->setRetestBlock(words);

        m_window->showPage(6);
        auto *page = m_window->findChild<InnerParamDlg *>();
        QTest::mouseClick(child<QPushButton>(page, "pushButton_get_retest_param"), Qt::LeftButton);
        auto *result = child<QLabel>(page, "label_inner_param_transfer_status");
        QTRY_COMPARE_WITH_TIMEOUT(result->text(), QStringLiteral("复测参数正常"), 15000);
        QCOMPARE(result->styleSheet(), QStringLiteral("background-color:green"));
        const QString shown = child<QTextEdit>(page, "textEdit_calib_param")->toPlainText();
        // The serial number is its three words written one after another: 7, 40 and 512 give
        // 740512.
        QVERIFY(shown.contains(QStringLiteral("SN：740512")));
        QVERIFY(shown.contains(QStringLiteral("software_ver：20250101")));

        const QDir folder(QStringLiteral("log/Nav_RETEST/") + QDate::currentDate().toString("yyyy_MMdd"));
        const QStringList files = folder.entryList({QStringLiteral("RETEST_SN740512T*.txt")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile f(folder.filePath(files.at(0)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 613);
        QCOMPARE(lines.at(0), QStringLiteral("%imu param"));
        // A heading comes first, so word j is on line j + 1 as index and unsigned decimal. Word
        // 596, for example, reads "596,20250101".
        for (int j = 0; j < 612; ++j)
            QCOMPARE(lines.at(j + 1), QStringLiteral("%1,%2").arg(j).arg(words.at(j)));
        QVERIFY(shown.contains(QStringLiteral("保存参数文件:") + QDir::currentPath() + "/log/Nav_RETEST/"));
    }

    void i2cRetestFiles()
    {
        QVector<QByteArray> files(16);
        for (int slot : {2, 9}) {
            QByteArray content(5904, char(slot));
            // Gives each file its own 32 serial bytes, which later tell the reports apart: 0xC2 to
            // 0xE1 for slot 2 and 0xC9 to 0xE8 for slot 9.
            for (int i = 0; i < 32; ++i)
                content[5864 + i] = char(0xC0 + slot + i);
            files[slot] = SimModule::sealExportFile(false, content);
        }
        m_sim->setExportFiles(false, files);
        m_window->showPage(6);
        auto *page = m_window->findChild<InnerParamDlg *>();
        QTest::mouseClick(child<QPushButton>(page, "pushButton_get_retest_param_i2c"), Qt::LeftButton);
        auto *pane = child<QTextEdit>(page, "textEdit_calib_param_2");
        QTRY_COMPARE_WITH_TIMEOUT(pane->toPlainText().count(QStringLiteral("保存参数文件:")), 2, 15000);
        const QDir folder(QStringLiteral("log/Nav_RETEST/") + QDate::currentDate().toString("yyyy_MMdd"));
        for (int slot : {2, 9}) {
            // The file name carries these bytes as two-digit lowercase hex, so slot 2 starts with
            // c2c3c4.
            QString sn;
            for (int i = 0; i < 32; ++i)
                sn += QStringLiteral("%1").arg(0xC0 + slot + i, 2, 16, QLatin1Char('0'));
            const QStringList found = folder.entryList({QStringLiteral("RETEST_SN") + sn + "T*.txt"}, QDir::Files);
            QCOMPARE(found.size(), 1);
            QFile f(folder.filePath(found.at(0)));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 1 + 5904 / 4);
            const QByteArray &file = files[slot];
            // Word 1 is read from the sealed file, bytes 4 to 7, and stands on the third line,
            // after the heading and word 0.
            uint32_t w1;
            std::memcpy(&w1, file.constData() + 4, 4);
            QCOMPARE(lines.at(2), QStringLiteral("1,%1").arg(w1));
        }
    }

private:
    // Members are destroyed in reverse order: the window, then the module, and last the folder
    // they work in.
    QTemporaryDir m_dir;
    std::unique_ptr<SimModule> m_sim;
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(TestParamWindow)
#include "tst_paramwindow.moc"
