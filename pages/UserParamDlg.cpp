/*
 * Reads the module's parameters into a form and writes the edited form back. A read blanks the
 * fields, sets paramReadRequested and emits command 2; log_params_user() then puts each value it
 * is handed into the widget for its label. A write is refused until a read has been asked for. It
 * checks the widgets in turn, stores their values with setDeviceParam() and emits command 1 at the
 * end, so the parameter table carries the values and the signal carries just the command number.
 */
#include "UserParamDlg.h"
#include "ui_UserParamDlg.h"

#include "DeviceParamTable.h"
#include "LayoutScaler.h"
#include "LinkState.h"
#include "ParamExchange.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

namespace {

// The order is part of the data: filterByte() takes index minus 1 as the code, and
// log_params_user() selects by index. LPF_IIR_0.2Hz at index 1 is code 0, "no filter" at index 12
// is code 11. Inserting or moving an entry changes what is written.
const char *const kFilterItems[] = {"N/A",          "LPF_IIR_0.2Hz", "LPF_IIR_1Hz",  "LPF_IIR_2Hz", "LPF_IIR_5Hz",
                                    "LPF_IIR_10Hz", "LPF_IIR_15Hz",  "LPF_IIR_20Hz", "LPF_IIR_25Hz", "LPF_IIR_30Hz",
                                    "LPF_IIR_35Hz", "LPF_IIR_40Hz",  "no filter"};

// Both buttons ask this before touching anything, so a click without a link leaves form and table
// as they were.
bool linkUp()
{
    return portConnectedFlag[0].load() != 0;
}

} // namespace

UserParamDlg::UserParamDlg(QWidget *parent) : QWidget(parent), ui(new Ui::UserParamDlg)
{
    ui->setupUi(this);
    paramReadRequested = false;

    const QString lineStyle = QStringLiteral("background:transparent;border-width:0.5;border-style:outset");
    for (QLineEdit *e : {ui->lineEdit_gyro_bias_x, ui->lineEdit_gyro_bias_y, ui->lineEdit_gyro_bias_z,
                         ui->lineEdit_install_angle_x, ui->lineEdit_install_angle_y, ui->lineEdit_install_angle_z,
                         ui->lineEdit_coordinate, ui->lineEdit_can_id})
        e->setStyleSheet(lineStyle);
    ui->label_86_user_param_status->setAlignment(Qt::AlignCenter);

    // Filling the combos runs their index slots; they only toggle editability.
    ui->comboBox_stream_mode->addItems({QStringLiteral("N/A"), QStringLiteral("命令模式"),
                                        QStringLiteral("AHRS数据流"), QStringLiteral("Custom")});
    ui->comboBox_baud_imu->addItems({QStringLiteral("N/A"), QStringLiteral("1500000"), QStringLiteral("921600"),
                                     QStringLiteral("460800"), QStringLiteral("230400"), QStringLiteral("115200"),
                                     QStringLiteral("Custom")});
    ui->comboBox_odr->addItems({QStringLiteral("N/A"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("50"),
                                QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("Custom")});
    // Both combos get the same list, so an index means the same filter in either.
    for (const char *item : kFilterItems) {
        ui->comboBox_gyro_lpf->addItem(QString::fromLatin1(item));
        ui->comboBox_accel_lpf->addItem(QString::fromLatin1(item));
    }
    ui->comboBox_gyro_bias_auto_del->addItems(
        {QStringLiteral("N/A"), QStringLiteral("关闭"), QStringLiteral("开启")});
    // The delegate lets style sheet rules for popup items take effect. Each combo gets its own, as
    // Qt advises against sharing one between views, and owns it as its parent.
    for (QComboBox *c : {ui->comboBox_baud_imu, ui->comboBox_odr, ui->comboBox_gyro_lpf, ui->comboBox_accel_lpf,
                         ui->comboBox_gyro_bias_auto_del})
        c->setItemDelegate(new QStyledItemDelegate(c));
    // removeTab() takes the page out of the tab widget without deleting it, so ui pointers to
    // widgets on it stay valid.
    ui->tabWidget_5->removeTab(1);

    init_auto_resize();

    // setupUi() already connects slots named on_<object>_<signal>. UniqueConnection keeps this
    // from adding a second connection, which would run the slot twice per click.
    connect(ui->pushButton_user_param_read, SIGNAL(clicked()), this, SLOT(on_pushButton_user_param_read_clicked()),
            Qt::UniqueConnection);
    connect(ui->pushButton_user_param_write, SIGNAL(clicked()), this, SLOT(on_pushButton_user_param_write_clicked()),
            Qt::UniqueConnection);
    // Needed in its own right: the slot spells ODR in capitals, the object is comboBox_odr, and
    // matching by name is case-sensitive.
    connect(ui->comboBox_odr, SIGNAL(currentIndexChanged(int)), this, SLOT(on_comboBox_ODR_currentIndexChanged(int)),
            Qt::UniqueConnection);
}

// Deleting ui frees just the struct of pointers; the widgets are children of the page and go with
// the QWidget base.
UserParamDlg::~UserParamDlg()
{
    delete scaler;
    delete ui;
}

// Can be called again: the old scaler is dropped and the page's size at that moment becomes the
// new one's starting size. On the first call the pointer is null and the delete does nothing.
void UserParamDlg::init_auto_resize()
{
    delete scaler;
    scaler = new LayoutScaler(this, float(width()), float(height()));
    scaler->setMode(7);
    scaler->addContainer(ui->tabWidget_5);
    scaler->record();
    scaler->rescale();
}

void UserParamDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize may arrive before init_auto_resize() has made the scaler.
    if (scaler)
        scaler->rescale();
}

// Both indexes must be at least 1; an index of 0 would become -1 and set every bit it reaches.
// Gyro index 3 and accelerometer index 12 give (11 << 4) | 2 = 0xB2.
uint8_t UserParamDlg::filterByte(int gyroIndex, int accelIndex)
{
    return uint8_t((((accelIndex - 1) << 4) | (gyroIndex - 1)) & 0xFF);
}

void UserParamDlg::status(const QString &text)
{
    ui->label_86_user_param_status->setText(text);
}

// Makes the combo editable while its last item, "Custom", is selected. This relies on "Custom"
// staying last, which is why findItemContentFromComboBox() inserts in front of it. The test for
// index >= 0 matters for an empty combo, where count() - 1 is -1 as well.
void UserParamDlg::setCustomEditable(QComboBox *combo, int index)
{
    if (index >= 0 && index == combo->count() - 1) {
        combo->setEditable(true);
        // One validator per combo, reused by every line edit the combo makes.
        auto *digits = combo->findChild<QRegularExpressionValidator *>(QString(), Qt::FindDirectChildrenOnly);
        if (!digits)
            digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[1-9][0-9]*$")), combo);
        // Must follow setEditable(true), because the validator goes to the line edit, which exists
        // only while the combo is editable. It admits 115200 but neither 0 nor a leading zero.
        combo->setValidator(digits);
    } else {
        combo->setEditable(false);
    }
}

void UserParamDlg::on_comboBox_stream_mode_currentIndexChanged(int index)
{
    setCustomEditable(ui->comboBox_stream_mode, index);
}

void UserParamDlg::on_comboBox_baud_imu_currentIndexChanged(int index)
{
    setCustomEditable(ui->comboBox_baud_imu, index);
}

void UserParamDlg::on_comboBox_ODR_currentIndexChanged(int index)
{
    setCustomEditable(ui->comboBox_odr, index);
}

void UserParamDlg::on_pushButton_user_param_read_clicked()
{
    if (!linkUp()) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("请先打开串口!"), QMessageBox::Ok);
        return;
    }
    for (QLineEdit *e : {ui->lineEdit_gyro_bias_x, ui->lineEdit_gyro_bias_y, ui->lineEdit_gyro_bias_z,
                         ui->lineEdit_install_angle_x, ui->lineEdit_install_angle_y, ui->lineEdit_install_angle_z})
        e->clear();
    ui->label_86_user_param_status->clear();
    // Back to "N/A", which the write refuses for baud rate, filters and bias switch, so a value
    // that was not filled in again is not sent by oversight. Leaving "Custom" also ends the
    // editing of the baud rate and ODR combos.
    for (QComboBox *c : {ui->comboBox_baud_imu, ui->comboBox_odr, ui->comboBox_gyro_lpf, ui->comboBox_accel_lpf,
                         ui->comboBox_gyro_bias_auto_del})
        c->setCurrentIndex(0);
    // Records that a read was asked for, not that answers came.
    paramReadRequested = true;
    emit signal_set_command(2, QString());
}

// Stops at the first widget it can't accept, with the reason in the status label and no command
// emitted. Values stored up to that point stay in the table.
void UserParamDlg::on_pushButton_user_param_write_clicked()
{
    if (!linkUp()) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("请先打开串口!"), QMessageBox::Ok);
        return;
    }
    if (!paramReadRequested) {
        QMessageBox::warning(this, QStringLiteral("warning"), QStringLiteral("请读取参数"), QMessageBox::Ok);
        return;
    }

    QComboBox *stream = ui->comboBox_stream_mode;
    // Comes before the switch because the untouched text "Custom" also sits at index 3, where
    // toUInt() would turn it into 0.
    if (stream->currentText() == QLatin1String("Custom")) {
        status(QStringLiteral("请保证输入自定义数据流模式为纯数字"));
        return;
    }
    // The inverse of the stream mode branch in findItemContentFromComboBox(): index 1 stands for
    // 100, index 2 for 1.
    switch (stream->currentIndex()) {
    case 0: status(QStringLiteral("请选择初始数据流模式")); return;
    case 1: setDeviceParam(25, 100.0f); break;
    case 2: setDeviceParam(25, 1.0f); break;
    case 3: setDeviceParam(25, float(stream->currentText().toUInt())); break;
    default: break; // an item the operator's typing added after "Custom"
    }

    QComboBox *baud = ui->comboBox_baud_imu;
    if (baud->currentText() == QLatin1String("Custom")) {
        status(QStringLiteral("请保证输入自定义波特率为纯数字"));
        return;
    }
    if (baud->currentIndex() == 0) {
        status(QStringLiteral("请选择波特率"));
        return;
    }
    // Taken from the text, not the index, since a read may have inserted a rate that is not in the
    // initial list.
    setDeviceParam(3, float(baud->currentText().toUInt()));

    switch (ui->comboBox_gyro_bias_auto_del->currentIndex()) {
    case 1: setDeviceParam(5, 0.0f); break;
    case 2: setDeviceParam(5, 10.0f); break;
    default: status(QStringLiteral("请选自动扣陀螺零偏开关值")); return;
    }

    if (ui->comboBox_odr->currentText() == QLatin1String("Custom")) {
        status(QStringLiteral("请保证输入自定义更新率为纯数字"));
        return;
    }
    setDeviceParam(21, ui->comboBox_odr->currentText().toFloat());

    // Compares the two entries stored just above. At 115200 an ODR of 100 passes and 200 is
    // refused; at 230400 both pass. A float holds 115200 exactly, so the equality test is sound.
    if (deviceParam(3) == 115200.0f && deviceParam(21) > 100.0f) {
        status(QStringLiteral("115200最大ODR只支持100Hz"));
        return;
    }
    const int gyro = ui->comboBox_gyro_lpf->currentIndex();
    const int accel = ui->comboBox_accel_lpf->currentIndex();
    // Covers "N/A" at 0 and also -1, which a combo reports when nothing is selected. filterByte()
    // depends on this check.
    if (gyro <= 0 || accel <= 0) {
        status(QStringLiteral("请选择滤波器"));
        return;
    }
    setDeviceParam(31, float(filterByte(gyro, accel)));

    // toFloat() gives 0 for text that is no number, so an empty field is stored as 0.
    setDeviceParam(8, ui->lineEdit_gyro_bias_x->text().toFloat());
    setDeviceParam(9, ui->lineEdit_gyro_bias_y->text().toFloat());
    setDeviceParam(10, ui->lineEdit_gyro_bias_z->text().toFloat());
    setDeviceParam(16, ui->lineEdit_install_angle_x->text().toFloat());
    setDeviceParam(17, ui->lineEdit_install_angle_y->text().toFloat());
    setDeviceParam(18, ui->lineEdit_install_angle_z->text().toFloat());
    setDeviceParam(34, ui->lineEdit_can_id->text().toFloat());

    emit signal_set_command(1, QString());
    // Each write uses up the read; the next one needs a new read first.
    paramReadRequested = false;
}

// Shows one value in the widget its label selects; other labels are ignored. For the filters and
// the bias switch the text is the combo index itself, "N/A" counted: "3" selects LPF_IIR_2Hz. Text
// that is no number becomes 0, which is "N/A".
void UserParamDlg::log_params_user(uint8_t label, QString str)
{
    switch (label) {
    case 5: status(str); break;
    case ParamLabel::Baud: findItemContentFromComboBox(ui->comboBox_baud_imu, str); break;
    case ParamLabel::Odr: findItemContentFromComboBox(ui->comboBox_odr, str); break;
    case ParamLabel::GyroFilter: ui->comboBox_gyro_lpf->setCurrentIndex(str.toInt()); break;
    case ParamLabel::AccelFilter: ui->comboBox_accel_lpf->setCurrentIndex(str.toInt()); break;
    case ParamLabel::GyroBiasX: ui->lineEdit_gyro_bias_x->setText(str); break;
    case ParamLabel::GyroBiasY: ui->lineEdit_gyro_bias_y->setText(str); break;
    case ParamLabel::GyroBiasZ: ui->lineEdit_gyro_bias_z->setText(str); break;
    case ParamLabel::InstallX: ui->lineEdit_install_angle_x->setText(str); break;
    case ParamLabel::InstallY: ui->lineEdit_install_angle_y->setText(str); break;
    case ParamLabel::InstallZ: ui->lineEdit_install_angle_z->setText(str); break;
    case ParamLabel::StreamMode: findItemContentFromComboBox(ui->comboBox_stream_mode, str, true); break;
    case ParamLabel::GyroBiasAutoDel: ui->comboBox_gyro_bias_auto_del->setCurrentIndex(str.toInt()); break;
    default: break;
    }
}

// Selects the item whose text equals str, or adds one. In stream mode str is a parameter value
// instead, translated to a fixed index, with anything but 1 and 100 selecting "Custom".
void UserParamDlg::findItemContentFromComboBox(QComboBox *comboBox, QString str, bool isStreamMode)
{
    if (!comboBox || comboBox->count() == 0)
        return;
    if (isStreamMode) {
        if (str == QLatin1String("1"))
            comboBox->setCurrentIndex(2);
        else if (str == QLatin1String("100"))
            comboBox->setCurrentIndex(1);
        else
            comboBox->setCurrentIndex(3);
        return;
    }
    bool found = false;
    for (int i = 0; i < comboBox->count(); ++i) {
        if (comboBox->itemText(i) == str) {
            comboBox->setCurrentIndex(i);
            found = true;
        }
    }
    if (!found) {
        // Goes in just before "Custom", which must stay last. With seven baud items, "57600" lands
        // at index 6 and "Custom" moves to 7; reading 57600 again finds that item and adds
        // nothing.
        const int at = comboBox->count() - 1;
        comboBox->insertItem(at, str);
        comboBox->setCurrentIndex(at);
    }
}
