/*
 * Serves a page of small independent tools, each driven by its own button slot. The mask tools
 * convert between tick boxes and a decimal number, and the command buttons emit a signal with
 * fixed parameters instead of writing to a port. The factory check buttons share one
 * FactoryRecordCheck instance: opening files loads the records, and the filter and save buttons
 * then work on what it holds, so files are opened first.
 */
#include "AdditionalDlg.h"
#include "ui_AdditionalDlg.h"

#include "FactoryRecordCheck.h"
#include "LayoutScaler.h"

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// The box is modal: exec returns only when the user closes it, so the calling slot waits here.
void notice(const QString &text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Ok);
    box.exec();
}

} // namespace

AdditionalDlg::AdditionalDlg(QWidget *parent) : QWidget(parent), ui(new Ui::AdditionalDlg)
{
    ui->setupUi(this);
    ui->comboBox_congji->setStyleSheet(QStringLiteral("font: 11pt;"));
    init_auto_resize();
    // Item texts run from 1 to 16 while their indices run from 0 to 15; the pass-through command
    // sends the index.
    for (int i = 1; i <= 16; ++i)
        ui->comboBox_congji->addItem(QString::number(i));

    const std::pair<QPushButton *, const char *> buttons[] = {
        {ui->pushButton_pingbiwei, SLOT(on_pushButton_pingbiwei_clicked())},
        {ui->pushButton_pingbiwei_rev, SLOT(on_pushButton_pingbiwei_rev_clicked())},
        {ui->pushButton_start_passthrough, SLOT(on_pushButton_start_passthrough_clicked())},
        {ui->pushButton_stop_passthrough, SLOT(on_pushButton_stop_passthrough_clicked())},
        {ui->pushButton_gyro_calib_user, SLOT(on_pushButton_gyro_calib_user_clicked())},
        {ui->pushButton_hex_to_int16, SLOT(on_pushButton_hex_to_int16_clicked())},
        {ui->k500_factory_test_analyse_open_files, SLOT(on_k500_factory_test_analyse_open_files_clicked())},
        {ui->k500_factory_test_analyse_delete_failed_test,
         SLOT(on_k500_factory_test_analyse_delete_failed_test_clicked())},
        {ui->k500_factory_test_analyse_delete_same_test, SLOT(on_k500_factory_test_analyse_delete_same_test_clicked())},
        {ui->k500_factory_test_analyse_save_files, SLOT(on_k500_factory_test_analyse_save_files_clicked())},
    };
    // setupUi also connects slots named on_<object>_<signal>. Without UniqueConnection a click
    // could run its slot twice, which would send commands or open dialogs twice.
    for (const auto &b : buttons)
        connect(b.first, SIGNAL(clicked()), this, b.second, Qt::UniqueConnection);
}

AdditionalDlg::~AdditionalDlg()
{
    delete scaler;
    delete ui;
}

void AdditionalDlg::init_auto_resize()
{
    // The pointer starts as null, so the delete does nothing on the first call and frees the old
    // scaler on later ones.
    delete scaler;
    scaler = new LayoutScaler(this, float(width()), float(height()));
    scaler->setMode(7);
    scaler->addContainer(ui->tabWidget_9);
    scaler->record();
    scaler->rescale();
}

void AdditionalDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The scaler is null until init_auto_resize has run.
    if (scaler)
        scaler->rescale();
}

QCheckBox *AdditionalDlg::imuBox(int i) const
{
    // Looks the box up by object name, so renaming one in the form breaks the link without a
    // compile error. Returns null when no such box exists, which both callers check.
    return findChild<QCheckBox *>(QStringLiteral("checkBox_IMU%1").arg(i));
}

void AdditionalDlg::on_pushButton_pingbiwei_clicked()
{
    // Box i sets bit i: boxes 0 and 2 give 1 + 4 = 5, and all sixteen give 65535.
    uint16_t mask = 0;
    for (int i = 0; i < 16; ++i)
        if (QCheckBox *b = imuBox(i); b && b->isChecked())
            mask = uint16_t(mask | (1u << i));
    ui->textEdit_3->setText(QString::number(mask));
}

void AdditionalDlg::on_pushButton_pingbiwei_rev_clicked()
{
    // The inverse of the mask calculation: 5 ticks boxes 0 and 2 and clears the others. Bits above
    // 15 are ignored, and text that is no number clears every box.
    const int v = ui->textEdit_5->toPlainText().toInt(); // 0 when not a decimal int
    for (int i = 0; i < 16; ++i)
        if (QCheckBox *b = imuBox(i))
            b->setChecked((v >> i) & 1);
}

void AdditionalDlg::on_pushButton_start_passthrough_clicked()
{
    // Zero-based, so the item shown as "1" is sent as 0.
    const int s = ui->comboBox_congji->currentIndex();
    qDebug() << "开启透传:" << s;
    // Each round sends the slave index (35002) before the start command (35000), and the pair goes
    // out three times.
    for (int k = 0; k < 3; ++k) {
        emit Send_CMD_LONG_SIGNAL(35002, 200.0f, 200.0f, 200, 200, 200, s);
        emit Send_CMD_LONG_SIGNAL(35000, 100.0f, 100.0f, 100, 100, 100, kPassThroughStart);
    }
}

void AdditionalDlg::on_pushButton_stop_passthrough_clicked()
{
    // Same command id as the start; only the last parameter tells the two apart.
    emit Send_CMD_LONG_SIGNAL(35000, 100.0f, 100.0f, 100, 100, 100, kPassThroughStop);
}

void AdditionalDlg::on_pushButton_gyro_calib_user_clicked()
{
    emit Send_CMD_LONG_SIGNAL(10, 0, 0, 0, 0, 0, 0);
}

void AdditionalDlg::on_pushButton_hex_to_int16_clicked()
{
    const QString text = ui->textEdit_reset_heading_2->toPlainText();
    // Only the low 16 bits are kept and read as two's complement: "FFFF" gives -1, "8000" gives
    // -32768, and "12345" keeps 0x2345, which is 9029.
    const int v = text.toInt(nullptr, 16); // 0 when not hexadecimal or too large for an int
    const uint16_t low = uint16_t(v & 0xFFFF);
    qDebug() << low << int16_t(low) << text;
    ui->textEdit_reset_heading_3->setText(QString::number(int16_t(low)));
}

void AdditionalDlg::on_k500_factory_test_analyse_open_files_clicked()
{
    // A cancelled dialog returns an empty list, which clears the name list and is still handed to
    // join.
    const QStringList paths =
        QFileDialog::getOpenFileNames(this, QStringLiteral("open files"), QString(), QStringLiteral("csv Files (*.csv)"));
    QString names;
    for (const QString &p : paths)
        names += QFileInfo(p).fileName() + QLatin1Char('\n');
    ui->textEdit_k500_factory_test_analyse->setText(names);
    const int records = FactoryRecordCheck::instance().join(paths);
    notice(QStringLiteral("总计记录数：") + QString::number(records));
}

void AdditionalDlg::on_k500_factory_test_analyse_delete_failed_test_clicked()
{
    // Works on the records already held by the shared instance, so the filters can be applied one
    // after the other. The number shown is the count it returns.
    const int n = FactoryRecordCheck::instance().keepPassed();
    notice(QStringLiteral("去掉失败后总计记录数：") + QString::number(n));
}

void AdditionalDlg::on_k500_factory_test_analyse_delete_same_test_clicked()
{
    const int n = FactoryRecordCheck::instance().dropRepeated();
    notice(QStringLiteral("去掉重复后总计记录数：") + QString::number(n));
}

void AdditionalDlg::on_k500_factory_test_analyse_save_files_clicked()
{
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("保存解码文件"), QString(), QStringLiteral("数据格式 (*.csv)"));
    saveTarget.setFileName(path);
    // Handed over by address, so that save can supply the reason that is appended to the failure
    // message.
    QString error;
    if (FactoryRecordCheck::instance().save(path, &error))
        notice(QStringLiteral("已存储文件"));
    else
        notice(QStringLiteral("文件存储失败：") + error);
}
