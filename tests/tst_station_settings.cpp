// The station settings dialog "参数设置" with its real settings file. A restart
// is a real one: the test copies itself into a temporary folder and runs the
// copy there (its settings file is "<folder>/Config/TarvolinConfig.ini"), once
// to press OK and once to read what a new start shows and applies.
#include "AppSettings.h"
#include "LinkState.h"
#include "MultiCalib.h"
#include "Settings.h"
#include "StationSettings.h"
#include "StationState.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <cstring>

namespace {

// Reads the text straight from the dialog's own widget, so the child reports what an operator
// would see and not the variable behind it. The name must be the objectName of a QTextEdit inside
// the dialog, including ones without the usual prefix such as "calib_vel_target_speed".
QString fieldText(Settings &s, const char *name)
{
    return s.findChild<QTextEdit *>(QLatin1String(name))->toPlainText();
}

// Joins the active full scales in a fixed order: set voltage, set current, measured voltage,
// measured current. Expected strings depend on that order; "31 21 34 24" means 31 V and 21 A for
// setting, 34 V and 24 A for measuring.
QString scalesText()
{
    const DcFullScale f = dcSupplyFullScale();
    return QStringLiteral("%1 %2 %3 %4").arg(double(f.setVoltage)).arg(double(f.setCurrent)).arg(
        double(f.measuredVoltage)).arg(double(f.measuredCurrent));
}

// What a child start prints, one "key=value" per line.
int runChild(const char *action)
{
    registerLinkMetaTypes();
    QStringList out;
    // Plays the operator: picks the supply at index 2, cooling rate 1.5 and the dual computer
    // flag, then calls the OK slot directly. The values printed afterwards come from the same
    // process, so they show that OK applies the supply at once, without a restart.
    if (std::strcmp(action, "ok3020") == 0) {
        Settings s;
        s.findChild<QComboBox *>(QStringLiteral("comboBox_DC_type"))->setCurrentIndex(2);
        s.findChild<QTextEdit *>(QStringLiteral("textEdit_hot_house_temperature_down_speed"))->setPlainText("1.5");
        s.findChild<QCheckBox *>(QStringLiteral("checkBox_dual_computer_temp_calib_flag"))->setChecked(true);
        s.on_buttonBox_accepted();
        out << QStringLiteral("scales=") + scalesText() << QStringLiteral("supplyType=%1").arg(dcSupplyType.load());
    } else if (std::strcmp(action, "show") == 0) {
        // Only builds the dialog and never presses OK, so what is printed, and what lands in the
        // settings file, comes from starting alone.
        Settings s;
        out << QStringLiteral("model=%1").arg(s.findChild<QComboBox *>(QStringLiteral("comboBox_DC_type"))->currentIndex())
            << QStringLiteral("supplyType=%1").arg(dcSupplyType.load())
            << QStringLiteral("scales=") + scalesText()
            << QStringLiteral("dwell=%1,%2,%3,%4,%5")
                   .arg(fieldText(s, "textEdit_calib_multi_turn_table_move_time"),
                        fieldText(s, "textEdit_calib_multi_turn_table_acc_time"),
                        fieldText(s, "textEdit_calib_multi_turn_table_gyro_time"),
                        fieldText(s, "textEdit_calib_multi_turn_table_gyro_nonlinearity"),
                        fieldText(s, "textEdit_calib_multi_turn_table_acc_nonlinearity"))
            << QStringLiteral("rate=") + fieldText(s, "calib_vel_target_speed")
            << QStringLiteral("cooling=") + fieldText(s, "textEdit_hot_house_temperature_down_speed")
            << QStringLiteral("countdown=") + fieldText(s, "textEdit_static_test_countdown")
            << QStringLiteral("dual=%1").arg(
                   s.findChild<QCheckBox *>(QStringLiteral("checkBox_dual_computer_temp_calib_flag"))->isChecked());
    } else if (std::strcmp(action, "page") == 0) {
        // No Settings dialog is created here, so the frame must already be right from building
        // this page. It has to exist before the frame is read. The 13 bytes become 26 hex digits.
        MultiCalib page;
        const DcSetpointFrame f = dcSetpointFrame.read();
        out << QStringLiteral("frame=") + QByteArray(reinterpret_cast<const char *>(f.bytes), 13).toHex();
    } else {
        // A nonzero exit code makes start() return an empty map, so a mistyped action shows up as
        // a failed comparison in the parent.
        return 2;
    }
    std::printf("%s\n", out.join(QLatin1Char('\n')).toUtf8().constData());
    return 0;
}

} // namespace

// Four of the tests work through child processes: each makes its own temporary folder, may put
// settings there first, runs the copy with one action and compares the printed values. The refusal
// test instead drives a dialog inside this process, because it has to answer a message box and
// look at the open window.
class TestStationSettings : public QObject
{
    Q_OBJECT
private slots:
    void okWith3020StoresAndAppliesAfterRestart();
    void firstStartWritesTheCoolingRate();
    void chamberTurntableDefaults();
    void storedModelScalesTheSetpointAtStart();
    void invalidValueIsRefused_data();
    void invalidValueIsRefused();

private:
    // A fresh program folder with a copy of this test in it.
    bool makeProgramFolder(QTemporaryDir &dir);
    // Runs the copy once with "--child" and the action, waits for it to end and returns its
    // printed pairs. The map is empty on failure, and a missing key reads as an empty string, so
    // the caller's QCOMPARE fails without a separate check.
    QMap<QString, QString> start(const QTemporaryDir &dir, const char *action);
    QString iniPath(const QTemporaryDir &dir) const { return dir.path() + QStringLiteral("/Config/TarvolinConfig.ini"); }
};

bool TestStationSettings::makeProgramFolder(QTemporaryDir &dir)
{
    if (!dir.isValid())
        return false;
    const QString copy = dir.path() + QStringLiteral("/station_settings_child");
    // The copy needs the owner's execute permission to be started as a program.
    return QFile::copy(QCoreApplication::applicationFilePath(), copy) &&
           QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QMap<QString, QString> TestStationSettings::start(const QTemporaryDir &dir, const char *action)
{
    QProcess p;
    // The working directory and the folder of the program are both the temporary one, so the child
    // does not touch the settings of the test program itself.
    p.setWorkingDirectory(dir.path());
    p.start(dir.path() + QStringLiteral("/station_settings_child"), {QStringLiteral("--child"), QLatin1String(action)});
    QMap<QString, QString> values;
    // Covers a child that cannot start, one still running after 60 seconds and one that returns an
    // error code. A child still running is killed when p is destroyed on return.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << "child failed" << p.readAllStandardError().right(2000);
        return values;
    }
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        // Splits at the first equals sign only, so a value may contain more of them. Empty lines
        // and lines without a key are skipped: "rate=100" gives key "rate" and value "100".
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1));
    }
    return values;
}

void TestStationSettings::okWith3020StoresAndAppliesAfterRestart()
{
    QTemporaryDir dir;
    QVERIFY(makeProgramFolder(dir));
    const auto accepted = start(dir, "ok3020");
    QCOMPARE(accepted.value("scales"), QStringLiteral("31 21 34 24"));
    QCOMPARE(accepted.value("supplyType"), QStringLiteral("2"));
    {
        // The first child has ended by now, so this reads what it really left on disk. The block
        // closes the file object before the second child starts.
        QSettings ini(iniPath(dir), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("main_index/DC_type")).toInt(), 2);
        QCOMPARE(ini.value(QStringLiteral("main_index/global_hot_house_temperature_down_speed")).toFloat(), 1.5f);
        QCOMPARE(ini.value(QStringLiteral("main_index/global_dual_computer_temp_calib_flag")).toInt(), 1);
    }
    const auto restarted = start(dir, "show");
    QCOMPARE(restarted.value("model"), QStringLiteral("2"));
    QCOMPARE(restarted.value("supplyType"), QStringLiteral("2")); // read back into dcSupplyType
    QCOMPARE(restarted.value("scales"), QStringLiteral("31 21 34 24")); // the stored supply's, from the start
    QCOMPARE(restarted.value("cooling"), QStringLiteral("1.5"));
    QCOMPARE(restarted.value("dual"), QStringLiteral("1"));
    QCOMPARE(restarted.value("countdown"), QStringLiteral("10"));
}

void TestStationSettings::firstStartWritesTheCoolingRate()
{
    QTemporaryDir dir;
    QVERIFY(makeProgramFolder(dir));
    // The folder holds only the program, so this start finds no settings file and has to show the
    // defaults. The file is then checked for 2.0, which a mere default on screen would not
    // satisfy: a missing key would read as 0.
    const auto first = start(dir, "show");
    QCOMPARE(first.value("cooling"), QStringLiteral("2"));
    QCOMPARE(first.value("model"), QStringLiteral("0"));
    QCOMPARE(first.value("supplyType"), QStringLiteral("0"));
    QCOMPARE(first.value("scales"), QStringLiteral("31 31 34 34"));
    QCOMPARE(first.value("dwell"), QStringLiteral("10,45,45,50,45"));
    QCOMPARE(first.value("rate"), QStringLiteral("100"));
    QSettings ini(iniPath(dir), QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("main_index/global_hot_house_temperature_down_speed")).toFloat(), 2.0f);
}

void TestStationSettings::chamberTurntableDefaults()
{
    QTemporaryDir dir;
    QVERIFY(makeProgramFolder(dir));
    QDir().mkpath(dir.path() + QStringLiteral("/Config"));
    {
        // The block matters: destroying the QSettings object writes the value to disk, which must
        // happen before the child starts and reads it.
        QSettings ini(iniPath(dir), QSettings::IniFormat);
        ini.setValue(QStringLiteral("turnTableType/type"), 3);
    }
    const auto shown = start(dir, "show");
    // The order is move, accelerometer, gyro, gyro nonlinearity, accelerometer nonlinearity.
    // Compared with a first start, type 3 keeps the move time of 10, shortens the other four and
    // lowers the rate from 100 to 60.
    QCOMPARE(shown.value("dwell"), QStringLiteral("10,20,20,30,20"));
    QCOMPARE(shown.value("rate"), QStringLiteral("60"));
}

void TestStationSettings::storedModelScalesTheSetpointAtStart()
{
    QTemporaryDir dir;
    QVERIFY(makeProgramFolder(dir));
    QDir().mkpath(dir.path() + QStringLiteral("/Config"));
    {
        QSettings ini(iniPath(dir), QSettings::IniFormat);
        ini.setValue(QStringLiteral("main_index/DC_type"), 3); // 4520: 45.5 V, 20.5 A
        ini.setValue(QStringLiteral("main_index/DC_Max_VOLTAGE_NOW"), 12.0f);
        ini.setValue(QStringLiteral("main_index/DC_Max_CURRENT_NOW"), 5.0f);
    }
    // Raw = value × 65535 ÷ the set full scale, truncated: 12 V gives 17283
    // (0x4383), which the 4520 turns back into 12 V; 5 A gives 15984 (0x3e70).
    QCOMPARE(start(dir, "page").value("frame"), QStringLiteral("11100003000306") + "43833e70" + "0000");
}

void TestStationSettings::invalidValueIsRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    // Narrowed to an unsigned 8-bit value, 300 would become 44 and look plausible, so it must be
    // refused and not wrapped. The accepted rows 255 and 0 mark both ends of the range.
    QTest::newRow("dwell 300") << "textEdit_calib_multi_turn_table_acc_time" << "300" << true;
    QTest::newRow("dwell 12.9") << "textEdit_calib_multi_turn_table_acc_time" << "12.9" << true;
    QTest::newRow("dwell text") << "textEdit_calib_multi_turn_table_acc_time" << "abc" << true;
    QTest::newRow("countdown -1") << "textEdit_static_test_countdown" << "-1" << true;
    QTest::newRow("countdown 12.9") << "textEdit_static_test_countdown" << "12.9" << true;
    // Zero is refused for the cooling rate although it is accepted for a dwell time; a fraction
    // such as 0.5 is fine here but not for the whole-number fields.
    QTest::newRow("cooling 0") << "textEdit_hot_house_temperature_down_speed" << "0" << true;
    QTest::newRow("cooling -2") << "textEdit_hot_house_temperature_down_speed" << "-2" << true;
    QTest::newRow("dwell 255") << "textEdit_calib_multi_turn_table_acc_time" << "255" << false;
    QTest::newRow("dwell 0") << "textEdit_calib_multi_turn_table_acc_time" << "0" << false;
    QTest::newRow("cooling 0.5") << "textEdit_hot_house_temperature_down_speed" << "0.5" << false;
}

void TestStationSettings::invalidValueIsRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    appSettings()->clear(); // this program's own settings file: no cooling rate stored
    // The rows share one process and its global variables, so an accepted row would otherwise
    // leave its value behind. These known values must be set before the dialog is built, and are
    // the ones a refusal has to leave unchanged.
    accelDwellTime = 45;
    staticRetestCountdown = 10;
    Settings s;
    QCOMPARE(chamberCoolingRate.load(), 2.0f);
    // Without showing the dialog first, the later check that it has closed would pass for nothing.
    s.show();
    s.findChild<QTextEdit *>(field)->setPlainText(text);
    QString boxText;
    bool boxSeen = false;
    QTimer poll;
    // A modal message box holds up the OK slot until it is answered, so the answer has to come
    // from a timer started before the call. The text is copied before the box is accepted. An
    // accepted value must leave boxSeen false.
    connect(&poll, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxSeen = true;
            boxText = box->text();
            box->accept();
        }
    });
    poll.start(20);
    s.on_buttonBox_accepted();
    QCOMPARE(boxSeen, refused);
    if (refused) {
        QVERIFY(boxText.contains(QStringLiteral("无效")));
        QCOMPARE(accelDwellTime.load(), uint8_t(45));
        QCOMPARE(staticRetestCountdown.load(), uint8_t(10));
        QCOMPARE(chamberCoolingRate.load(), 2.0f);
        QVERIFY(s.isVisible()); // still open for the operator to correct
    } else {
        QVERIFY(!s.isVisible());
        // The accepted rows use just two fields, so anything but the dwell field is checked
        // against the cooling rate. An accepted row for another field needs its own branch.
        if (field == QLatin1String("textEdit_calib_multi_turn_table_acc_time"))
            QCOMPARE(int(accelDwellTime.load()), text.toInt());
        else
            QCOMPARE(chamberCoolingRate.load(), text.toFloat());
    }
}

int main(int argc, char *argv[])
{
    // Must be decided before QTest sees the arguments, since "--child" and the action are not test
    // options. Checking argc first keeps argv[2] valid.
    if (argc > 2 && std::strcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        return runChild(argv[2]);
    }
    QApplication app(argc, argv);
    TestStationSettings test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_station_settings.moc"
