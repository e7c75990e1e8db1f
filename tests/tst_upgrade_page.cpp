// The upgrade page on its own: construction from the settings, the options it
// hands to the link, the worker messages (label 54 above all), the start
// checks, the firmware-information display and the two image tools.
#include "AppSettings.h"
#include "DialogAnswerer.h"
#include "FirmwareImageKey.h"
#include "FirmwareUploader.h"
#include "LinkState.h"
#include "LogLabel.h"
#include "SimBootImage.h"
#include "TestPattern.h"
#include "UploaderSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

#include <cstring>
#include <sys/stat.h>

namespace {
// The environment variable gets these 32 bytes as hex text, while SimBootImage gets them raw. Both
// uses must come from this one constant, or the page and the tests would work with different keys.
const QByteArray kKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// Looks the widget up by type and object name at any depth below w. A missing name or a different
// widget class ends the whole run through qFatal, so callers use the result without a null check.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no widget %s", name);
    return c;
}

// Answers the next modal dialog: a file dialog with a path (empty: cancel), a
// message box by noting its title and text and accepting it.
void answerNextDialog(const QString &path, QString *messageText = nullptr)
{
    // Call this before the click or slot that opens the dialog, because a modal dialog runs its
    // own event loop and that call does not return until the dialog closes. The lambda keeps the
    // raw pointer, so the caller's string must still exist when the box is answered.
    answerNextModal(path, [messageText](QMessageBox *box) {
        if (messageText)
            *messageText = box->windowTitle() + QLatin1Char('|') + box->text();
    }, 5000);
}

// Answers a save dialog with an existing path: the path, "Yes" to replacing
// it, then notes the text of the message box that follows and closes it.
void answerSaveOverExisting(const QString &path, QString *messageText)
{
    // The timer has no parent and frees itself once the last box has been noted. It has to live
    // past this function, because the dialogs open only after the caller goes on to start the
    // save.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, path, messageText] {
        // Between two dialogs there is no active modal widget. Both casts then give null and the
        // tick does nothing.
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            // An existing file is only selected in the list, which fills the
            // name field later: the field gets the path at once.
            files->selectFile(path);
            // The name field is found by the object name that Qt's own, non-native file dialog
            // gives it.
            if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(path);
            // Queued: the question whether to replace the file runs its own
            // loop, in which this timer must fire again.
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            // A Yes button marks the question about replacing the file. A box without one is taken
            // as the page's report on the outcome.
            if (QAbstractButton *yes = box->button(QMessageBox::Yes)) {
                yes->click();
                // Returns with the timer still running, as the report box is yet to come.
                return;
            }
            *messageText = box->windowTitle() + QLatin1Char('|') + box->text();
            box->accept();
            timer->stop();
            timer->deleteLater();
        }
    });
    // Polling every 50 ms lets one timer serve the whole sequence: file dialog, replace question,
    // report.
    timer->start(50);
}

QByteArray pattern(int size)
{
    return lcgPattern(size, 4711);
}

// A failed open marks the running test as failed but returns only from this helper. The file is
// closed when f goes out of scope, so the bytes are written out before the page reads them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The expected CRC comes from SimBootImage and not from the page under test, so the two results
// are computed independently.
uint32_t crcOf(const QByteArray &d, uint32_t fill)
{
    return SimBootImage::paddedCrc(d, fill);
}
} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the test of the
// same name. m_dir lives as long as the object, so files left by one test are still there for the
// next.
class TestUpgradePage : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // Runs once before all tests. The working directory becomes the temporary folder, so relative
    // names such as "test1.firmware" resolve there and not in the folder the test was started
    // from.
    void initTestCase()
    {
        registerLinkMetaTypes();
        qputenv("TARVOLIN_FIRMWARE_KEY", kKey.toHex());
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }
    // Runs before each test and each data row, because settings and link flags are shared by the
    // whole process. uploaderSettings is not reset here; constructing a page sets canUpload and
    // skipFirstGeneration from the stored settings.
    void init()
    {
        appSettings()->clear();
        portConnectedFlag[0] = 0;
        upgradeRunning = 0;
    }

    void construction()
    {
        // The settings must be in place before the page exists, as its constructor reads them.
        appSettings()->setValue(QStringLiteral("firmware_upload/k500_unsync_wait"), 1);
        appSettings()->setValue(QStringLiteral("firmware_upload/can"), 1);
        appSettings()->setValue(QStringLiteral("firmware_upload/can_baud"), 2);
        FirmwareUploader page;
        auto *tabs = child<QTabWidget>(&page, "tabWidget_10");
        QCOMPARE(tabs->count(), 2);
        QCOMPARE(tabs->tabText(0), QStringLiteral("升级"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("设置"));
        auto *boot = child<QComboBox>(&page, "comboBox_baud_serial_boot");
        QCOMPARE(boot->count(), 6);
        QCOMPARE(boot->itemText(0), QStringLiteral("默认"));
        QCOMPARE(boot->itemText(5), QStringLiteral("1500000"));
        QCOMPARE(child<QComboBox>(&page, "comboBox_baud_can")->itemText(1), QStringLiteral("500Kbps"));
        QCOMPARE(child<QComboBox>(&page, "comboBox_baud_can_2")->currentIndex(), 2);
        QVERIFY(child<QCheckBox>(&page, "checkBox_upload_compatible_mode")->isChecked());
        // The option is the reverse of the box: a stored 1 ticks compatible mode and gives
        // skipFirstGeneration 0, while an unticked box gives 1.
        QCOMPARE(int(uploaderSettings.skipFirstGeneration.load()), 0);
        QCOMPARE(int(uploaderSettings.canUpload.load()), 1);
        QVERIFY(!child<QPushButton>(&page, "pushButton_uploader_cancel")->isEnabled());
        QCOMPARE(child<QLineEdit>(&page, "lineEdit_filePath")->styleSheet(),
                 QStringLiteral("background:transparent;border-width:0.5;border-style:outset"));

        // With nothing stored, a second page shows the defaults. It also overwrites the shared
        // options that the first page set, although that page still exists.
        appSettings()->clear();
        FirmwareUploader plain;
        QVERIFY(!child<QCheckBox>(&plain, "checkBox_upload_compatible_mode")->isChecked());
        QCOMPARE(int(uploaderSettings.skipFirstGeneration.load()), 1);
        QCOMPARE(int(uploaderSettings.canUpload.load()), 0);
    }

    void checkBoxesSetOptions()
    {
        // init() emptied the settings, so both upload boxes start unticked and a single click
        // ticks them.
        FirmwareUploader page;
        page.show();
        QTest::mouseClick(child<QCheckBox>(&page, "checkBox_upload_compatible_mode"), Qt::LeftButton);
        QCOMPARE(int(uploaderSettings.skipFirstGeneration.load()), 0);
        QTest::mouseClick(child<QCheckBox>(&page, "checkBox_upload_k500_can"), Qt::LeftButton);
        QCOMPARE(int(uploaderSettings.canUpload.load()), 1);
        // The adapter box sits on the second tab, which is brought to the front so that the box is
        // visible when the click is sent.
        child<QTabWidget>(&page, "tabWidget_10")->setCurrentIndex(1);
        QTest::mouseClick(child<QCheckBox>(&page, "checkBox_CAN_self_upload"), Qt::LeftButton);
        QCOMPARE(int(uploaderSettings.adapterSelfUpgrade.load()), 1);
        QTest::mouseClick(child<QCheckBox>(&page, "checkBox_CAN_self_upload"), Qt::LeftButton);
        QCOMPARE(int(uploaderSettings.adapterSelfUpgrade.load()), 0);
    }

    // Calls the slot directly with the labels the worker would use, so no link or thread is
    // needed. State "-2" locks the start button and frees the cancel button; state "1" swaps them
    // back and emits upload_finish.
    void workerMessages()
    {
        FirmwareUploader page;
        QSignalSpy finished(&page, &FirmwareUploader::upload_finish);
        auto *start = child<QPushButton>(&page, "pushButton_uploader_auto_start");
        auto *cancel = child<QPushButton>(&page, "pushButton_uploader_cancel");
        page.rev_log_from_worker(LogLabel::UpgradeState, QStringLiteral("-2"));
        QVERIFY(!start->isEnabled());
        QVERIFY(cancel->isEnabled());
        QCOMPARE(finished.size(), 0);
        page.rev_log_from_worker(LogLabel::Upgrade, QStringLiteral("正在升级，请等待"));
        page.rev_log_from_worker(LogLabel::UsbCan, QStringLiteral("OK\r\n"));
        // Labels 0 and 53 belong to no display here. The exact comparison of the status text below
        // would fail if either message were appended.
        page.rev_log_from_worker(0, QStringLiteral("ignored"));
        page.rev_log_from_worker(53, QStringLiteral("ignored"));
        page.rev_log_from_worker(LogLabel::UpgradeState, QStringLiteral("1"));
        QVERIFY(start->isEnabled());
        QVERIFY(!cancel->isEnabled());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(child<QTextEdit>(&page, "textEdit_upload_status")->toPlainText(), QStringLiteral("正在升级，请等待"));
        // Trimmed because the message carries a line end, and how the text box keeps it does not
        // matter here.
        QCOMPARE(child<QTextEdit>(&page, "textEdit_set_baudrate_can_status")->toPlainText().trimmed(), QStringLiteral("OK"));
        page.rev_upgradeProgressChanged(41);
        QCOMPARE(child<QProgressBar>(&page, "upgradeProgressBar")->value(), 41);
    }

    // Walks one page through the checks in order: port open, file chosen, no upgrade under way.
    // The steps build on each other, since widget values and flags carry over from one click to
    // the next.
    void startChecks()
    {
        FirmwareUploader page;
        page.show();
        QSignalSpy uploads(&page, &FirmwareUploader::upload);
        child<QCheckBox>(&page, "checkBox_upload_compatible_mode")->setChecked(true);
        child<QComboBox>(&page, "comboBox_baud_can_2")->setCurrentIndex(1);
        // A value other than 0, so that the reset by the start button can be seen even though the
        // start is refused.
        child<QProgressBar>(&page, "upgradeProgressBar")->setValue(50);
        child<QLineEdit>(&page, "lineEdit_filePath")->setText(QStringLiteral("/x/app.firmware"));
        QString message;
        // Has to be armed before the click, because mouseClick returns only after the message box
        // has been closed.
        answerNextDialog(QString(), &message);
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_uploader_auto_start"), Qt::LeftButton);
        QCOMPARE(message, QStringLiteral("提示|请打开串口再升级"));
        // The options are stored even when the port is closed, but the file path is not: it is
        // saved only once a start goes through.
        QCOMPARE(appSettings()->value(QStringLiteral("firmware_upload/k500_unsync_wait")).toInt(), 1);
        QCOMPARE(appSettings()->value(QStringLiteral("firmware_upload/can_baud")).toInt(), 1);
        QVERIFY(!appSettings()->contains(QStringLiteral("firmware_upload/open")));
        QCOMPARE(child<QProgressBar>(&page, "upgradeProgressBar")->value(), 0);
        QCOMPARE(uploads.size(), 0);

        portConnectedFlag[0] = 1;
        // The first argument of upload is this setting as text, hence the "0" expected further
        // down.
        mainBaudSetting = 0;
        child<QLineEdit>(&page, "lineEdit_filePath")->clear();
        answerNextDialog(QString(), &message);
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_uploader_auto_start"), Qt::LeftButton);
        QCOMPARE(message, QStringLiteral("提示|请打开文件再升级"));
        QCOMPARE(uploads.size(), 0);

        // The signal carries the path as typed, and no file is created for it: the page hands the
        // path on without opening it. No dialog is armed here because this start must pass without
        // a message.
        child<QLineEdit>(&page, "lineEdit_filePath")->setText(QStringLiteral("/x/app.firmware"));
        child<QComboBox>(&page, "comboBox_baud_serial_boot")->setCurrentIndex(3);
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_uploader_auto_start"), Qt::LeftButton);
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads.at(0).at(0).toString(), QStringLiteral("0"));
        QCOMPARE(uploads.at(0).at(1).toString(), QStringLiteral("/x/app.firmware"));
        QCOMPARE(int(upgradeRunning.load()), 1);
        // Index 3 of the boot rate box gives 460800. The CAN rate of 500000 comes from index 1,
        // chosen at the top of this test.
        QCOMPARE(uploaderSettings.bootBaud.load(), 460800u);
        QCOMPARE(uploaderSettings.canRestoreBaud.load(), 500000u);
        QCOMPARE(appSettings()->value(QStringLiteral("firmware_upload/open")).toString(), QStringLiteral("/x/app.firmware"));

        // A second start before the link reported the end is refused.
        answerNextDialog(QString(), &message);
        // The start button is still enabled here, as only a "-2" message disables it. The refusal
        // therefore has to come from the check inside the click handler.
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_uploader_auto_start"), Qt::LeftButton);
        QCOMPARE(message, QStringLiteral("提示|升级正在进行，请等待升级结束"));
        QCOMPARE(uploads.size(), 1);
        page.rev_log_from_worker(LogLabel::UpgradeState, QStringLiteral("1"));
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_uploader_auto_start"), Qt::LeftButton);
        QCOMPARE(uploads.size(), 2);

        QTest::mouseClick(child<QPushButton>(&page, "pushButton_uploader_cancel"), Qt::LeftButton); // disabled
        QCOMPARE(int(upgradeRunning.load()), 1);
        // Only "-2" enables the cancel button, and clicking it then clears upgradeRunning. The
        // click before this one left the flag at 1.
        page.rev_log_from_worker(LogLabel::UpgradeState, QStringLiteral("-2"));
        QTest::mouseClick(child<QPushButton>(&page, "pushButton_uploader_cancel"), Qt::LeftButton);
        QCOMPARE(int(upgradeRunning.load()), 0);
    }

    void adapterRateButton()
    {
        FirmwareUploader page;
        page.show();
        child<QTabWidget>(&page, "tabWidget_10")->setCurrentIndex(1);
        QSignalSpy rates(&page, &FirmwareUploader::set_usb_to_can_baudrate);
        auto *button = child<QPushButton>(&page, "pushButton_set_baudrate_can");
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(rates.size(), 0); // port closed
        portConnectedFlag[0] = 1;
        // Old text shows that a new request empties the status box, so an earlier reply cannot be
        // taken for the new one.
        child<QTextEdit>(&page, "textEdit_set_baudrate_can_status")->setText(QStringLiteral("old"));
        child<QComboBox>(&page, "comboBox_baud_can")->setCurrentIndex(2);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(rates.size(), 1);
        // The signal carries bits per second, not the list index: index 2 is sent as 250000.
        QCOMPARE(rates.at(0).at(0).value<uint32_t>(), 250000u);
        QVERIFY(child<QTextEdit>(&page, "textEdit_set_baudrate_can_status")->toPlainText().isEmpty());
    }

    void firmwareInformation()
    {
        // The record has 214 bytes: six 32-bit numbers (24), two text fields of 20 bytes each and
        // one of 150, so 24 + 20 + 20 + 150 = 214.
        uint8_t r[214] = {};
        auto put = [&](int at, uint32_t v) { std::memcpy(r + at, &v, 4); };
        put(0, 123);
        // Above 2147483647, so reading the field as a signed number would show a negative value.
        put(4, 4000000000u);
        // On a little-endian machine the value lies in memory as 42 4F 4F 54, which are the
        // letters B, O, O, T.
        put(8, 0x544F4F42); // "BOOT"
        // The numbers 1, 20 and 300 share the fourth line and read as 120300.
        put(12, 1);
        put(16, 20);
        put(20, 300);
        // The rest of this 20-byte field stays zero, so the text has to end at the first zero
        // byte.
        std::memcpy(r + 24, "K500", 4);
        std::memcpy(r + 44, "01234567890123456789", 20); // no zero byte: the whole field
        // Fills the field up to the last byte of the record with no terminator. The text must stop
        // at 150 characters by length, or it would run past the array.
        std::memset(r + 64, 'x', 150);
        const QString text = FirmwareUploader::firmwareInfoText(r);
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0], QStringLiteral("123"));
        QCOMPARE(lines[1], QStringLiteral("4000000000"));
        QCOMPARE(lines[2], QStringLiteral("BOOT"));
        QCOMPARE(lines[3], QStringLiteral("120300"));
        QCOMPARE(lines[4], QStringLiteral("K500,01234567890123456789"));
        QCOMPARE(lines[5], QString(150, QLatin1Char('x')));
        // 7 does not spell a readable tag, so the third line falls back to the plain number.
        put(8, 7);
        QCOMPARE(FirmwareUploader::firmwareInfoText(r).split(QLatin1Char('\n'))[2], QStringLiteral("7"));

        FirmwareUploader page;
        QSignalSpy commands(&page, &FirmwareUploader::Send_CMD_LONG_SIGNAL);
        // One click sends two commands, and their order is part of the check: 3 first, then 31000.
        page.on_pushButton_test_get_firmware_info_clicked();
        QCOMPARE(commands.size(), 2);
        QCOMPARE(commands.at(0).at(0).value<uint16_t>(), uint16_t(3));
        QCOMPARE(commands.at(0).at(1).toFloat(), 100.0f);
        QCOMPARE(commands.at(0).at(5).value<int32_t>(), 100);
        QCOMPARE(commands.at(0).at(6).value<int32_t>(), 200);
        QCOMPARE(commands.at(1).at(0).value<uint16_t>(), uint16_t(31000));
        FirmwareInfoRecord rec;
        std::memcpy(rec.bytes, r, sizeof r);
        // The slot takes no arguments and reads this shared record, so the record must be written
        // before the slot is called.
        firmwareInfoRecord.write(rec);
        page.rev_send_firmware_info();
        QCOMPARE(child<QTextEdit>(&page, "textEdit_firmware_info")->toPlainText(), FirmwareUploader::firmwareInfoText(r));
    }

    void encryptionTool_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("encryptedSize");
        // Output is padded to whole 16-byte blocks: 17 bytes become 32, while 32 stay 32 with no
        // extra block.
        QTest::newRow("17") << 17 << 32;
        QTest::newRow("32") << 32 << 32;
    }
    void encryptionTool()
    {
        QFETCH(int, size);
        QFETCH(int, encryptedSize);
        FirmwareUploader page;
        const QByteArray plain = pattern(size);
        const QString source = m_dir.filePath(QStringLiteral("app.bin"));
        writeFile(source, plain);
        answerNextDialog(source);
        page.on_pushButton_crypt_open_file_clicked();
        QCOMPARE(child<QLineEdit>(&page, "lineEdit_filePath_crypt")->text(), source);
        // The size in the name gives each row a fresh target. An existing file would bring up the
        // replace question, which the single answer armed here does not cover.
        const QString target = m_dir.filePath(QStringLiteral("out%1.firmware").arg(size));
        answerNextDialog(target);
        page.on_pushButton_crypt_clicked();
        QFile out(target);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray enc = out.readAll();
        QCOMPARE(enc.size(), encryptedSize);
        // For 17 bytes the decrypted data ends in 15 bytes of padding, so only the first size
        // bytes are compared.
        QCOMPARE(SimBootImage::decrypt(enc, kKey).left(size), plain);
        QCOMPARE(child<QProgressBar>(&page, "cryptProgressBar")->value(), 100);
        QCOMPARE(appSettings()->value(QStringLiteral("crypt_file/open")).toString(), source);
        // The open setting keeps the full path of the source, the save setting only the folder of
        // the target.
        QCOMPARE(appSettings()->value(QStringLiteral("crypt_file/save")).toString(), QFileInfo(target).absolutePath());
    }

    void encryptionToolFailures()
    {
        FirmwareUploader page;
        auto *bar = child<QProgressBar>(&page, "cryptProgressBar");
        // Cancelling the target dialog changes nothing.
        bar->setValue(55);
        answerNextDialog(QString());
        page.on_pushButton_crypt_clicked();
        QCOMPARE(bar->value(), 55);
        QVERIFY(!appSettings()->contains(QStringLiteral("crypt_file/save")));

        // A source that is gone by the time it is encrypted.
        const QString gone = m_dir.filePath(QStringLiteral("gone.bin"));
        // The file must exist while it is being picked in the open dialog. It is removed
        // afterwards, so the failure comes when the page reads it.
        writeFile(gone, pattern(10));
        answerNextDialog(gone);
        page.on_pushButton_crypt_open_file_clicked();
        QFile::remove(gone);
        QString message;
        answerNextDialog(m_dir.filePath(QStringLiteral("x.firmware")));
        // Two dialogs follow each other. The second answer is armed 300 ms later, from inside the
        // event loop of the first, so that it meets the message box and not the file dialog.
        QTimer::singleShot(300, [&] { answerNextDialog(QString(), &message); });
        page.on_pushButton_crypt_clicked();
        QTRY_VERIFY(message.startsWith(QStringLiteral("Recent Files|Cannot read file")));
        QCOMPARE(bar->value(), 0);

        const QString source = m_dir.filePath(QStringLiteral("big.bin"));
        // 2 << 20 is 2097152 bytes, eight times the 262144-byte limit set below, so the write has
        // to fail part way.
        writeFile(source, pattern(2 << 20));
        answerNextDialog(source);
        page.on_pushButton_crypt_open_file_clicked();

        // A disk that fills (the process's file size limit stands in for it):
        // the older image of that name stays as it was, nothing else is left.
        const QString older = m_dir.filePath(QStringLiteral("older.firmware"));
        writeFile(older, QByteArray("older image"));
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, which allows the process to raise
        // the soft one again.
        small.rlim_cur = 256 * 1024;
        // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write fails with an error that the page can report.
        void (*savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        message.clear();
        answerSaveOverExisting(older, &message);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        page.on_pushButton_crypt_clicked();
        // The limit holds for every file the process writes, so it is lifted straight after the
        // call and before any check can leave the test.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
        QTRY_VERIFY2(message.startsWith(QStringLiteral("Recent Files|Cannot write file ") + older), qPrintable(message));
        QFile kept(older);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("older image"));
        // The wildcard and the Hidden filter also catch a partial or temporary file left beside
        // the target.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("older.firmware*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("older.firmware")});
        // How far the bar got before the write failed is not fixed; it just must not show
        // completion.
        QVERIFY(bar->value() != 100);
    }

    // An empty program or image is refused with a message; nothing is written
    // and no CRC is shown.
    void emptyImagesRefused()
    {
        FirmwareUploader page;
        const QString source = m_dir.filePath(QStringLiteral("empty.bin"));
        writeFile(source, QByteArray());
        answerNextDialog(source);
        page.on_pushButton_crypt_open_file_clicked();
        const QString target = m_dir.filePath(QStringLiteral("empty.firmware"));
        QString message;
        answerNextDialog(target);
        QTimer::singleShot(300, [&] { answerNextDialog(QString(), &message); });
        page.on_pushButton_crypt_clicked();
        QTRY_VERIFY(message.contains(QStringLiteral("待加密文件为空")));
        QVERIFY(!QFile::exists(target));
        QCOMPARE(child<QProgressBar>(&page, "cryptProgressBar")->value(), 0);

        const QString image = m_dir.filePath(QStringLiteral("empty2.firmware"));
        writeFile(image, QByteArray());
        // The path goes straight into the field, so no file dialog opens and one armed answer is
        // enough for the message box.
        child<QLineEdit>(&page, "lineEdit_filePath_crc")->setText(image);
        child<QTextEdit>(&page, "textEdit_filePath_crc_calculated")->setText(QStringLiteral("old"));
        message.clear();
        answerNextDialog(QString(), &message);
        page.on_pushButton_crc_clicked();
        QCOMPARE(message, QStringLiteral("提示|固件文件为空"));
        QVERIFY(child<QTextEdit>(&page, "textEdit_filePath_crc_calculated")->toPlainText().isEmpty());
        QCOMPARE(page.inv_cipherFile(image), QString());
    }

    // An image the operator keeps in the working folder under a scratch
    // copy's name is read, never replaced or removed, and gets its true CRC.
    void imageNamedLikeAScratchCopy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("test1") << "test1.firmware";
        QTest::newRow("test2") << "test2.firmware";
        QTest::newRow("test") << "test.firmware";
    }
    void imageNamedLikeAScratchCopy()
    {
        QFETCH(QString, name);
        // 48 bytes are three whole blocks, so no padding enters the CRC.
        const QByteArray plain = pattern(48);
        const QByteArray enc = SimBootImage::encrypt(plain, kKey);
        writeFile(name, enc); // in the working folder
        FirmwareUploader page;
        child<QLineEdit>(&page, "lineEdit_filePath_crc")->setText(name);
        page.on_pushButton_crc_clicked();
        const QString crc = QString::number(crcOf(plain, 0x3C000));
        // The shown name is the text before the first dot, then "#CRC", the decimal CRC and
        // ".firmware": "test1.firmware" becomes "test1#CRC<number>.firmware".
        QCOMPARE(child<QTextEdit>(&page, "textEdit_filePath_crc_calculated")->toPlainText(),
                 name.left(name.indexOf(QLatin1Char('.'))) + QStringLiteral("#CRC") + crc + QStringLiteral(".firmware"));
        QFile kept(name);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), enc);
        // Removed because crcTool later checks that no test1.firmware is in this same folder.
        QVERIFY(QFile::remove(name));
    }

    void crcTool_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("size");
        QTest::newRow("16 bytes") << "plain" << 16;
        // The name is cut at the first dot of the whole path, not of the file name, so a path with
        // "fw.old/app.firmware" is cut after "fw".
        QTest::newRow("dot in folder") << "fw.old" << 64;
        // 0x3C000 + 32 is 245792 bytes, 32 more than the fill size of 245760 passed to crcOf,
        // which covers an image longer than the fill.
        QTest::newRow("beyond fill") << "big" << 0x3C000 + 32;
    }
    void crcTool()
    {
        QFETCH(QString, folder);
        QFETCH(int, size);
        QVERIFY(QDir(m_dir.path()).mkpath(folder));
        const QByteArray plain = pattern(size);
        const QString path = m_dir.filePath(folder + QStringLiteral("/app.firmware"));
        writeFile(path, SimBootImage::encrypt(plain, kKey));
        FirmwareUploader page;
        answerNextDialog(path);
        page.on_pushButton_crc_open_file_clicked();
        QCOMPARE(child<QLineEdit>(&page, "lineEdit_filePath_crc")->text(), path);
        page.on_pushButton_crc_clicked();
        const uint32_t crc = crcOf(plain, 0x3C000);
        QCOMPARE(child<QTextEdit>(&page, "textEdit_filePath_crc_calculated")->toPlainText(),
                 path.left(path.indexOf(QLatin1Char('.'))) + QStringLiteral("#CRC") + QString::number(crc) +
                     QStringLiteral(".firmware"));
        // inv_cipherFile returns the bare decimal number, without the file name around it.
        QCOMPARE(page.inv_cipherFile(path), QString::number(crc));
        QVERIFY(!QFile::exists(QStringLiteral("test1.firmware")));
    }

    void crcToolUnsignedAndFailures()
    {
        FirmwareUploader page;
        // Find a 16-byte image whose CRC has the top bit set.
        for (uint32_t seed = 0;; ++seed) {
            // The low byte of seed fills the image and the next byte goes into the first position,
            // so 65536 different images can be tried. The loop has no end condition of its own and
            // stops at the first match.
            QByteArray plain(16, char(seed));
            plain[0] = char(seed >> 8);
            const uint32_t crc = crcOf(plain, 0x3C000);
            if (crc < 0x80000000u)
                continue;
            const QString path = m_dir.filePath(QStringLiteral("top.firmware"));
            writeFile(path, SimBootImage::encrypt(plain, kKey));
            QCOMPARE(page.inv_cipherFile(path), QString::number(crc));
            // 2147483647 is the largest signed 32-bit value. A CRC printed as signed would carry a
            // minus sign, which toULongLong turns into 0, and the check would fail.
            QVERIFY(page.inv_cipherFile(path).toULongLong() > 2147483647ull);
            break;
        }
        // An image that cannot be opened shows no CRC but says so.
        child<QLineEdit>(&page, "lineEdit_filePath_crc")->setText(m_dir.filePath(QStringLiteral("none.firmware")));
        child<QTextEdit>(&page, "textEdit_filePath_crc_calculated")->setText(QStringLiteral("old"));
        QString message;
        answerNextDialog(QString(), &message);
        page.on_pushButton_crc_clicked();
        QVERIFY(message.startsWith(QStringLiteral("提示|无法打开文件")));
        QVERIFY(child<QTextEdit>(&page, "textEdit_filePath_crc_calculated")->toPlainText().isEmpty());
        // Empty path: nothing happens.
        child<QLineEdit>(&page, "lineEdit_filePath_crc")->clear();
        // No answer is armed, so this call must return without opening any dialog.
        page.on_pushButton_crc_clicked();
    }

    void noKeyRefuses()
    {
        qunsetenv("TARVOLIN_FIRMWARE_KEY");
        resetFirmwareImageKey();
        FirmwareUploader page;
        // Port and path are both in order, which leaves the missing key as the only reason to
        // refuse.
        portConnectedFlag[0] = 1;
        QSignalSpy uploads(&page, &FirmwareUploader::upload);
        child<QLineEdit>(&page, "lineEdit_filePath")->setText(QStringLiteral("/x/app.firmware"));
        QString message;
        answerNextDialog(QString(), &message);
        page.on_pushButton_uploader_auto_start_clicked();
        QVERIFY(message.startsWith(QStringLiteral("提示|未配置固件密钥")));
        QCOMPARE(uploads.size(), 0);
        // The environment belongs to the whole process and initTestCase sets the key only once, so
        // the test puts it back itself.
        qputenv("TARVOLIN_FIRMWARE_KEY", kKey.toHex());
        resetFirmwareImageKey();
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestUpgradePage)
#include "tst_upgrade_page.moc"
