// Nonlinearity runs (accelerometer: 26 static positions; gyro: four rate
// levels each way on three axes) in their advanced and auto forms (alike for
// the accelerometer), and the scale-factor test (nine rates each way on three
// axes).
#include "TurnTableScriptScope.h"

using namespace turnTableScripts;

namespace {
using namespace turnTableCmdIds;

// Each rate is run both ways, which makes 18 runs per phase and 54 over the three phases of the
// test.
const uint16_t scaleFactorRates[9] = {1, 2, 5, 10, 20, 50, 100, 150, 200};
} // namespace

void WorkerThread_turn_table::on_clicked_pushButton_turn_table_accel_nolinear_advanced(uint8_t mode)
{
    accelNonlinear(mode);
}

void WorkerThread_turn_table::on_clicked_pushButton_turn_table_accel_nolinear_auto(uint8_t mode)
{
    accelNonlinear(mode);
}

void WorkerThread_turn_table::on_clicked_pushButton_turn_table_gyro_nolinear_advanced(uint8_t mode)
{
    gyroNonlinear(mode, true);
}

void WorkerThread_turn_table::on_clicked_pushButton_turn_table_gyro_nolinear_auto(uint8_t mode)
{
    gyroNonlinear(mode, false);
}

// Position 1 follows the centring, and later positions build on where the previous one left the
// rings, so the order of the loop matters.
void WorkerThread_turn_table::accelNonlinear(uint8_t mode)
{
    TurnTableScriptScope scope(this);
    openingLine();
    step(byMode(mode, "开始加表非线性标定", "开始加表非线性复测", "开始加表非线性转动"));
    centreAndWait();
    startMeasurement(mode, "发送加表非线性命令，等待10s", "发送加表非线性命令，等待10s", 51, 68);

    for (int k = 1; k <= 26; ++k) {
        // Positions 1 to 13 hold the inner ring at 0° while the outer goes 0°, 30°, up to 360°;
        // positions 14 to 26 repeat that with the inner ring at 90°. For example k = 16 gives 30 *
        // (15 % 13) = 60°.
        const int inner = k <= 13 ? 0 : 90;
        const int outer = 30 * ((k - 1) % 13);
        if (k != 14) {
            moveAndWait(OuterToAngle, float(outer),
                        QString("第%1个位置，内框%2度，外框%3度，等待").arg(k).arg(inner).arg(outer));
        } else {
            // The inner ring turns to 90° first, then the outer ring comes back from 360° to 0°.
            cmd(InnerToAngle, 90, 40);
            delay(1);
            cmd(OuterToAngle, 0, 40);
            // The move time is waited twice here, once before the line and once after it, so this
            // position takes 1 s plus two move times before its rest starts.
            delay(moveSecs());
            stepSecs("第14个位置，内框90度，外框0度，等待", moveSecs());
            delay(moveSecs());
        }
        stepSecs(QString("第%1个位置，静止").arg(k), accelNonlinearSecs());
        delay(accelNonlinearSecs());
    }

    centreAndWait();
    step("加表非线性完毕");
}

// Runs each level forward and then in reverse, eight runs in total: with levels 60 and 120 first,
// the ring gets +60, -60, +120, -120. lineFirst just decides whether the line is written before or
// after the command. The levels come from gyroNonlinearRates, so that array has to be filled
// before a run.
void WorkerThread_turn_table::gyroNonlinearPhase(uint8_t cmdId, const char *plusText, const char *minusText,
                                                 bool lineFirst, bool advanced)
{
    for (int level = 0; level < 4; ++level) {
        for (int sign : {1, -1}) {
            const uint16_t rate = gyroNonlinearRates[level];
            const QString line = QString::fromUtf8(sign > 0 ? plusText : minusText) + QString::number(rate)
                                 + "deg/s，转动" + QString::number(gyroNonlinearSecs()) + "s";
            if (lineFirst)
                step(line);
            cmd(cmdId, float(sign * int(rate)), 40);
            if (!lineFirst)
                step(line);
            delay(gyroNonlinearSecs());
            // The advanced form lets the two fastest levels settle before reversing.
            if (advanced && sign > 0 && level == 2)
                delay(2);
            // No command is sent during the extra wait, so the ring is still under the forward
            // rate, and the duration in the line does not include these seconds.
            if (advanced && sign > 0 && level == 3)
                delay(5);
        }
    }
}

// Three phases: the inner ring, the outer ring with the inner at 0°, then the outer ring with the
// inner at 90°. The flag given to stopRing must match the ring just driven, true for inner and
// false for outer, and the stop comes before centring.
void WorkerThread_turn_table::gyroNonlinear(uint8_t mode, bool advanced)
{
    TurnTableScriptScope scope(this);
    openingLine();
    step(byMode(mode, "开始陀螺非线性标定", "开始陀螺非线性复测", "开始陀螺非线性转动"));
    centreAndWait();
    startMeasurement(mode, "发送陀螺非线性标定命令，等待10s", "发送陀螺非线性标定命令，等待10s", 50, 67);

    gyroNonlinearPhase(InnerAtRate, "内框转动+x轴：", "内框转动-x轴：", true, advanced);
    stopRing(true);
    centreAndWait();

    gyroNonlinearPhase(OuterAtRate, "外框转动+y轴：", "外框转动-y轴：", false, advanced);
    stopRing(false);
    centreAndWait();
    // Has to follow the centring, which would otherwise undo the 90° that sets this phase apart
    // from the previous one.
    moveAndWait(InnerToAngle, 90, "内框90度，等待");

    gyroNonlinearPhase(OuterAtRate, "外框转动+y轴：", "外框转动-y轴：", false, advanced);
    stopRing(false);
    centreAndWait();
    step("陀螺非线性完毕");
}

// cmdId selects the ring while inner selects the text and the order of line and command, so the
// two must be passed as a matching pair.
void WorkerThread_turn_table::scaleFactorPhase(uint8_t cmdId, bool inner)
{
    for (const uint16_t rate : scaleFactorRates) {
        for (int sign : {1, -1}) {
            const QString text = inner ? (sign > 0 ? "内框转动+x轴：" : "内框转动-x轴：-")
                                       : (sign > 0 ? "外框转动+y轴：" : "外框转动-y轴：-");
            // The rate is unsigned, so the minus texts end in their own "-": rate 5 in reverse is
            // logged as -5deg/s and sent as -5.
            const QString line = text + QString::number(rate) + "deg/s，转动" + QString::number(gyroNonlinearSecs()) + "s";
            if (inner)
                step(line);
            cmd(cmdId, float(sign * int(rate)), 180);
            if (!inner)
                step(line);
            delay(gyroNonlinearSecs());
        }
    }
}

// Unlike the nonlinearity runs it takes no mode and calls no startMeasurement; it just moves the
// table. Between phases innerTo commands the inner ring alone, and both rings are centred together
// at the start and the end.
void WorkerThread_turn_table::on_clicked_scale_factor_test()
{
    TurnTableScriptScope scope(this);
    step("标度因子非线性测试");
    centreAndWait();

    // The inner ring to angle at 180, a second, then the move time.
    const auto innerTo = [this](float angle, const char *text) {
        cmd(InnerToAngle, angle, 180);
        delay(1);
        stepSecs(text, moveSecs());
        delay(moveSecs());
    };

    scaleFactorPhase(InnerAtRate, true);
    stopRing(true);
    innerTo(0, "内框回中，等待");

    scaleFactorPhase(OuterAtRate, false);
    stopRing(false);
    innerTo(0, "内框回中，等待");
    innerTo(90, "内框90度，等待");

    scaleFactorPhase(OuterAtRate, false);
    stopRing(false);
    centreAndWait();
    step("标度因子测试结束");
}
