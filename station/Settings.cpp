/*
 * Moves values between the persistent store behind appSettings(), the shared station variables and
 * the dialog's fields. The constructor fills the fields from the store and the variables, and
 * updates some variables on the way. On OK the fields are first checked as a whole by
 * invalidFields, then parsed again into the variables. Just the supply model, the cooling rate and
 * the dual-computer mode also go back to the store.
 */
#include "Settings.h"
#include "ui_Settings.h"

#include "AppSettings.h"
#include "StationSettings.h"

#include <QDebug>
#include <QMessageBox>
#include <QSettings>

Settings::Settings(QWidget *parent) : QDialog(parent), ui(new Ui::Settings)
{
    ui->setupUi(this);
    ui->comboBox_DC_type->setCurrentIndex(0);
    QSettings *s = appSettings();

    const int type = s->value(QLatin1String(StationSettingsKeys::TurnTableType), "0").toInt();
    qDebug() << "type:" << type;
    // For these two types, constructing the dialog puts the type's defaults over the current dwell
    // times and target rate, including values applied by an earlier OK. Other types keep what the
    // variables hold. This has to come before the fields below are filled, or they would show the
    // old values.
    if (type == 3 || type == 4) {
        const DwellDefaults d = dwellDefaults(type);
        accelDwellTime = d.accel;
        gyroDwellTime = d.gyro;
        gyroNonlinearDwellTime = d.gyroNonlinear;
        accelNonlinearDwellTime = d.accelNonlinear;
        calibTargetRate = d.targetRate;
    }
    ui->textEdit_static_test_countdown->setPlainText(QStringLiteral("10"));
    ui->textEdit_calib_multi_turn_table_move_time->setPlainText(QString::number(turnTableMoveTime.load()));
    ui->textEdit_calib_multi_turn_table_acc_time->setPlainText(QString::number(accelDwellTime.load()));
    ui->textEdit_calib_multi_turn_table_gyro_time->setPlainText(QString::number(gyroDwellTime.load()));
    ui->textEdit_calib_multi_turn_table_gyro_nonlinearity->setPlainText(
        QString::number(gyroNonlinearDwellTime.load()));
    ui->textEdit_calib_multi_turn_table_acc_nonlinearity->setPlainText(
        QString::number(accelNonlinearDwellTime.load()));

    // A missing key reads as model 0. A stored index outside the known models leaves the combo box
    // without a selection instead of showing a wrong model.
    const int model = s->value(QLatin1String(StationSettingsKeys::DcType), 0).toInt();
    dcSupplyType = uint8_t(model);
    ui->comboBox_DC_type->setCurrentIndex(model >= 0 && model < kDcSupplyModels ? model : -1);
    // The supply in use is the stored one: its full scales apply from the start.
    if (dcSupplyModelHasScale(model))
        setDcSupplyFullScale(dcSupplyModel(model).scale);

    ui->calib_vel_target_speed->setPlainText(settingNumberText(calibTargetRate.load()));

    // Zero stands for "not set": a missing key and text that is not a number both read as 0. The
    // default of 2.0 is then written back, so that the store, the variable and the field agree
    // from the first start.
    float cooling = s->value(QLatin1String(StationSettingsKeys::CoolingRate), 0).toFloat();
    if (cooling == 0.0f) {
        cooling = 2.0f;
        s->setValue(QLatin1String(StationSettingsKeys::CoolingRate), QVariant::fromValue(cooling));
        s->sync();
    }
    chamberCoolingRate = cooling;
    ui->textEdit_hot_house_temperature_down_speed->setPlainText(settingNumberText(cooling));

    dualComputerMode = uint8_t(s->value(QLatin1String(StationSettingsKeys::DualComputer), 0).toInt());
    ui->checkBox_dual_computer_temp_calib_flag->setChecked(dualComputerMode.load() == 1);
}

Settings::~Settings()
{
    delete ui;
}

// Parses into scratch variables, so checking changes no setting. The lines come back in the order
// of the checks, and the caller joins them into one message that names every bad field at once.
QStringList Settings::invalidFields() const
{
    QStringList bad;
    uint8_t byte = 0;
    float value = 0;
    const struct {
        const char *caption;
        QString text;
    } bytes[] = {
        {"自动标定转台运动时间(s)", ui->textEdit_calib_multi_turn_table_move_time->toPlainText()},
        {"标定加表时间(s)", ui->textEdit_calib_multi_turn_table_acc_time->toPlainText()},
        {"标定陀螺时间(s)", ui->textEdit_calib_multi_turn_table_gyro_time->toPlainText()},
        {"标定陀螺非线性时间(s)", ui->textEdit_calib_multi_turn_table_gyro_nonlinearity->toPlainText()},
        {"标定加表非线性时间(s)", ui->textEdit_calib_multi_turn_table_acc_nonlinearity->toPlainText()},
        {"静止复测倒计时（min）", ui->textEdit_static_test_countdown->toPlainText()},
    };
    for (const auto &f : bytes)
        if (!parseByteSetting(f.text, byte))
            bad << QString::fromUtf8(f.caption) + QStringLiteral("：0 到 255 的整数");
    if (!parseTargetRate(ui->calib_vel_target_speed->toPlainText(), value))
        bad << QStringLiteral("标定目标速率模值：数值");
    if (!parseCoolingRate(ui->textEdit_hot_house_temperature_down_speed->toPlainText(), value))
        bad << QStringLiteral("实际降温速率：大于 0 的数值");
    return bad;
}

// All fields are checked before the first assignment, so one bad field cannot leave the settings
// half applied. The early return skips accept(), which is what keeps the dialog open for
// correction.
void Settings::on_buttonBox_accepted()
{
    const QStringList bad = invalidFields();
    if (!bad.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("warning"),
                             QStringLiteral("以下参数无效，未保存：\n") + bad.join(QLatin1Char('\n')), QMessageBox::Ok);
        return;
    }
    // The parse results are ignored from here on because invalidFields has just parsed the same
    // texts successfully. A field added here needs its check there too, or its value would be
    // applied untested.
    uint8_t byte = 0;
    parseByteSetting(ui->textEdit_calib_multi_turn_table_move_time->toPlainText(), byte);
    turnTableMoveTime = byte;
    parseByteSetting(ui->textEdit_calib_multi_turn_table_acc_time->toPlainText(), byte);
    accelDwellTime = byte;
    parseByteSetting(ui->textEdit_calib_multi_turn_table_gyro_time->toPlainText(), byte);
    gyroDwellTime = byte;
    parseByteSetting(ui->textEdit_calib_multi_turn_table_gyro_nonlinearity->toPlainText(), byte);
    gyroNonlinearDwellTime = byte;
    parseByteSetting(ui->textEdit_calib_multi_turn_table_acc_nonlinearity->toPlainText(), byte);
    accelNonlinearDwellTime = byte;
    float value = 0;
    parseCoolingRate(ui->textEdit_hot_house_temperature_down_speed->toPlainText(), value);
    chamberCoolingRate = value;
    imuPlotEnabled = ui->checkBox_open_imu_plot->isChecked() ? 1 : 0;
    parseTargetRate(ui->calib_vel_target_speed->toPlainText(), value);
    calibTargetRate = value;
    parseByteSetting(ui->textEdit_static_test_countdown->toPlainText(), byte);
    staticRetestCountdown = byte;
    dualComputerMode = ui->checkBox_dual_computer_temp_calib_flag->isChecked() ? 1 : 0;

    // The dwell times, target rate, countdown, plot and cycling choices are not written here; they
    // change the running program only.
    QSettings *s = appSettings();
    const int model = ui->comboBox_DC_type->currentIndex();
    dcSupplyType = uint8_t(model);
    s->setValue(QLatin1String(StationSettingsKeys::DcType), model);
    // A model without a scale of its own leaves the full scale set earlier in force.
    if (dcSupplyModelHasScale(model)) {
        setDcSupplyFullScale(dcSupplyModel(model).scale);
        qDebug() << dcSupplyModel(model).debugLine;
    }
    s->setValue(QLatin1String(StationSettingsKeys::CoolingRate), QVariant::fromValue(chamberCoolingRate.load()));
    s->setValue(QLatin1String(StationSettingsKeys::DualComputer), int(dualComputerMode.load()));
    tempCyclingMode = ui->checkBox_change_temp_calib_to_temp_cycling->isChecked() ? 1 : 0;
    // Writes the changed keys out before the dialog closes, instead of waiting for the delayed
    // write of QSettings.
    s->sync();
    accept();
}
