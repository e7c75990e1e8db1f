// Calibration motion scripts: the 12-position accelerometer run, the gyro rate
// run, the g-value positions, the side-to-side swing and the constant-heat
// rotation. Each drives its own worker and waits through delay.
#include "TurnTableScriptScope.h"

#include <QDebug>
#include <QSerialPort>
#include <QTimer>

#include <cmath>

using namespace turnTableScripts;

namespace {
// One of the twelve accelerometer positions: up to two commands (a 2 s wait
// between them), the move line before or after them, then the rest.
struct AccelPosition
{
    // 0 sends nothing, as in the first position, where the rings are already centred.
    uint8_t cmd1;
    float angle1;
    uint8_t cmd2; // 0: none
    float angle2;
    bool lineFirst;
    const char *moveLine;
    const char *restLine;
};

using namespace turnTableCmdIds;
// Each row commands just what changes from the row before, so rows cannot be reordered or removed
// on their own. Row 4 leaves the outer ring at 270°, and row 5 moves the inner to 90° to reach
// 90°/270°; row 7 is the one that changes both rings.
const AccelPosition accelPositions[12] = {
    {0, 0, 0, 0, false, "第一个位置，内框0度，外框0度，等待", "第一个位置，静止"},
    {OuterToAngle, 90, 0, 0, false, "第二个位置，内框0度，外框90度，等待", "第二个位置，静止"},
    {OuterToAngle, 180, 0, 0, true, "第三个位置，内框0度，外框180度，等待", "第三个位置，静止"},
    {OuterToAngle, 270, 0, 0, false, "第四个位置，内框0度，外框270度，等待", "第四个位置，静止"},
    {InnerToAngle, 90, 0, 0, false, "第五个位置，内框90度，外框270度，等待", "第五个位置，静止"},
    {InnerToAngle, 270, 0, 0, false, "第六个位置，内框270度，外框270度，等待", "第六个位置，静止"},
    {InnerToAngle, 180, OuterToAngle, 0, false, "第七个位置，内框180度，外框0度，等待", "第七个位置，静止"},
    {OuterToAngle, 270, 0, 0, true, "第八个位置，内框180度，外框270度，等待", "第八个位置，静止"},
    {OuterToAngle, 180, 0, 0, false, "第九个位置，内框180度，外框180度，等待", "第九个位置，静止"},
    {OuterToAngle, 90, 0, 0, false, "第十个位置，内框180度，外框90度，等待", "第十个位置，静止"},
    {InnerToAngle, 270, 0, 0, false, "第十一个位置，内框270度，外框90度，等待", "第十一个位置，静止"},
    {InnerToAngle, 90, 0, 0, false, "第十二个位置，内框90度，外框90度，等待", "第十二个位置，静止"},
};

// Largest swing step and static time taken from the operator.
constexpr float maxSwingAngle = 360.0f;
// Counted in one-second timer ticks, so 86400 is 24 hours.
constexpr float maxSwingStaticTime = 86400.0f;
} // namespace

// The scope opened here also covers the first and last lines; turn_table_accel_inner opens its own
// within it, so scopes must be able to nest. The float argument is unused.
void WorkerThread_turn_table::on_clicked_pushButton_turn_table_accel_auto_calib_retest(float, uint8_t mode)
{
    TurnTableScriptScope scope(this);
    openingLine();
    step(byMode(mode, "开始加表12位置标定", "开始加表12位置复测", "开始加表12位置转动"));
    turn_table_accel_inner(mode);
    step(byMode(mode, "加表校准完毕", "加表复测完毕", "加表转动完毕"));
}

// Centring comes first because the first table row sends no command and counts on both rings being
// at 0°. A position lasts one move time plus one rest time, with 2 s more where a second command
// is sent.
void WorkerThread_turn_table::turn_table_accel_inner(uint8_t mode)
{
    TurnTableScriptScope scope(this);
    centreAndWait();
    startMeasurement(mode, "发送加表校准命令，等待10s", "发送加表复测命令，等待10s", 46, 65);
    for (const AccelPosition &pos : accelPositions) {
        if (pos.lineFirst)
            stepSecs(pos.moveLine, moveSecs());
        if (pos.cmd1)
            cmd(pos.cmd1, pos.angle1, 40);
        if (pos.cmd2) {
            delay(2);
            cmd(pos.cmd2, pos.angle2, 40);
        }
        if (!pos.lineFirst)
            stepSecs(pos.moveLine, moveSecs());
        delay(moveSecs());
        stepSecs(pos.restLine, accelSecs());
        delay(accelSecs());
    }
    centreAndWait();
}

void WorkerThread_turn_table::on_clicked_pushButton_turn_table_gyro_auto_calib_retest(float rate, uint8_t mode)
{
    TurnTableScriptScope scope(this);
    step("\n\n");
    step(byMode(mode, "开始陀螺标定", "开始陀螺复测", "开始陀螺转动"));
    turn_table_gyro_inner(rate, mode);
    step(byMode(mode, "陀螺校准完毕", "陀螺复测完毕", "陀螺转动完毕"));
}

// Covers x with the inner ring, y with the outer ring, and z with the outer ring after the inner
// has gone to 90°. Each phase stops its ring before centring, and the 90° move must come after the
// second centring.
void WorkerThread_turn_table::turn_table_gyro_inner(float rate, uint8_t mode)
{
    TurnTableScriptScope scope(this);
    centreAndWait();
    startMeasurement(mode, "发送陀螺校准命令，等待10s", "发送陀螺复测命令，等待10s", 47, 66);

    gyroRatePair(InnerAtRate, rate, "内框转动+x轴，转动", "内框转动-x轴，转动", true);
    stopRing(true);
    centreAndWait();

    gyroRatePair(OuterAtRate, rate, "外框转动+y轴，转动", "外框转动-y轴，转动", false);
    stopRing(false);
    centreAndWait();

    moveAndWait(InnerToAngle, 90, "内框转动90度，等待");
    gyroRatePair(OuterAtRate, rate, "外框转动+z轴，转动", "外框转动-z轴，转动", false);
    stopRing(false);
    centreAndWait();
}

// Runs +rate and then -rate for gyroSecs each, with no stop in between: 60 gives +60, then -60.
// The caller stops the ring afterwards. A negative rate would turn the ring against the logged
// direction.
void WorkerThread_turn_table::gyroRatePair(uint8_t cmdId, float rate, const char *plusText, const char *minusText,
                                           bool lineFirst)
{
    for (int sign : {1, -1}) {
        const char *text = sign > 0 ? plusText : minusText;
        if (lineFirst)
            stepSecs(text, gyroSecs());
        cmd(cmdId, sign > 0 ? rate : -rate, 40);
        if (!lineFirst)
            stepSecs(text, gyroSecs());
        delay(gyroSecs());
    }
}

// Exact float comparison works because 1 to 4 are represented exactly; a value not in the table
// moves nothing. Position 3 sends inner 90°, waits 2 s, then sends outer 0°. It returns without
// waiting for the rings to arrive.
void WorkerThread_turn_table::on_clicked_turn_table_g_calib(float position)
{
    struct GPosition
    {
        float position, inner, outer;
    };
    static const GPosition positions[] = {{1.0f, 270, 270}, {2.0f, 90, 270}, {3.0f, 90, 0}, {4.0f, 270, 180}};
    TurnTableScriptScope scope(this);
    for (const GPosition &p : positions) {
        if (p.position != position)
            continue;
        cmd(InnerToAngle, p.inner, 30);
        delay(2);
        cmd(OuterToAngle, p.outer, 30);
    }
}

void WorkerThread_turn_table::on_clicked_turn_table_12pos(float angle, float staticTime)
{
    if (stopPending()) {
        qDebug() << "swing dropped by a stop";
        return;
    }
    // Checked before anything is stored, so a refused request leaves a running swing with its old
    // values. NaN needs the isfinite test because it compares false against the limits.
    if (!std::isfinite(angle) || !std::isfinite(staticTime) || std::fabs(angle) > maxSwingAngle || staticTime < 0
        || staticTime > maxSwingStaticTime) {
        log(74, QString("多位置对转参数无效，已拒绝：角度%1，静止时间%2").arg(double(angle)).arg(double(staticTime)));
        return;
    }
    swingAngle = angle;
    swingStaticTime = staticTime;
    // Created once and reused: connecting again on each start would run _ackTimeout several times
    // per tick.
    if (!swingTimer) {
        swingTimer = new QTimer(this);
        swingTimer->setInterval(1000);
        connect(swingTimer, &QTimer::timeout, this, &WorkerThread_turn_table::_ackTimeout);
    }
    // Cleared before the start, or a leftover stop request would end the new swing on its first
    // tick.
    swingStopFlag.store(false);
    // A swing on an open port ends when the port closes.
    swingNeedsPort = serialPort && serialPort->isOpen();
    swingTimer->start();
}

// Runs once a second. The exchange reads and clears the stop request in one step, so a request
// ends one swing and does not linger for the next.
void WorkerThread_turn_table::_ackTimeout()
{
    if (swingStopFlag.exchange(false) || (swingNeedsPort && !(serialPort && serialPort->isOpen()))) {
        stopSwing();
        return;
    }
    ++swingTick;
    // Even counts go to 180° and odd ones to swingAngle + 180°, so an angle of 90 alternates
    // between 180° and 270°.
    const float target = (swingCount % 2 == 0) ? 180.0f : swingAngle + 180.0f;
    if (float(swingTick) == swingStaticTime)
        on_send_turn_table_cmd_general(InnerSwingMove, target, 0, 30);
    // With a static time of 10 the move goes out at tick 10 and the count restarts at tick 26, so
    // moves are 26 s apart.
    if (float(swingTick) > swingStaticTime + 15) {
        ++swingCount;
        swingTick = 0;
    }
}

void WorkerThread_turn_table::turn_table_constant_heat_rotate()
{
    if (stopPending()) {
        qDebug() << "constant-heat rotation dropped by a stop";
        return;
    }
    bool finished = false;
    {
        TurnTableScriptScope scope(this);
        // Loaded once so that a change during the run cannot mix two kinds. Kinds 1 and 3 run the
        // gyro and accelerometer scripts, and kind 2 adds both nonlinearity runs.
        const uint8_t kind = advancedCalibType.load();
        // Watched as a code is: a silent or lost turntable fails the rotation.
        rotationRun = true;
        watchTurntable = kind == 1 || kind == 2 || kind == 3;
        // Seeded from portLost instead of being cleared, so a port lost earlier counts from the
        // start.
        trackingError = portLost;
        checkTracking();
        if (kind == 1 || kind == 2 || kind == 3) {
            on_clicked_pushButton_turn_table_gyro_auto_calib_retest(60, 3);
            on_clicked_pushButton_turn_table_accel_auto_calib_retest(0, 3);
        }
        if (kind == 2) {
            on_clicked_pushButton_turn_table_gyro_nolinear_advanced(3);
            on_clicked_pushButton_turn_table_accel_nolinear_advanced(3);
        }
        // Read while the scope is still open; the signal is emitted after it has closed, so
        // directly connected slots run outside the script.
        finished = runGoesOn();
    }
    // A stopped or failed rotation reports no end (a failed one says why).
    if (finished)
        emit signal_rotated_times();
}

void WorkerThread_turn_table::turn_table_reset_rotated_times() { log(74, "复位计数值"); }

// The argument is ignored and the levels are fixed. The four entries match the four levels
// gyroNonlinearPhase steps through, where the extra waits go by index, here 180 and 240.
void WorkerThread_turn_table::set_advanced_gyro_nonlinear_vel(uint8_t)
{
    gyroNonlinearRates[0] = 60;
    gyroNonlinearRates[1] = 120;
    gyroNonlinearRates[2] = 180;
    gyroNonlinearRates[3] = 240;
}
