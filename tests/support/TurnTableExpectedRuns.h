// Expected traces of the turntable runs, written from the runs' tables of
// positions, rates, step lines, trigger labels and waits (not recorded from a
// run): what TurnTableTrace shows for a make whose return to zero is "zero".
#pragma once
#include "StationSettings.h"
#include "TurnTableTrace.h"

#include <QRegularExpression>
#include <QStringList>

namespace TurnTableExpected {

// Builds an expected trace step by step, in the runs' own words.
struct Expected
{
    // One entry per event, in the same text form that TurnTableTrace records, so that the two
    // lists can be compared directly.
    QStringList ev;
    void cmd(int id, double p1, double p3) { ev << TurnTableTrace::command(id, p1, p3); }
    void line(const QString &text) { ev << "74 " + text; }
    void lineSecs(const QString &text, int secs) { line(text + QString::number(secs) + "s"); }
    // An empty text still leaves the blank after the number, as in "75 ", because the recorded
    // trace joins label and text the same way.
    void label(int label, const QString &text = QString()) { ev << QString::number(label) + " " + text; }
    void wait(int secs) { ev << QString("wait %1").arg(secs); }
    void zero() { ev << "zero"; }
    // The "zero" entry stands for the whole return to zero; withTimedZero() replaces it for makes
    // that send it as separate commands.
    void centre(int t1)
    {
        zero();
        lineSecs("内外框回中，等待", t1);
        wait(t1);
    }
    // Compare this, not ev, with TurnTableTrace::events(): adjacent waits are summed there too,
    // whatever steps they were made of.
    QStringList merged() const { return TurnTableTrace::merged(ev); }
};

// Seconds: t1 after a move, t2 at rest in the 12-position run, t3 per spin of the gyro run, t4 per
// spin of the gyro nonlinear and scale factor runs, t5 at rest in the accelerometer nonlinear run.
struct Dwell
{
    int t1, t2, t3, t4, t5;
};
const Dwell defaults{10, 45, 45, 50, 45};
const Dwell chamberDefaults{10, 20, 20, 30, 20};

// Sets the dwell times the worker runs with; give the expect functions the same Dwell or the waits
// differ. Each value is narrowed to eight bits, so it must stay within 0 to 255 (300 would become
// 44).
inline void applyDwell(const Dwell &d)
{
    turnTableMoveTime = uint8_t(d.t1);
    accelDwellTime = uint8_t(d.t2);
    gyroDwellTime = uint8_t(d.t3);
    gyroNonlinearDwellTime = uint8_t(d.t4);
    accelNonlinearDwellTime = uint8_t(d.t5);
}

// Mode 0 is calibration, 1 is retest, and any other value takes the rotate text.
inline QString byMode(int mode, const char *calib, const char *retest, const char *rotate)
{
    return QString::fromUtf8(mode == 0 ? calib : mode == 1 ? retest : rotate);
}

// 12-position accelerometer run A(m).
inline void expectAccelRun(Expected &e, int mode, bool runActive, const Dwell &d)
{
    if (runActive)
        e.line("\n\n");
    else
        e.label(75);
    e.line(byMode(mode, "开始加表12位置标定", "开始加表12位置复测", "开始加表12位置转动"));
    e.centre(d.t1);
    // Rotation only has neither command text nor label here, so the wait below joins the one that
    // ends centre(): with t1 = 10 the trace shows a single "wait 20".
    if (mode == 0) {
        e.line("发送加表校准命令，等待10s");
        e.label(46);
    } else if (mode == 1) {
        e.line("发送加表复测命令，等待10s");
        e.label(65);
    }
    e.wait(d.t1);
    struct Row
    {
        // Comma-separated moves, each a frame letter (i inner, o outer) and an absolute angle in
        // degrees. Empty for the first position, which the return to zero has already reached.
        const char *commands; // "", "o90", "i90", "i180,o0"
        const char *move;
        const char *rest;
        // Whether the log line comes before the move commands; the trace is compared in order, so
        // this matters.
        bool lineFirst;
    };
    const Row rows[12] = {
        {"", "第一个位置，内框0度，外框0度，等待", "第一个位置，静止", false},
        {"o90", "第二个位置，内框0度，外框90度，等待", "第二个位置，静止", false},
        {"o180", "第三个位置，内框0度，外框180度，等待", "第三个位置，静止", true},
        {"o270", "第四个位置，内框0度，外框270度，等待", "第四个位置，静止", false},
        {"i90", "第五个位置，内框90度，外框270度，等待", "第五个位置，静止", false},
        {"i270", "第六个位置，内框270度，外框270度，等待", "第六个位置，静止", false},
        {"i180,o0", "第七个位置，内框180度，外框0度，等待", "第七个位置，静止", false},
        {"o270", "第八个位置，内框180度，外框270度，等待", "第八个位置，静止", true},
        {"o180", "第九个位置，内框180度，外框180度，等待", "第九个位置，静止", false},
        {"o90", "第十个位置，内框180度，外框90度，等待", "第十个位置，静止", false},
        {"i270", "第十一个位置，内框270度，外框90度，等待", "第十一个位置，静止", false},
        {"i90", "第十二个位置，内框90度，外框90度，等待", "第十二个位置，静止", false},
    };
    for (const Row &r : rows) {
        if (r.lineFirst)
            e.lineSecs(r.move, d.t1);
        // Skipping empty parts gives the first row no commands at all; otherwise it would yield
        // one empty string, and reading its first letter would be out of range.
        const QStringList commands = QString(r.commands).split(',', Qt::SkipEmptyParts);
        for (int i = 0; i < commands.size(); ++i) {
            // Only the seventh row has two moves: "i180,o0" becomes "cmd 17 180 40", "wait 2",
            // "cmd 33 0 40".
            if (i > 0)
                e.wait(2);
            e.cmd(commands[i][0] == 'i' ? 17 : 33, commands[i].mid(1).toDouble(), 40);
        }
        if (!r.lineFirst)
            e.lineSecs(r.move, d.t1);
        e.wait(d.t1);
        e.lineSecs(r.rest, d.t2);
        e.wait(d.t2);
    }
    e.centre(d.t1);
    e.line(byMode(mode, "加表校准完毕", "加表复测完毕", "加表转动完毕"));
}

// Gyro rate run G(m) at rate r.
inline void expectGyroRun(Expected &e, int mode, double r, const Dwell &d)
{
    e.line("\n\n");
    e.line(byMode(mode, "开始陀螺标定", "开始陀螺复测", "开始陀螺转动"));
    e.centre(d.t1);
    if (mode == 0) {
        e.line("发送陀螺校准命令，等待10s");
        e.label(47);
    } else if (mode == 1) {
        e.line("发送陀螺复测命令，等待10s");
        e.label(66);
    }
    e.wait(d.t1);
    // The inner frame's spins are logged before their command, the outer frame's after it.
    e.lineSecs("内框转动+x轴，转动", d.t3);
    e.cmd(19, r, 40);
    e.wait(d.t3);
    e.lineSecs("内框转动-x轴，转动", d.t3);
    e.cmd(19, -r, 40);
    e.wait(d.t3);
    e.cmd(31, 0, 0);
    e.line("内框停车");
    e.wait(2);
    e.centre(d.t1);
    e.cmd(35, r, 40);
    e.lineSecs("外框转动+y轴，转动", d.t3);
    e.wait(d.t3);
    e.cmd(35, -r, 40);
    e.lineSecs("外框转动-y轴，转动", d.t3);
    e.wait(d.t3);
    e.cmd(47, 0, 0);
    e.line("外框停车");
    e.wait(2);
    e.centre(d.t1);
    // With the inner frame at 90 degrees, turning the outer frame spins the z axis instead of y.
    e.cmd(17, 90, 40);
    e.lineSecs("内框转动90度，等待", d.t1);
    e.wait(d.t1);
    e.cmd(35, r, 40);
    e.lineSecs("外框转动+z轴，转动", d.t3);
    e.wait(d.t3);
    e.cmd(35, -r, 40);
    e.lineSecs("外框转动-z轴，转动", d.t3);
    e.wait(d.t3);
    e.cmd(47, 0, 0);
    e.line("外框停车");
    e.wait(2);
    e.centre(d.t1);
    e.line(byMode(mode, "陀螺校准完毕", "陀螺复测完毕", "陀螺转动完毕"));
}

// Shared start of both nonlinear runs, up to the wait before the first movement. Rotation only
// skips the command text and label, so its two waits merge.
inline void nonlinearOpening(Expected &e, bool accel, int mode, bool runActive, const Dwell &d)
{
    if (runActive)
        e.line("\n\n");
    else
        e.label(75);
    if (accel)
        e.line(byMode(mode, "开始加表非线性标定", "开始加表非线性复测", "开始加表非线性转动"));
    else
        e.line(byMode(mode, "开始陀螺非线性标定", "开始陀螺非线性复测", "开始陀螺非线性转动"));
    e.centre(d.t1);
    if (mode <= 1) {
        e.line(accel ? "发送加表非线性命令，等待10s" : "发送陀螺非线性标定命令，等待10s");
        e.label(accel ? (mode == 0 ? 51 : 68) : (mode == 0 ? 50 : 67));
    }
    e.wait(d.t1);
}

inline void expectAccelNonlinear(Expected &e, int mode, bool runActive, const Dwell &d)
{
    nonlinearOpening(e, true, mode, runActive, d);
    for (int k = 1; k <= 26; ++k) {
        const int inner = k <= 13 ? 0 : 90;
        // Two sweeps of 13 outer angles, 0 to 360 in steps of 30: k = 13 gives 360, k = 14 starts
        // again at 0 and k = 26 ends at 360.
        const int outer = 30 * ((k - 1) % 13);
        // The change to the second sweep moves both frames, one second apart, and waits t1 both
        // before and after its log line; the line keeps the two waits from merging.
        if (k == 14) {
            e.cmd(17, 90, 40);
            e.wait(1);
            e.cmd(33, 0, 40);
            e.wait(d.t1);
            e.lineSecs("第14个位置，内框90度，外框0度，等待", d.t1);
            e.wait(d.t1);
        } else {
            e.cmd(33, outer, 40);
            e.lineSecs(QString("第%1个位置，内框%2度，外框%3度，等待").arg(k).arg(inner).arg(outer), d.t1);
            e.wait(d.t1);
        }
        e.lineSecs(QString("第%1个位置，静止").arg(k), d.t5);
        e.wait(d.t5);
    }
    e.centre(d.t1);
    e.line("加表非线性完毕");
}

// Four levels, each spun plus and then minus. The text carries the level without a sign, since the
// prefix names the direction; only the command is signed.
inline void gyroPhase(Expected &e, int cmd, const QString &plus, const QString &minus, bool lineFirst, bool advanced,
               const int levels[4], const Dwell &d)
{
    for (int i = 0; i < 4; ++i) {
        for (int sign : {1, -1}) {
            const QString line = (sign > 0 ? plus : minus) + QString::number(levels[i]) + "deg/s，转动"
                                 + QString::number(d.t4) + "s";
            if (lineFirst)
                e.line(line);
            e.cmd(cmd, sign * levels[i], 40);
            if (!lineFirst)
                e.line(line);
            e.wait(d.t4);
            // The advanced run holds the plus spin longer at the last two levels. These waits
            // merge with t4: 50 s becomes "wait 52" at the third level and "wait 55" at the
            // fourth.
            if (advanced && sign > 0 && i == 2)
                e.wait(2);
            if (advanced && sign > 0 && i == 3)
                e.wait(5);
        }
    }
}

inline void expectGyroNonlinear(Expected &e, int mode, bool runActive, bool advanced, const Dwell &d,
                   const int levels[4] = nullptr)
{
    // Used when no levels are passed; a caller's own array must hold four values.
    static const int standard[4] = {60, 120, 180, 240};
    if (!levels)
        levels = standard;
    nonlinearOpening(e, false, mode, runActive, d);
    gyroPhase(e, 19, "内框转动+x轴：", "内框转动-x轴：", true, advanced, levels, d);
    e.cmd(31, 0, 0);
    e.line("内框停车");
    e.wait(2);
    e.centre(d.t1);
    gyroPhase(e, 35, "外框转动+y轴：", "外框转动-y轴：", false, advanced, levels, d);
    e.cmd(47, 0, 0);
    e.line("外框停车");
    e.wait(2);
    e.centre(d.t1);
    e.cmd(17, 90, 40);
    e.lineSecs("内框90度，等待", d.t1);
    e.wait(d.t1);
    // Same texts as the phase before, although the inner frame now stands at 90 degrees.
    gyroPhase(e, 35, "外框转动+y轴：", "外框转动-y轴：", false, advanced, levels, d);
    e.cmd(47, 0, 0);
    e.line("外框停车");
    e.wait(2);
    e.centre(d.t1);
    e.line("陀螺非线性完毕");
}

// Has no mode and no opening label or blank line. Its moves and spins pass 180 as the last
// parameter where the other runs pass 40; only the "zero" steps are the same.
inline void expectScaleFactor(Expected &e, const Dwell &d)
{
    const int rates[9] = {1, 2, 5, 10, 20, 50, 100, 150, 200};
    auto phase = [&](bool inner) {
        for (int r : rates) {
            for (int sign : {1, -1}) {
                const QString axis = inner ? (sign > 0 ? "内框转动+x轴：" : "内框转动-x轴：")
                                           : (sign > 0 ? "外框转动+y轴：" : "外框转动-y轴：");
                // Unlike gyroPhase(), the rate is printed with its sign, so the minus spin at 5
                // reads "-5deg/s".
                const QString line = axis + QString::number(sign * r) + "deg/s，转动" + QString::number(d.t4) + "s";
                if (inner)
                    e.line(line);
                e.cmd(inner ? 19 : 35, sign * r, 180);
                if (!inner)
                    e.line(line);
                e.wait(d.t4);
            }
        }
    };
    e.line("标度因子非线性测试");
    e.centre(d.t1);
    phase(true);
    e.cmd(31, 0, 0);
    e.line("内框停车");
    e.wait(2);
    // Only the inner frame is sent back here, so this is not a centre(): no "zero" entry, and a
    // one-second wait before the log line.
    e.cmd(17, 0, 180);
    e.wait(1);
    e.lineSecs("内框回中，等待", d.t1);
    e.wait(d.t1);
    phase(false);
    e.cmd(47, 0, 0);
    e.line("外框停车");
    e.wait(2);
    e.cmd(17, 0, 180);
    e.wait(1);
    e.lineSecs("内框回中，等待", d.t1);
    e.wait(d.t1);
    e.cmd(17, 90, 180);
    e.wait(1);
    e.lineSecs("内框90度，等待", d.t1);
    e.wait(d.t1);
    phase(false);
    e.cmd(47, 0, 0);
    e.line("外框停车");
    e.wait(2);
    e.centre(d.t1);
    e.line("标度因子测试结束");
}

// The trace of a make whose return to zero is inner to 0°, one second, outer
// to 0° (the QZ make and the vesko make with chamber).
inline QStringList withTimedZero(const QStringList &events)
{
    QStringList out;
    // Each "zero" becomes "cmd 17 0 40", "wait 1", "cmd 33 0 40"; other events pass through
    // unchanged.
    for (const QString &e : events) {
        if (e == "zero")
            out << TurnTableTrace::command(17, 0, 40) << "wait 1" << TurnTableTrace::command(33, 0, 40);
        else
            out << e;
    }
    // The inserted wait lies between two commands and stays on its own; merging only affects lists
    // that were passed in unmerged.
    return TurnTableTrace::merged(out);
}

// The commands of a trace, in order.
inline QStringList commandsOf(const QStringList &events) { return events.filter(QRegularExpression("^cmd ")); }

} // namespace TurnTableExpected
