// The station page's operator controls that are not runs: the removable pages
// and their keys across a restart, the administrator mode behind its hashed
// password, the manual turntable and supply controls with their checks, the
// stored turntable type, the log window, the replay buttons' styles and the
// log upload's start (to a real FTP server on 127.0.0.1).
#include "AdminPassword.h"
#include "AppSettings.h"
#include "BoxAnswerer.h"
#include "DebugLineCatcher.h"
#include "DebugLineFeed.h"
#include "FrmShowLog.h"
#include "FtpConfig.h"
#include "InputAnswerer.h"
#include "MachineIdentity.h"
#include "MultiCalib.h"
#include "RemovablePages.h"
#include "Settings.h"
#include "SimFtpServer.h"
#include "StationSettings.h"
#include "StationState.h"

#include <QComboBox>
#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace {
// Six digits, the form AdminPassword::store accepts. Tests also search debug lines and the
// settings value for this exact text, so it must not occur there by chance.
const QString kAdminPassword = QStringLiteral("482913");

// Looks through the whole object tree below page for an object with this name and type. findChild
// gives null when either does not match, and callers use the result at once, so names here must
// follow the page's object names exactly.
template <typename T>
T *child(QObject *page, const char *name)
{
    return page->findChild<T *>(QString::fromLatin1(name));
}

// Keeps tab order, so an index in the returned list is also the tab's index in the widget.
QStringList titles(QTabWidget *tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

// QPushButton::click() runs directly connected slots before it returns and does nothing on a
// disabled button. A click that opens a modal box therefore needs its answerer constructed
// beforehand.
void click(QObject *page, const char *name)
{
    child<QPushButton>(page, name)->click();
}

// One recorded signal_send_turn_table_cmd_general. The uint8_t code is widened to int so that it
// compares directly with the int column of the data rows.
struct TurntableCommand {
    int cmd;
    float a, b, c;
};
} // namespace

// The tests share process-wide state: the application settings, the identity root, the link flags
// and the supply's full scale. init() resets just the removed pages and the password, so a test
// that touches anything else has to put it back itself.
class TestStationConfig : public QObject
{
    Q_OBJECT
    QTemporaryDir m_identity;

    void clearPageKeys()
    {
        // Slots are numbered from 1 to kCount inclusive. Slot 0 is what RemovablePages::position
        // gives for a page that cannot be removed.
        for (int n = 1; n <= RemovablePages::kCount; ++n)
            appSettings()->remove(RemovablePages::settingsKey(n));
        appSettings()->remove(QLatin1String(AdminPassword::SettingsKey));
        appSettings()->sync();
    }

    // The operator's way in: the password typed into "管理员设置"'s dialog.
    QStringList enterAdmin(MultiCalib &page, const QString &typed)
    {
        // Both answerers must exist before the click, because the password prompt and the message
        // box after it appear while the click is still running.
        InputAnswerer input(typed);
        BoxAnswerer ok(QMessageBox::Ok);
        click(&page, "pushButton_show_setting_page");
        return ok.texts;
    }

private slots:
    void initTestCase()
    {
        // Installed before any page exists: logWindowShowsTheDebugLines expects a line written
        // before its window opened.
        DebugLineFeed::install();
        QVERIFY(m_identity.isValid());
        QDir().mkpath(m_identity.filePath(QStringLiteral("etc")));
        QFile id(m_identity.filePath(QStringLiteral("etc/machine-id")));
        QVERIFY(id.open(QIODevice::WriteOnly));
        // The upload test expects these 32 digits, without the line end, as a folder name in the
        // remote path. Change both together.
        id.write("0f1e2d3c4b5a69788796a5b4c3d2e1f0\n");
        id.close();
        setIdentityRoot(m_identity.path());
    }
    // m_identity deletes its folder when the test object goes, so the root must not keep pointing
    // there.
    void cleanupTestCase() { setIdentityRoot(QString()); }
    // QtTest calls init() before each test function and again before each data row, so a page
    // removed in one row is back for the next.
    void init() { clearPageKeys(); }

    // For a title, position is its settings slot and index is where the page goes among the tabs
    // in shown. A fixed page such as "汇总" has slot 0 and index -1.
    void pageTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("index");
        const QStringList allTop = {"标定统计", "带转台温箱-自动", "温箱自动", "温箱手动", "转台手动", "转台自动",
                                    "电源控制", "配置"};
        // "汇总" takes index 0, so 底板n stands at index n in this list.
        QStringList bottom = {"汇总"};
        for (int b = 1; b <= 16; ++b)
            bottom << QStringLiteral("底板%1").arg(b);
        QTest::newRow("标定统计 first") << "标定统计" << 1 << allTop << 0;
        QTest::newRow("带转台温箱-自动 after 标定统计") << "带转台温箱-自动" << 3 << QStringList{"标定统计", "配置"} << 1;
        QTest::newRow("带转台温箱-自动 alone") << "带转台温箱-自动" << 3 << QStringList{"配置"} << 0;
        // The title stands at index 2 in allTop, yet 5 is expected: its slot 7 decides, not its
        // place in that list.
        QTest::newRow("温箱自动 by position") << "温箱自动" << 7 << allTop << 5;
        QTest::newRow("IMU last") << "IMU" << 9 << allTop << 7;
        // mid(0, 9) keeps "汇总" and boards 1 to 8, so index 9 is the end of the list.
        QTest::newRow("底板9 after 底板8") << "底板9" << 10 << QStringList(bottom.mid(0, 9)) << 9;
        // mid(0, 11) keeps "汇总" and boards 1 to 10, which puts "屏蔽" at 11. Board 12 must take 11
        // and push "屏蔽" back, although board 11 is absent.
        QTest::newRow("底板12 with 9 and 10") << "底板12" << 13 << (QStringList(bottom.mid(0, 11)) << "屏蔽") << 11;
        QTest::newRow("汇总 not removable") << "汇总" << 0 << bottom << -1;
        QTest::newRow("配置 not removable") << "配置" << 0 << allTop << -1;
    }
    void pageTable()
    {
        QFETCH(QString, name);
        QFETCH(int, position);
        QFETCH(QStringList, shown);
        QFETCH(int, index);
        QCOMPARE(RemovablePages::position(name), position);
        QCOMPARE(RemovablePages::insertIndex(name, shown), index);
        if (position)
            QCOMPARE(RemovablePages::settingsKey(position), QStringLiteral("removeTableWidget/removeName%1").arg(position));
    }

    // The selector's order is not the slot order: "温箱自动" has slot 7 but is listed before "转台手动"
    // with slot 4. Code that maps a row to a settings key must go through the title, not the row
    // number.
    void selectorOrder()
    {
        MultiCalib page;
        auto *combo = child<QComboBox>(&page, "comboBox_remove_tableWidget_items");
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QStringList expected = {"标定统计", "带转台温箱-自动", "温箱自动", "温箱手动", "转台手动", "转台自动",
                                "电源控制", "IMU"};
        // Boards 1 to 8 are not offered for removal, so the list of boards starts at 9.
        for (int b = 9; b <= 16; ++b)
            expected << QStringLiteral("底板%1").arg(b);
        QCOMPARE(items, expected);
    }

    // Removed, still removed after a restart, added back at its place.
    void removeRestartAdd_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bottom");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("index");
        QTest::newRow("底板9") << "底板9" << true << 10 << 9;
        QTest::newRow("底板16") << "底板16" << true << 17 << 16;
        QTest::newRow("带转台温箱-自动") << "带转台温箱-自动" << false << 3 << 1;
        QTest::newRow("电源控制") << "电源控制" << false << 8 << 6;
    }
    void removeRestartAdd()
    {
        QFETCH(QString, name);
        QFETCH(bool, bottom);
        QFETCH(int, key);
        QFETCH(int, index);
        const char *tabsName = bottom ? "tabWidget_bottom" : "tabWidget_top";
        {
            // This page is destroyed at the end of the block, which stands in for closing the
            // program. The settings are what carries the removal over to the second page below.
            MultiCalib page;
            auto *combo = child<QComboBox>(&page, "comboBox_remove_tableWidget_items");
            combo->setCurrentText(name);
            click(&page, "pushButton_remove_tableWidget_top");
            QVERIFY(!titles(child<QTabWidget>(&page, tabsName)).contains(name));
            QCOMPARE(appSettings()->value(RemovablePages::settingsKey(key)).toString(), name);
        }
        MultiCalib page;
        auto *tabs = child<QTabWidget>(&page, tabsName);
        QVERIFY(!titles(tabs).contains(name));
        // Counted while the page is still missing, so one successful add gives exactly one more
        // and a repeated add must leave that number alone.
        const int countBefore = tabs->count();
        auto *combo = child<QComboBox>(&page, "comboBox_remove_tableWidget_items");
        combo->setCurrentText(name);
        click(&page, "pushButton_add_tableWidget_top");
        QCOMPARE(tabs->count(), countBefore + 1);
        QCOMPARE(tabs->tabText(index), name);
        // Once the page is back its slot must read as empty, or the next start would take it out
        // again.
        QCOMPARE(appSettings()->value(RemovablePages::settingsKey(key)).toString(), QString());
        if (bottom) // the board's table is the page
            QCOMPARE(tabs->widget(index)->objectName(),
                     QStringLiteral("tableWidget_calib_multi%1").arg(name.mid(2)));
        // Adding it again changes nothing.
        click(&page, "pushButton_add_tableWidget_top");
        QCOMPARE(tabs->count(), countBefore + 1);
    }

    void storedNamesThatAreNoPageAreIgnored()
    {
        // Slots 2 and 5 get titles that match no page. They are written before the page is built,
        // since that is when stored removals are applied.
        appSettings()->setValue(RemovablePages::settingsKey(2), QStringLiteral("带转台温箱-手动"));
        appSettings()->setValue(RemovablePages::settingsKey(5), QStringLiteral("旧页面"));
        MultiCalib page;
        // Seven is the full set of top pages without "配置", so neither stored title took a page
        // away.
        QCOMPARE(child<QTabWidget>(&page, "tabWidget_top")->count(), 7);
        QCOMPARE(page.getCurTableWidgetName(0), QStringLiteral("标定统计"));
        // An index past the last tab gives an empty name.
        QCOMPARE(page.getCurTableWidgetName(40), QString());
        QCOMPARE(page.calcInsertIndex(QStringLiteral("底板9"), MultiCalib::AddTableWidgetType::Bottom), 9);
        QCOMPARE(page.calcInsertIndex(QStringLiteral("标定统计"), MultiCalib::AddTableWidgetType::Top), 0);
        // With the type value 3 the answer is -1, the same result RemovablePages::insertIndex
        // gives for a page without a place.
        QCOMPARE(page.calcInsertIndex(QStringLiteral("标定统计"), MultiCalib::AddTableWidgetType(3)), -1);
    }

    // No password set: refused, with how to set one; "配置" stays hidden.
    void adminModeNeedsAPassword()
    {
        MultiCalib page;
        // There is no InputAnswerer here: the refusal has to come before the password prompt, and
        // it is the one box expected.
        BoxAnswerer ok(QMessageBox::Ok);
        click(&page, "pushButton_show_setting_page");
        QCOMPARE(ok.texts.size(), 1);
        QVERIFY(ok.texts[0].contains(QStringLiteral("--set-admin-password")));
        QVERIFY(!page.isAdminMode());
        QVERIFY(!page.settingsDialog()->isVisible());
        QVERIFY(!titles(child<QTabWidget>(&page, "tabWidget_top")).contains(QStringLiteral("配置")));
    }

    void wrongPasswordsChangeNothing_data()
    {
        QTest::addColumn<QString>("typed");
        // Differs from the stored password in the last digit alone, so a comparison of just the
        // beginning would not pass.
        QTest::newRow("wrong") << "482914";
        QTest::newRow("empty") << "";
        QTest::newRow("not digits") << "abcdef";
    }
    void wrongPasswordsChangeNothing()
    {
        QFETCH(QString, typed);
        QVERIFY(AdminPassword::store(kAdminPassword));
        MultiCalib page;
        const QStringList before = titles(child<QTabWidget>(&page, "tabWidget_top"));
        // Disabled by hand first, because a successful login enables this field. If it is still
        // disabled afterwards, the failed login did not run the unlocking steps.
        child<QTextEdit>(&page, "textEdit_dc_power_supply_max_voltage")->setEnabled(false);
        DebugLineCatcher lines;
        QCOMPARE(enterAdmin(page, typed), QStringList{QStringLiteral("密码错误，返回操作员模式")});
        QVERIFY(!page.isAdminMode());
        QCOMPARE(titles(child<QTabWidget>(&page, "tabWidget_top")), before);
        QVERIFY(!page.settingsDialog()->isVisible());
        QVERIFY(!child<QTextEdit>(&page, "textEdit_dc_power_supply_max_voltage")->isEnabled());
        QCOMPARE(lines.containing(QStringLiteral("密码错误，返回操作员模式")).size(), 1);
        // Skipped for the empty row: every line contains the empty text, so the search would match
        // the refusal line itself.
        if (!typed.isEmpty())
            QVERIFY(lines.containing(typed).isEmpty());
    }

    void cancelledPromptChangesNothing()
    {
        QVERIFY(AdminPassword::store(kAdminPassword));
        MultiCalib page;
        // The second argument makes the answerer cancel the prompt. Cancelling differs from
        // confirming an empty password: the empty one ends in the "密码错误" box, a cancel shows no
        // box at all.
        InputAnswerer cancel(QString(), true);
        BoxAnswerer ok(QMessageBox::Ok);
        click(&page, "pushButton_show_setting_page");
        QCOMPARE(cancel.titles, QStringList{QStringLiteral("管理员密码")});
        QCOMPARE(cancel.labels, QStringList{QStringLiteral("密码:")});
        QVERIFY(ok.texts.isEmpty());
        QVERIFY(!page.isAdminMode());
    }

    // The right password: the manual pages come back, "配置" shows, the
    // settings dialog opens; entered again, nothing is inserted twice.
    void adminModeShowsItsPages()
    {
        QVERIFY(AdminPassword::store(kAdminPassword));
        // What is stored under the key must not contain the password in plain text.
        QVERIFY(!appSettings()->value(QLatin1String(AdminPassword::SettingsKey)).toString().contains(kAdminPassword));
        // Slot 4 belongs to "转台手动". Setting it before the page is built makes the page start
        // without that tab, so the login has something to bring back.
        appSettings()->setValue(RemovablePages::settingsKey(4), QStringLiteral("转台手动"));
        MultiCalib page;
        auto *top = child<QTabWidget>(&page, "tabWidget_top");
        QVERIFY(!titles(top).contains(QStringLiteral("转台手动")));
        // Both fields start disabled, so finding them enabled below shows that the login did it.
        for (const char *field : {"textEdit_dc_power_supply_max_voltage", "textEdit_hothouse_loops_num"})
            child<QTextEdit>(&page, field)->setEnabled(false);
        DebugLineCatcher lines;
        QCOMPARE(enterAdmin(page, kAdminPassword), QStringList{QStringLiteral("进入管理员模式")});
        QVERIFY(page.isAdminMode());
        QVERIFY(page.settingsDialog()->isVisible());
        QCOMPARE(top->tabText(5), QStringLiteral("转台手动"));
        // Checked by widget as well as by title: "配置" is the page tab_17 and must come last,
        // behind the manual page that was put back.
        QCOMPARE(top->indexOf(child<QWidget>(&page, "tab_17")), top->count() - 1);
        QCOMPARE(top->tabText(top->count() - 1), QStringLiteral("配置"));
        // The login also empties the slot, so the page it brought back is not removed again at the
        // next start.
        QCOMPARE(appSettings()->value(RemovablePages::settingsKey(4)).toString(), QString());
        QVERIFY(child<QTextEdit>(&page, "textEdit_dc_power_supply_max_voltage")->isEnabled());
        QVERIFY(child<QTextEdit>(&page, "textEdit_hothouse_loops_num")->isEnabled());
        const QStringList once = titles(top);
        QCOMPARE(once.count(QStringLiteral("配置")), 1);

        // A second login while already in administrator mode reports success again but must leave
        // the tab titles exactly as they were.
        QCOMPARE(enterAdmin(page, kAdminPassword), QStringList{QStringLiteral("进入管理员模式")});
        QCOMPARE(titles(top), once);
        // One line per login, two in all, and neither may carry the typed password.
        QCOMPARE(lines.containing(QStringLiteral("进入管理员模式")).size(), 2);
        QVERIFY(lines.containing(kAdminPassword).isEmpty());
        // The shield grid stays on the bottom widget's "屏蔽".
        QVERIFY(titles(child<QTabWidget>(&page, "tabWidget_bottom")).contains(QStringLiteral("屏蔽")));
    }

    // "000123" shows that the password is text: read as a number it would lose its leading zeros.
    // The full-width digit counts as a digit for QChar::isDigit, so a check built on that would
    // accept it; the form allows the plain digits 0 to 9.
    void passwordForm_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("valid");
        QTest::newRow("six digits") << "000123" << true;
        QTest::newRow("five") << "12345" << false;
        QTest::newRow("seven") << "1234567" << false;
        QTest::newRow("letter") << "12345a" << false;
        QTest::newRow("full-width digit") << QStringLiteral("12345１") << false;
    }
    // For an invalid form, store() must return false and leave nothing behind that matches() would
    // accept. That last check relies on init() having removed any earlier password.
    void passwordForm()
    {
        QFETCH(QString, password);
        QFETCH(bool, valid);
        QCOMPARE(AdminPassword::isValidForm(password), valid);
        QCOMPARE(AdminPassword::store(password), valid);
        QCOMPARE(AdminPassword::matches(password), valid);
    }

    // --- Manual turntable

    void manualTurntableCommands_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<float>("a");
        QTest::addColumn<float>("b");
        QTest::addColumn<float>("c");
        // Target position 90, rate 15 on both rings.
        QTest::newRow("inner position") << "pushButton_neihuan_control_manual" << 0 << 17 << 90.f << 160.f << 15.f;
        QTest::newRow("inner rate") << "pushButton_neihuan_control_manual" << 1 << 19 << 15.f << 0.f << 20.f;
        QTest::newRow("outer position") << "pushButton_waihuan_control_manual" << 0 << 33 << 90.f << 160.f << 15.f;
        QTest::newRow("outer rate") << "pushButton_waihuan_control_manual" << 1 << 35 << 15.f << 0.f << 20.f;
        QTest::newRow("inner stop") << "pushButton_neihuan_control_stop_manual" << 0 << 31 << 0.f << 0.f << 0.f;
        QTest::newRow("outer stop") << "pushButton_waihuan_control_stop_manual" << 0 << 47 << 0.f << 0.f << 0.f;
    }
    void manualTurntableCommands()
    {
        QFETCH(QString, button);
        QFETCH(int, mode);
        QFETCH(int, cmd);
        QFETCH(float, a);
        QFETCH(float, b);
        QFETCH(float, c);
        MultiCalib page;
        QVector<TurntableCommand> sent;
        connect(&page, &MultiCalib::signal_send_turn_table_cmd_general, this,
                [&](uint8_t id, float x, float y, float z) { sent.append({id, x, y, z}); });
        // Both rings get the same mode and values, so the command code is what tells the rings
        // apart in the recorded signal.
        for (const char *ring : {"neihuan", "waihuan"}) {
            child<QComboBox>(&page, QByteArray("comboBox_") .append(ring).append("_manual"))->setCurrentIndex(mode);
            child<QLineEdit>(&page, QByteArray(ring).append("_target_pos_manual"))->setText(QStringLiteral("90"));
            child<QLineEdit>(&page, QByteArray(ring).append("_target_vel_manual"))->setText(QStringLiteral("15"));
        }
        // The target position can be edited in position mode alone, while the rate is needed in
        // both modes and stays enabled.
        QCOMPARE(child<QLineEdit>(&page, "neihuan_target_pos_manual")->isEnabled(), mode == 0);
        QVERIFY(child<QLineEdit>(&page, "neihuan_target_vel_manual")->isEnabled());

        // Without a turntable link the operator is told and nothing goes out.
        turnTableConnectedFlag = 0;
        {
            // The block ends this answerer before the connected click below, where no box is
            // expected.
            BoxAnswerer ok(QMessageBox::Ok);
            child<QPushButton>(&page, button.toLatin1().constData())->click();
            QCOMPARE(ok.texts, QStringList{QStringLiteral("转台串口没有打开，手动命令未发送")});
            QVERIFY(sent.isEmpty());
        }
        turnTableConnectedFlag = 1;
        child<QPushButton>(&page, button.toLatin1().constData())->click();
        // Reset before the comparisons, because a failing QCOMPARE returns from the function at
        // once and would leave the link marked as open for later tests.
        turnTableConnectedFlag = 0;
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].cmd, cmd);
        QCOMPARE(sent[0].a, a);
        QCOMPARE(sent[0].b, b);
        QCOMPARE(sent[0].c, c);
    }

    // Covers a typed 0 and a text that is no number: "abc" ends in the same refusal as zero. One
    // answerer collects both boxes, hence the message is expected twice.
    void zeroRateIsRefused()
    {
        MultiCalib page;
        int sent = 0;
        connect(&page, &MultiCalib::signal_send_turn_table_cmd_general, this, [&] { ++sent; });
        child<QLineEdit>(&page, "waihuan_target_vel_manual")->setText(QStringLiteral("0"));
        turnTableConnectedFlag = 1;
        BoxAnswerer ok(QMessageBox::Ok);
        click(&page, "pushButton_waihuan_control_manual");
        child<QLineEdit>(&page, "waihuan_target_vel_manual")->setText(QStringLiteral("abc"));
        click(&page, "pushButton_waihuan_control_manual");
        turnTableConnectedFlag = 0;
        QCOMPARE(ok.texts, (QStringList{QStringLiteral("转动速率不能为0!"), QStringLiteral("转动速率不能为0!")}));
        QCOMPARE(sent, 0);
    }

    // The buttons are pressed in the order inner on, outer on, inner off, outer off, giving 30 to
    // 33. These go out through signal_common_cmd and are a separate set from the turntable
    // commands, where 31 is the inner stop and 33 the outer position.
    void enableCodes()
    {
        MultiCalib page;
        QVector<int> codes;
        connect(&page, &MultiCalib::signal_common_cmd, this, [&](uint8_t c) { codes.append(c); });
        turnTableConnectedFlag = 1;
        for (const char *b : {"pushButton_neihuan_enable_advanced", "pushButton_waihuan_enable_advanced",
                              "pushButton_neihuan_unEnable_advanced", "pushButton_waihuan_unEnable_advanced"})
            click(&page, b);
        turnTableConnectedFlag = 0;
        QCOMPARE(codes, (QVector<int>{30, 31, 32, 33}));
    }

    // --- Manual DC switch

    // Each refusal sends nothing and changes nothing.
    void dcSwitchRefusals_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("voltage");
        QTest::addColumn<int>("press");
        QTest::addColumn<QStringList>("boxes");
        const QString confirm = QStringLiteral("确认是否开关电源？");
        QTest::newRow("no link") << false << 1 << "12" << int(QMessageBox::Yes)
                                 << QStringList{QStringLiteral("电源串口没有打开")};
        QTest::newRow("not confirmed") << true << 1 << "12" << int(QMessageBox::No) << QStringList{confirm};
        QTest::newRow("24 V") << true << 1 << "24" << int(QMessageBox::Yes)
                              << QStringList{confirm, QStringLiteral("电压值设置有误")};
        // The first question is already answered with No, so the extra question about the high
        // voltage must not appear.
        QTest::newRow("31 V not confirmed") << true << 1 << "31" << int(QMessageBox::No) << QStringList{confirm};
        QTest::newRow("unknown model") << true << 0 << "12" << int(QMessageBox::Yes)
                                       << QStringList{confirm, QStringLiteral("电源型号未知，请重新确认")};
    }
    void dcSwitchRefusals()
    {
        QFETCH(bool, linked);
        QFETCH(int, model);
        QFETCH(QString, voltage);
        QFETCH(int, press);
        QFETCH(QStringList, boxes);
        // 7 is none of the voltages typed in the rows, so a refusal that stored the typed value
        // anyway would show up in the last comparison.
        appSettings()->setValue(QLatin1String(StationSettingsKeys::DcMaxVoltage), 7.0f);
        MultiCalib page;
        int sent = 0;
        connect(&page, &MultiCalib::signal_send_modbus_mutex, this, [&] { ++sent; });
        child<QTextEdit>(&page, "textEdit_dc_power_supply_max_voltage")->setPlainText(voltage);
        dcPowerConnectedFlag = linked ? 1 : 0;
        connectedDcModel = uint8_t(model);
        // The braces matter: with parentheses this line would declare a function taking a
        // parameter named press instead of creating the answerer.
        BoxAnswerer answer{QMessageBox::StandardButton(press)};
        click(&page, "pushButton_dc_power_supply_ON_OFF");
        // Both globals are cleared before the first comparison, since a failing one leaves the
        // function immediately.
        dcPowerConnectedFlag = 0;
        connectedDcModel = 0;
        QCOMPARE(answer.texts, boxes);
        QCOMPARE(sent, 0);
        // The output state and the button text must agree: 0 goes with "手动开电源", the offer to
        // switch on.
        QCOMPARE(page.manualDcOutput(), uint8_t(0));
        QCOMPARE(child<QPushButton>(&page, "pushButton_dc_power_supply_ON_OFF")->text(), QStringLiteral("手动开电源"));
        QCOMPARE(appSettings()->value(QLatin1String(StationSettingsKeys::DcMaxVoltage)).toFloat(), 7.0f);
    }

    // 12 V and 5 A at the 3030's full scales (31 V, 31 A): 25368 and 10570,
    // output on, then off; the 31 V question only when switching on.
    void dcSwitchSendsTheSetPoint_data()
    {
        QTest::addColumn<QString>("voltage");
        QTest::addColumn<QByteArray>("rawVoltage");
        QTest::addColumn<QStringList>("onBoxes");
        const QString confirm = QStringLiteral("确认是否开关电源？");
        // Raw value is volts / 31 * 65535, high byte first: 12 / 31 * 65535 is about 25368.4,
        // giving 25368 or 0x6318. The length is passed explicitly in these byte strings because
        // some contain zero bytes, where a plain C string would end.
        QTest::newRow("12 V") << "12" << QByteArray("\x63\x18", 2) << QStringList{confirm};
        // 31 V is the full scale itself, so the raw value is 65535, or 0xFFFF.
        QTest::newRow("31 V") << "31" << QByteArray("\xFF\xFF", 2)
                              << QStringList{confirm, QStringLiteral("确认需要这么高电压？除非用DC-DC")};
    }
    void dcSwitchSendsTheSetPoint()
    {
        QFETCH(QString, voltage);
        QFETCH(QByteArray, rawVoltage);
        QFETCH(QStringList, onBoxes);
        // The full scale is shared by the whole process. It is saved here and put back after the
        // second click, so later tests do not inherit model 1's scale.
        const DcFullScale before = dcSupplyFullScale();
        setDcSupplyFullScale(dcSupplyModel(1).scale);
        MultiCalib page;
        QVector<QByteArray> frames;
        connect(&page, &MultiCalib::signal_send_modbus_mutex, this,
                [&](const QByteArray &f, int length) {
                    frames.append(f);
                    // A failing QCOMPARE here leaves just the lambda. The test is still marked as
                    // failed, but the click carries on.
                    QCOMPARE(length, 0);
                });
        child<QTextEdit>(&page, "textEdit_dc_power_supply_max_voltage")->setPlainText(voltage);
        child<QTextEdit>(&page, "textEdit_dc_power_supply_max_current")->setPlainText(QStringLiteral("5"));
        dcPowerConnectedFlag = 1;
        connectedDcModel = 1;
        // Copied out of the block so that it can be compared after the flags and the full scale
        // have been restored.
        QStringList offBoxes;
        {
            BoxAnswerer yes(QMessageBox::Yes);
            click(&page, "pushButton_dc_power_supply_ON_OFF");
            QCOMPARE(yes.texts, onBoxes);
        }
        QCOMPARE(page.manualDcOutput(), uint8_t(1));
        QCOMPARE(child<QPushButton>(&page, "pushButton_dc_power_supply_ON_OFF")->text(), QStringLiteral("手动关电源"));
        {
            BoxAnswerer yes(QMessageBox::Yes);
            click(&page, "pushButton_dc_power_supply_ON_OFF");
            offBoxes = yes.texts;
        }
        dcPowerConnectedFlag = 0;
        connectedDcModel = 0;
        setDcSupplyFullScale(before);
        QCOMPARE(offBoxes, QStringList{QStringLiteral("确认是否开关电源？")});
        QCOMPARE(page.manualDcOutput(), uint8_t(0));
        QCOMPARE(child<QPushButton>(&page, "pushButton_dc_power_supply_ON_OFF")->text(), QStringLiteral("手动开电源"));

        // 7 bytes of head, then 2 each for voltage, current and output make the 13 bytes that are
        // read from the shared frame below.
        const QByteArray head("\x11\x10\x00\x03\x00\x03\x06", 7);
        const QByteArray current("\x29\x4A", 2); // 10570
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames[0], head + rawVoltage + current + QByteArray("\x00\x01", 2));
        // Switching off repeats the same voltage and current; just the last two bytes change from
        // 1 to 0.
        QCOMPARE(frames[1], head + rawVoltage + current + QByteArray("\x00\x00", 2));
        // The shared frame holds the set point sent last, so after both clicks it must equal the
        // off frame.
        const DcSetpointFrame shared = dcSetpointFrame.read();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(shared.bytes), 13), frames[1]);
        // Unlike the refusals, a set point that was sent is also stored, both voltage and current.
        QCOMPARE(appSettings()->value(QLatin1String(StationSettingsKeys::DcMaxVoltage)).toFloat(), voltage.toFloat());
        QCOMPARE(appSettings()->value(QLatin1String(StationSettingsKeys::DcMaxCurrent)).toFloat(), 5.0f);
    }

    // --- Turntable type, log window, replay buttons

    void turntableTypeIsStoredOnChange()
    {
        // Stored before the page is built, which must take its initial selection from it.
        appSettings()->setValue(QLatin1String(StationSettingsKeys::TurnTableType), 1);
        MultiCalib page;
        auto *combo = child<QComboBox>(&page, "comboBox_TurnTableType");
        QCOMPARE(combo->currentIndex(), 1);
        combo->setCurrentIndex(3);
        QCOMPARE(appSettings()->value(QLatin1String(StationSettingsKeys::TurnTableType)).toInt(), 3);
        QSettings onDisk(appSettingsFilePath(), QSettings::IniFormat);
        QCOMPARE(onDisk.value(QLatin1String(StationSettingsKeys::TurnTableType)).toInt(), 3);
        combo->setCurrentIndex(0);
        // Removed after the index change, not before, because changing the index stores the type
        // again. init() does not clear this key.
        appSettings()->remove(QLatin1String(StationSettingsKeys::TurnTableType));
    }

    void logWindowShowsTheDebugLines()
    {
        MultiCalib page;
        // Goes to the feed while no window is open. The window must show such earlier lines as
        // well when it opens.
        qDebug() << "before the window opens";
        click(&page, "pushButton_ShowLog");
        FrmShowLog *log = page.logWindowWidget();
        QVERIFY(log->isVisible());
        QCOMPARE(log->objectName(), QStringLiteral("FrmShowLog"));
        QCOMPARE(log->windowTitle(), QStringLiteral("日志显示界面"));
        QCOMPARE(log->size(), QSize(820, 629));
        auto *text = log->findChild<QTextEdit *>(QStringLiteral("textEdit_ShowLog"));
        QVERIFY(text);
        QVERIFY(log->findChild<QLayout *>(QStringLiteral("horizontalLayout")));
        QVERIFY(text->toPlainText().contains(QStringLiteral("before the window opens")));
        qDebug() << "while it is open";
        // Retried while events are processed, so the new line need not be in the text at the
        // moment qDebug() returns.
        QTRY_VERIFY(text->toPlainText().endsWith(QStringLiteral("while it is open")));
        // The last 5000 only.
        for (int i = 0; i < 5100; ++i)
            qDebug() << "line" << i;
        // The loop writes 0 to 5099, which is 100 lines more than are kept. Waiting for the last
        // one makes sure the window has caught up before its size is checked.
        QTRY_VERIFY(text->toPlainText().endsWith(QStringLiteral("line 5099")));
        // Each line is one block of the document, so the window is held to the same limit as the
        // feed.
        QVERIFY(text->document()->blockCount() <= DebugLineFeed::kKeptLines);
        QCOMPARE(DebugLineFeed::instance()->lines().size(), DebugLineFeed::kKeptLines);
        log->hide();
    }

    // The argument is the index in names: 2 marks the middle speed's button red and gives the
    // other four the normal style. Style sheets are compared as exact text, so even a changed
    // space fails.
    void replayButtonStyles()
    {
        MultiCalib page;
        const char *names[] = {"pushButton_log_replay_setting_all", "pushButton_log_replay_setting_fast",
                               "pushButton_log_replay_setting_middle", "pushButton_log_replay_setting_slow",
                               "pushButton_log_replay_setting_pause"};
        const QString normal = QStringLiteral(
            "QPushButton{color:rgb(0, 85, 255);border-color:rgb(122, 122, 122);border-width: 1px;border-style: "
            "solid;border-radius:5px;background-color:transparent;}QPushButton:hover{color:rgb(0, 170, "
            "0);}QPushButton:pressed{background-color:rgba(0, 170, 255,30);}");
        page.setBtnStyleSheet(2);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(child<QPushButton>(&page, names[i])->styleSheet(),
                     i == 2 ? QStringLiteral("QPushButton{background-color:red;}") : normal);
    }

    // --- Log upload

    // At the page's start: no host, nothing sent, said in a debug line.
    void uploadWithoutHostSendsNothing()
    {
        // QSettings::remove on a group name drops all keys below it, so host, port and password
        // file go together.
        appSettings()->remove(QStringLiteral("ftp"));
        // A password in the environment of the machine running the tests must not influence the
        // result.
        qunsetenv(FtpConfigKeys::PasswordEnv);
        // Created before the page, because the page begins its upload attempt by itself and the
        // line could otherwise be missed.
        DebugLineCatcher lines;
        MultiCalib page;
        QTRY_VERIFY(!lines.containing(QStringLiteral("FTP upload skipped, nothing sent: no FTP host set")).isEmpty());
        QVERIFY(!page.ftpWorker());
        // 24 hours are 86,400,000 ms, well within the range of int. The timer runs although the
        // first upload was skipped.
        QCOMPARE(page.ftpTimer()->interval(), 24 * 60 * 60 * 1000);
        QVERIFY(page.ftpTimer()->isActive());
    }

    // At the page's start, then at the day's tick: the fixture logs go to the
    // server and are renamed; the password comes from an owner-only file.
    void uploadAtStartAndDaily()
    {
        // The settings below name host, port and password file but no user, so the user given to
        // the server has to match the one the page uses by itself.
        SimFtpServer server(SimFtpServer::Normal, QStringLiteral("Kelimo"), QStringLiteral("ftp-secret-17chars"));
        QVERIFY(server.start());
        QVERIFY(QDir().mkpath(server.root() + QStringLiteral("/control/run")));
        QTemporaryDir work;
        const QString pwFile = work.filePath(QStringLiteral("ftp.pw"));
        {
            QFile f(pwFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The server's password has no line end, so the logins counted below succeed only if
            // the page strips it when reading the file.
            f.write("ftp-secret-17chars\n");
        }
        QFile::setPermissions(pwFile, QFile::ReadOwner | QFile::WriteOwner);
        appSettings()->setValue(QLatin1String(FtpConfigKeys::Host), QStringLiteral("127.0.0.1"));
        appSettings()->setValue(QLatin1String(FtpConfigKeys::Port), server.port());
        appSettings()->setValue(QLatin1String(FtpConfigKeys::PasswordFile), pwFile);
        appSettings()->sync();
        const QString log = work.filePath(QStringLiteral("log"));
        // Writes one small log file below the log folder, creating the day's folder on the way.
        auto put = [&](const QString &rel) {
            QDir().mkpath(QFileInfo(log + "/" + rel).absolutePath());
            QFile f(log + "/" + rel);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("1,2,3\n");
        };
        put(QStringLiteral("log_TurnTable/2026_0301/T2026_0301_1000_00.txt"));
        put(QStringLiteral("log_TurnTable/2026_0302/T2026_0302_1000_00.txt"));

        DebugLineCatcher lines;
        MultiCalib page;
        // This takes the parent folder; the files lie in its "log" subfolder. The folder, the date
        // and the spy are all set before the wait below runs the event loop, so the first upload
        // already works with them.
        page.setLogFolder(work.path());
        page.setFtpTodaySource([] { return QDate(2026, 3, 2); });
        QSignalSpy done(&page, &MultiCalib::ftpUploadFinished);
        // The upload talks to a real socket, so it gets up to 60 seconds instead of the usual 5.
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 60000);
        QCOMPARE(done[0].at(0).toInt(), 1); // today's folder waits
        const QString remote = QStringLiteral("log/0f1e2d3c4b5a69788796a5b4c3d2e1f0/log_TurnTable/");
        // With today set to 2 March, the file of 1 March goes out and that of 2 March stays. The
        // server keeps the plain name; the _upload ending is added to the local file.
        QCOMPARE(server.storedFiles(), QStringList{remote + "2026_0301/T2026_0301_1000_00.txt"});
        QVERIFY(QFile::exists(log + "/log_TurnTable/2026_0301/T2026_0301_1000_00_upload.txt"));

        // A day later the next tick sends the file of that day.
        page.setFtpTodaySource([] { return QDate(2026, 3, 3); });
        // Emits the timer's signal by name, so the daily upload runs without waiting for the 24
        // hour interval.
        QMetaObject::invokeMethod(page.ftpTimer(), "timeout");
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 60000);
        // One again, not two: the file renamed after the first run must not be sent a second time.
        QCOMPARE(done[1].at(0).toInt(), 1);
        QCOMPARE(server.storedFiles(), (QStringList{remote + "2026_0301/T2026_0301_1000_00.txt",
                                                    remote + "2026_0302/T2026_0302_1000_00.txt"}));
        QVERIFY(QFile::exists(log + "/log_TurnTable/2026_0302/T2026_0302_1000_00_upload.txt"));
        // Each of the two runs logs in once.
        QCOMPARE(server.logins(), 2);
        QVERIFY(lines.containing(QStringLiteral("ftp-secret-17chars")).isEmpty());
        QCOMPARE(lines.containing(QStringLiteral("m_analyzeThread != NULL")).size(), 1);
        // init() leaves the ftp group alone, so without this later pages would try to upload to a
        // server that is gone.
        appSettings()->remove(QStringLiteral("ftp"));
        QFile ini(appSettingsFilePath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // The settings file may hold the path of the password file, but never the password itself.
        QVERIFY(!ini.readAll().contains("ftp-secret-17chars"));
    }
};

// Creates the application object that the widgets need, then runs the private slots in the order
// they are declared. The moc file is included because the Q_OBJECT class is defined in this source
// file.
QTEST_MAIN(TestStationConfig)
#include "tst_station_config.moc"
