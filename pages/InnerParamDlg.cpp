/*
 * Shows and edits the module's parameter table, and displays, judges and saves the retest and
 * calibration blocks. A read fills the table with N/A and asks the module; the answer arrives in
 * rev_signalnormal_param(), and a write sends the whole table back only when each cell but the CRC
 * holds a number. Block requests go out through requestBlock(), and rev_log_from_worker() maps the
 * numbered replies to the report methods. Those take their data from shared exports and blocks,
 * which must be filled before the reply comes in.
 */
#include "InnerParamDlg.h"
#include "ui_InnerParamDlg.h"

#include "DeviceParamTable.h"
#include "LayoutScaler.h"
#include "LinkState.h"
#include "RetestReport.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QHeaderView>
#include <QMessageBox>
#include <QTableWidgetItem>

#include <cmath>
#include <cstring>

namespace {

// Row i stands for parameter i. Only the first kEntries rows are filled and read; later ones stay
// blank.
constexpr int kRows = 200;
constexpr int kEntries = DeviceParamTable::kEntries;
// The exact value a cell was filled with; the cell's text is only its display.
constexpr int kValueRole = Qt::UserRole + 1;

struct Entry {
    const char *name;
    const char *comment;
};
// The position is the parameter number, so entries must not be reordered. The size 36 is repeated
// in entryName() and entryComment(); a shorter list would still compile and leave null names at
// its end.
const Entry kEntryTable[36] = {
    {"SoftwareVersion", "软件版本号"},   {"HardwareVersion", "硬件版本号"},
    {"Param_Version", "参数版本号"},     {"Serial_Baud", "串口波特率"},
    {"Imu_Orientation", "设置IMU方向"},  {"Gyro_Bias_Del", "设置静态校准时长阈值"},
    {"Over_Range_Reset", "设置角速率量程限制值"}, {"Static_Check", "静止检测开关"},
    {"GYRO_BIAS_X", "陀螺零偏X轴"},      {"GYRO_BIAS_Y", "陀螺零偏Y轴"},
    {"GYRO_BIAS_Z", "陀螺零偏Z轴"},      {"Gyro_Calib_Vel", "陀螺标定速率"},
    {"Min_Calib_Temp", "温度标定最小温度"}, {"Max_Calib_Temp", "温度标定最大温度"},
    {"Calib_End_Temp", "温度标定预设结束温度"}, {"Flash_WR_Test", "Flash读写测试位"},
    {"INSTALL_ERR_ALPHA", "安装误差X轴"}, {"INSTALL_ERR_BEAT", "安装误差Y轴"},
    {"INSTALL_ERR_GAMA", "安装误差Z轴"}, {"Acc_Range", "加速度计量程：0~3"},
    {"Gyro_Range", "陀螺仪量程：0~4"},   {"IMU_ODR", "数据输出频率"},
    {"LOW_POWER_MODE", "低功耗模式"},    {"ACC_MASK1", "ACC屏蔽位1"},
    {"GYRO_MASK1", "GYRO屏蔽位1"},       {"STREAM_MODE", "数据流模式"},
    {"POINTS_EVERY_SCALE", "标度因子计数值"}, {"SPI_I2C", "SPI或I2C使能"},
    {"ATT_MODE", "动态/静态倾角"},       {"CAN_ENABLE", "CAN使能"},
    {"I2C_ADDR", "I2C从机地址"},         {"FLTER_CTRL", "滤波器设置值"},
    {"ACC_MASK2", "ACC屏蔽位2"},         {"GYRO_MASK2", "GYRO屏蔽位2"},
    {"CAN_ID", "CAN ID"},                {"AXIS_PARAM", "坐标系"},
};

// Keeps six significant digits, so it loses precision: 1234567 becomes 1.23457e+06, which would
// read back as 1234570. The exact float is therefore stored beside the text under kValueRole, and
// this same function decides later whether the text was edited.
QString g6(float v)
{
    return QString::asprintf("%g", double(v));
}

} // namespace

// Returns static text that the caller must not free: an empty string outside the table, and one
// shared placeholder name for the entries from 36 on.
const char *InnerParamDlg::entryName(int index)
{
    if (index < 0 || index >= kEntries)
        return "";
    return index < 36 ? kEntryTable[index].name : "rev_param";
}

QString InnerParamDlg::entryComment(int index)
{
    if (index < 0 || index >= kEntries)
        return QString();
    return index < 36 ? QString::fromUtf8(kEntryTable[index].comment) : QStringLiteral("保留");
}

InnerParamDlg::InnerParamDlg(QWidget *parent) : QWidget(parent), ui(new Ui::InnerParamDlg)
{
    ui->setupUi(this);

    QTableWidget *t = ui->tableWidget;
    t->setRowCount(kRows);
    t->setColumnCount(3);
    t->setWindowTitle(QStringLiteral("系统参数"));
    t->setHorizontalHeaderLabels(
        {QStringLiteral("参数名        "), QStringLiteral("参数     "), QStringLiteral("注释      ")});
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->setColumnWidth(0, 120);
    t->setColumnWidth(1, 100);
    t->setColumnWidth(2, 220);
    // Column 1 gets no items here, so item(i, 1) is null until a read is requested or answered;
    // the write path allows for that. setItem() hands the items over to the table.
    for (int i = 0; i < kEntries; ++i) {
        t->setItem(i, 0, new QTableWidgetItem(QString::fromLatin1(entryName(i))));
        t->setItem(i, 2, new QTableWidgetItem(entryComment(i)));
    }

    init_auto_resize();
    ui->tabWidget->setCurrentIndex(0);

    // These slots also match the on_<object>_<signal> pattern that setupUi() connects by itself.
    // Qt::UniqueConnection makes a second identical connection fail; without it one click would
    // run the slot twice.
    connect(ui->get_normal_param, SIGNAL(clicked()), this, SLOT(on_get_normal_param_clicked()), Qt::UniqueConnection);
    connect(ui->set_normal_param, SIGNAL(clicked()), this, SLOT(on_set_normal_param_clicked()), Qt::UniqueConnection);
    connect(ui->set_normal_param_default, SIGNAL(clicked()), this, SLOT(on_set_normal_param_default_clicked()),
            Qt::UniqueConnection);
    connect(ui->pushButton_get_retest_param, SIGNAL(clicked()), this, SLOT(on_pushButton_get_retest_param_clicked()),
            Qt::UniqueConnection);
    connect(ui->pushButton_get_retest_param_i2c, SIGNAL(clicked()), this,
            SLOT(on_pushButton_get_retest_param_i2c_clicked()), Qt::UniqueConnection);
    connect(ui->pushButton_get_calib_param_i2c, SIGNAL(clicked()), this,
            SLOT(on_pushButton_get_calib_param_i2c_clicked()), Qt::UniqueConnection);
}

InnerParamDlg::~InnerParamDlg()
{
    delete scaler;
    delete ui;
}

void InnerParamDlg::init_auto_resize()
{
    // May be called repeatedly. The pointer starts as nullptr, so the first delete does nothing.
    delete scaler;
    scaler = new LayoutScaler(this, float(width()), float(height()));
    scaler->setMode(7);
    scaler->addContainer(ui->tabWidget);
    scaler->addContainer(ui->tableWidget);
    scaler->record();
    scaler->rescale();
}

void InnerParamDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (scaler)
        scaler->rescale();
}

// --- the table ----------------------------------------------------------------

void InnerParamDlg::on_get_normal_param_clicked()
{
    ui->label_inner_param_transfer_status_2->setText(QStringLiteral("已获取用户参数：N/A"));
    // Fresh items rather than new text in the old ones: this also drops the stored exact values,
    // so a cell that gets no answer can't be written back with a value from an earlier read.
    for (int i = 0; i < kEntries; ++i)
        ui->tableWidget->setItem(i, 1, new QTableWidgetItem(QStringLiteral("N/A")));
    for (int k = 0; k < 3; ++k)
        emit Send_CMD_LONG_SIGNAL(30000, 0, 0, 0, 0, 0, 0);
    // Set when the read is requested, not when it is answered. Cells still showing N/A are caught
    // one by one in on_set_normal_param_clicked().
    paramTableRefreshed = true;
}

// Accepts lists of any length: surplus values are ignored, and with a short list the remaining
// rows keep what they show.
void InnerParamDlg::rev_signalnormal_param(QList<float> params)
{
    for (int i = 0; i < kEntries && i < params.size(); ++i) {
        auto *item = new QTableWidgetItem(g6(params.at(i)));
        item->setData(kValueRole, QVariant::fromValue(params.at(i)));
        ui->tableWidget->setItem(i, 1, item);
    }
}

// Checks the whole table before anything is sent. The signal carries one value per entry, in table
// order, or is not emitted at all.
void InnerParamDlg::on_set_normal_param_clicked()
{
    if (!paramTableRefreshed) {
        QMessageBox::about(this, QStringLiteral("提示"), QStringLiteral("没有刷新"));
        return;
    }
    // A cell goes back exactly as it was read unless the operator changed its
    // text; a cell without a read value or a number is never sent (it would
    // reach the module's flash as 0). Entry 126, the CRC, is recomputed by the
    // link from what is sent.
    QList<float> values;
    QStringList missing;
    for (int i = 0; i < kEntries; ++i) {
        const QTableWidgetItem *item = ui->tableWidget->item(i, 1);
        const QString text = item ? item->text().trimmed() : QString();
        const QVariant read = item ? item->data(kValueRole) : QVariant();
        float v = 0;
        bool ok = false;
        // Example: 0.12345678 is shown as 0.123457. If the text still matches, the stored float is
        // sent, not the rounded one. An edit changes the text but not the stored value, so typing
        // the old text again also brings the exact value back.
        if (read.isValid() && text == g6(read.value<float>())) {
            v = read.value<float>();
            ok = true;
        } else {
            v = text.toFloat(&ok);
        }
        if (!ok && i != DeviceParamTable::kCrcIndex)
            missing << QString::number(i);
        // The 0 only holds the position, so that values[i] stays parameter i. It can leave this
        // method for the CRC entry alone, because any other unreadable cell stops the write below.
        values.append(ok ? v : 0.0f);
    }
    if (!missing.isEmpty()) {
        ui->label_inner_param_transfer_status_2->setText(
            QStringLiteral("参数未写入：参数%1没有读取到的数值或不是数字，请重新刷新参数").arg(missing.join(QLatin1Char(','))));
        // Leaves paramTableRefreshed set, so the operator can correct the named cells and press
        // the button again without a new read.
        return;
    }
    ui->label_inner_param_transfer_status_2->setText(QStringLiteral("已设置用户参数：N/A"));
    // One read allows one write; the table must be read again before the next.
    paramTableRefreshed = false;
    emit signal_set_user_param(values);
}

void InnerParamDlg::on_set_normal_param_default_clicked()
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("warning"), QStringLiteral("确定恢复默认参数吗？"),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Enter confirms the reset, while Escape or closing the box counts as No.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    if (box.exec() == QMessageBox::No)
        return;
    emit signal_set_command(0, QString());
}

// Clears both report panes before the command goes out, so the lines that answer it are not mixed
// with an earlier report.
void InnerParamDlg::requestBlock(int cmd)
{
    ui->label_inner_param_transfer_status_2->setStyleSheet(QStringLiteral("background-color:") + "white");
    ui->textEdit_calib_param->clear();
    ui->textEdit_calib_param_2->clear();
    emit signal_set_command(cmd, QString());
}

void InnerParamDlg::on_pushButton_get_retest_param_clicked()
{
    requestBlock(3);
}

void InnerParamDlg::on_pushButton_get_retest_param_i2c_clicked()
{
    requestBlock(4);
}

void InnerParamDlg::on_pushButton_get_calib_param_i2c_clicked()
{
    requestBlock(6);
}

// The label selects the action. For 70 and 71 the text is not a message but the decimal number of
// the export slot to save; unlisted labels are ignored.
void InnerParamDlg::rev_log_from_worker(uint8_t label, QString text)
{
    switch (label) {
    case 0:
        ui->label_inner_param_transfer_status_2->setText(text);
        ui->label_inner_param_transfer_status->setText(text);
        break;
    case 4: ui->textEdit_calib_param->append(text); break;
    case 69: show_and_save_retest_param_new(); break;
    case 70: {
        const int index = text.toInt();
        // Checked as int before the cast: 256 would turn into slot 0 as a uint8_t.
        if (index >= 0 && index <= 15)
            show_and_save_retest_param_i2c(uint8_t(index));
        break;
    }
    case 71: {
        const int index = text.toInt();
        if (index >= 0 && index <= 15)
            show_and_save_calib_param_i2c(uint8_t(index));
        break;
    }
    default: break;
    }
}

// --- reports ------------------------------------------------------------------

void InnerParamDlg::appendSaved(QTextEdit *pane, bool calib, const QString &date, const QString &name, bool ok,
                                const QString &error)
{
    const QString path = QDir::currentPath() + (calib ? QStringLiteral("/log/Nav_CALIB/") : QStringLiteral("/log/Nav_RETEST/"))
                         + date + QLatin1Char('/') + name;
    if (ok)
        pane->append(QStringLiteral("保存参数文件:") + path);
    else
        pane->append(QStringLiteral("保存参数文件失败:") + path + QStringLiteral(" (") + error + QLatin1Char(')'));
}

// Saves one of 16 equal slots of the retest or calibration export. The first two bytes of a slot
// hold its used length, and the serial number sits 40 bytes before its end (5904 - 5864, 20184 -
// 20144).
void InnerParamDlg::saveSlot(bool calib, uint8_t index)
{
    if (index > 15)
        return;
    const int slotSize = calib ? 20184 : 5904;
    const int snAt = calib ? 20144 : 5864;
    // A private copy, so that decoding and the file write happen outside the inspect() callback.
    // Retest slot 2, for example, starts at byte 2 * 5904 = 11808. The callback's 0 is a dummy,
    // because inspect() passes a result through.
    QByteArray slot(slotSize, '\0');
    if (calib)
        calibParamExport.inspect([&](const CalibParamExport &e) {
            std::memcpy(slot.data(), e.bytes + size_t(slotSize) * index, size_t(slotSize));
            return 0;
        });
    else
        retestParamExport.inspect([&](const RetestParamExport &e) {
            std::memcpy(slot.data(), e.bytes + size_t(slotSize) * index, size_t(slotSize));
            return 0;
        });
    const auto *bytes = reinterpret_cast<const uint8_t *>(slot.constData());
    // Low byte first: 0x10, 0x17 gives 0x1710 = 5904 bytes, or 1476 words.
    const int length = bytes[0] | bytes[1] << 8;
    // The stored length comes from the module and can be as high as 65535, so it is capped at the
    // slot size to keep the copies below inside the slot. A remainder under four bytes is dropped:
    // length 10 gives 2 words.
    const int words = std::min(length / 4, slotSize / 4);
    // Both kinds of slot overwrite the shared block that judge_retest() reads.
    retestParamBlock.update([&](RetestParamBlock &b) { std::memcpy(b.word, bytes, size_t(words) * 4); });
    QVector<uint32_t> w(words);
    std::memcpy(w.data(), bytes, size_t(words) * 4);

    // Taken once, so the folder date and the time in the file name cannot fall on different days
    // around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QString date = now.toString(QStringLiteral("yyyy_MMdd"));
    const RetestReport::Kind kind = calib ? RetestReport::Calib : RetestReport::Retest;
    const QString name = RetestReport::fileName(kind, RetestReport::hexSerial(bytes + snAt),
                                                now.toString(QStringLiteral("yyyy_MMdd_HHmm_ss")));
    QString error;
    const bool ok = RetestReport::save(RetestReport::folder(kind, date), name, w.constData(), words, &error);
    appendSaved(ui->textEdit_calib_param_2, calib, date, name, ok, error);
}

void InnerParamDlg::show_and_save_calib_param_i2c(uint8_t index)
{
    saveSlot(true, index);
}

void InnerParamDlg::show_and_save_retest_param_i2c(uint8_t index)
{
    saveSlot(false, index);
}

void InnerParamDlg::show_and_save_retest_param_new()
{
    // judge_retest() adds to this count, so it has to be zeroed before each new judgement.
    retestErrors = 0;
    qDebug() << "开始解码复测参数" << 2304;
    judge_retest();

    // The displayed lines and the saved file both come from this one copy, so they agree even if
    // the shared block changes meanwhile.
    const RetestParamBlock block = retestParamBlock.read();
    const RetestFields f = RetestReport::decode(block);
    ui->textEdit_calib_param->clear();
    ui->textEdit_calib_param->setText(QStringLiteral("复测显示："));
    for (const QString &line : f.displayLines())
        ui->textEdit_calib_param->append(line);

    const QDateTime now = QDateTime::currentDateTime();
    const QString date = now.toString(QStringLiteral("yyyy_MMdd"));
    const QString name =
        RetestReport::fileName(RetestReport::Retest, f.snText(), now.toString(QStringLiteral("yyyy_MMdd_HHmm_ss")));
    // The length is read from the block itself; the cap keeps save() from reading past the end of
    // block.word.
    const int words = std::min(int(f.length / 4), int(RetestParamBlock::kWords));
    QString error;
    const bool ok = RetestReport::save(RetestReport::folder(RetestReport::Retest, date), name, block.word, words, &error);
    qDebug() << "save_param!!!!!";
    appendSaved(ui->textEdit_calib_param, false, date, name, ok, error);
}

// Judges the current shared block, replaces the second pane with the findings and colours the
// result label. The colour follows the running total in retestErrors, not just this call's errors:
// without zeroing in between, two calls that find 2 errors each leave 4.
void InnerParamDlg::judge_retest()
{
    const RetestReport::Judgement j = RetestReport::judge(RetestReport::decode(retestParamBlock.read()));
    ui->textEdit_calib_param_2->setText(j.first);
    for (const QString &line : j.appended)
        ui->textEdit_calib_param_2->append(line);
    retestErrors += j.errors;
    QLabel *result = ui->label_inner_param_transfer_status;
    if (retestErrors > 0) {
        result->setStyleSheet(QStringLiteral("background-color:") + "red");
        result->setText(QStringLiteral("复测参数异常"));
    } else {
        result->setStyleSheet(QStringLiteral("background-color:") + "green");
        result->setText(QStringLiteral("复测参数正常"));
    }
}
