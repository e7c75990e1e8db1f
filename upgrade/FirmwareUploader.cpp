#include "FirmwareUploader.h"
#include "ui_FirmwareUploader.h"

#include "AppSettings.h"
#include "CommandIds.h"
#include "FirmwareImage.h"
#include "FirmwareImageKey.h"
#include "Helpers.h"
#include "LayoutScaler.h"
#include "LinkState.h"
#include "LogLabel.h"
#include "UploaderSettings.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>
#include <QStyledItemDelegate>

#include <cstring>

namespace {
const char kLineEditStyle[] = "background:transparent;border-width:0.5;border-style:outset";

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A Latin-1 text field that ends at its first zero byte or at its end.
QString fieldText(const uint8_t *p, int size)
{
    int n = 0;
    while (n < size && p[n] != 0)
        ++n;
    return QString::fromLatin1(reinterpret_cast<const char *>(p), n);
}
} // namespace

FirmwareUploader::FirmwareUploader(QWidget *parent) : QWidget(parent), ui(new Ui::FirmwareUploader)
{
    ui->setupUi(this);
    init_uploader();
    init_auto_resize();
    connectControls();
}

FirmwareUploader::~FirmwareUploader()
{
    delete ui;
}

void FirmwareUploader::connectControls()
{
    // The form's setup already ties every on_<widget>_clicked slot to its
    // widget, once; only the compatible-mode box has a slot of another name.
    connect(ui->checkBox_upload_compatible_mode, &QCheckBox::clicked, this,
            &FirmwareUploader::on_checkBox_upload_compatible_mode, Qt::UniqueConnection);
}

void FirmwareUploader::init_uploader()
{
    const QStringList canRates = {QStringLiteral("1Mbps"), QStringLiteral("500Kbps"), QStringLiteral("250Kbps")};
    const QStringList bootRates = {QStringLiteral("默认"),   QStringLiteral("115200"), QStringLiteral("230400"),
                                   QStringLiteral("460800"), QStringLiteral("921600"), QStringLiteral("1500000")};
    for (QComboBox *box : {ui->comboBox_baud_can, ui->comboBox_baud_can_2, ui->comboBox_baud_serial_boot}) {
        box->clear();
        box->addItems(box == ui->comboBox_baud_serial_boot ? bootRates : canRates);
        box->setMaxVisibleItems(35);
        box->setItemDelegate(new QStyledItemDelegate(box));
    }
    for (QLineEdit *edit : {ui->lineEdit_filePath, ui->lineEdit_filePath_crypt, ui->lineEdit_filePath_crc})
        edit->setStyleSheet(QLatin1String(kLineEditStyle));
    ui->pushButton_uploader_cancel->setEnabled(false);

    const FirmwareKeyResult key = firmwareImageKey();
    m_keyValid = key.ok;
    if (key.ok)
        aesKeyExpansion(reinterpret_cast<const uint8_t *>(key.key.constData()), m_keySchedule);

    // Only "升级" and "设置" are offered; the information query and the image
    // tools stay built and wired.
    for (int i = 0; i < 3 && ui->tabWidget_10->count() > 2; ++i)
        ui->tabWidget_10->removeTab(2);

    QSettings *s = appSettings();
    const bool compatible = s->value(QStringLiteral("firmware_upload/k500_unsync_wait"), 0).toInt() == 1;
    ui->checkBox_upload_compatible_mode->setChecked(compatible);
    on_checkBox_upload_compatible_mode(compatible);
    const bool can = s->value(QStringLiteral("firmware_upload/can"), 0).toInt() == 1;
    ui->checkBox_upload_k500_can->setChecked(can);
    uploaderSettings.canUpload = can ? 1 : 0;
    ui->comboBox_baud_can_2->setCurrentIndex(s->value(QStringLiteral("firmware_upload/can_baud"), 0).toInt());
}

void FirmwareUploader::init_auto_resize()
{
    m_scaler.reset(new LayoutScaler(this, 1141, 705));
    m_scaler->setMode(7);
    m_scaler->addContainer(ui->upgradeProgressBar);
    m_scaler->addContainer(ui->cryptProgressBar);
    m_scaler->addContainer(ui->tabWidget_10);
    m_scaler->record();
    m_scaler->rescale();
}

void FirmwareUploader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_scaler)
        m_scaler->rescale();
}

bool FirmwareUploader::keyReady()
{
    if (!m_keyValid) {
        // The operator may have installed the key since the page started.
        resetFirmwareImageKey();
        const FirmwareKeyResult key = firmwareImageKey();
        m_keyValid = key.ok;
        if (key.ok) {
            aesKeyExpansion(reinterpret_cast<const uint8_t *>(key.key.constData()), m_keySchedule);
        } else {
            QMessageBox::information(nullptr, QStringLiteral("提示"), key.error, QMessageBox::Ok);
            return false;
        }
    }
    return true;
}

// ------------------------------------------------------------------ upgrade

void FirmwareUploader::on_checkBox_upload_compatible_mode(bool checked)
{
    uploaderSettings.skipFirstGeneration = checked ? 0 : 1;
}

void FirmwareUploader::on_checkBox_upload_k500_can_clicked(bool checked)
{
    uploaderSettings.canUpload = checked ? 1 : 0;
}

void FirmwareUploader::on_checkBox_CAN_self_upload_clicked(bool checked)
{
    uploaderSettings.adapterSelfUpgrade = checked ? 1 : 0;
}

void FirmwareUploader::on_pushButton_uploader_open_file_clicked()
{
    const QString start = appSettings()->value(QStringLiteral("firmware_upload/open"), QStringLiteral("c:")).toString();
    const QString path = QFileDialog::getOpenFileName(this, tr("open file"), start, tr("Firmware Files (*.firmware)"));
    ui->lineEdit_filePath->setText(path);
}

void FirmwareUploader::on_pushButton_uploader_auto_start_clicked()
{
    // One upgrade at a time: a second start before the link has reported the
    // end would queue a second flashing behind the first.
    if (m_upgradePending) {
        QMessageBox::information(nullptr, QStringLiteral("提示"), QStringLiteral("升级正在进行，请等待升级结束"),
                                 QMessageBox::Ok);
        return;
    }
    QSettings *s = appSettings();
    s->setValue(QStringLiteral("firmware_upload/k500_unsync_wait"),
                ui->checkBox_upload_compatible_mode->isChecked() ? 1 : 0);
    s->setValue(QStringLiteral("firmware_upload/can"), ui->checkBox_upload_k500_can->isChecked() ? 1 : 0);
    s->setValue(QStringLiteral("firmware_upload/can_baud"), ui->comboBox_baud_can_2->currentIndex());
    s->sync();
    ui->upgradeProgressBar->setValue(0);

    if (portConnectedFlag[0].load() == 0) {
        QMessageBox::information(nullptr, QStringLiteral("提示"), QStringLiteral("请打开串口再升级"), QMessageBox::Ok);
        return;
    }
    const QString baudText = QString::number(mainBaudSetting.load());
    ui->textEdit_upload_status->clear();

    static const uint32_t kBootRates[] = {0, 115200, 230400, 460800, 921600, 1500000};
    const int boot = ui->comboBox_baud_serial_boot->currentIndex();
    if (boot >= 0 && boot < 6)
        uploaderSettings.bootBaud = kBootRates[boot];
    static const uint32_t kCanRates[] = {1000000, 500000, 250000};
    const int can = ui->comboBox_baud_can_2->currentIndex();
    if (can >= 0 && can < 3)
        uploaderSettings.canRestoreBaud = kCanRates[can];

    const QString path = ui->lineEdit_filePath->text();
    s->setValue(QStringLiteral("firmware_upload/open"), path);
    s->sync();
    if (path.isEmpty()) {
        QMessageBox::information(nullptr, QStringLiteral("提示"), QStringLiteral("请打开文件再升级"), QMessageBox::Ok);
        return;
    }
    if (!keyReady())
        return;
    m_upgradePending = true;
    upgradeRunning = 1;
    emit upload(baudText, path);
}

void FirmwareUploader::on_pushButton_uploader_cancel_clicked()
{
    upgradeRunning = 0;
}

void FirmwareUploader::rev_log_from_worker(uint8_t label, QString text)
{
    switch (label) {
    case LogLabel::UpgradeState:
        if (text == QLatin1String("-2")) {
            ui->pushButton_uploader_auto_start->setEnabled(false);
            ui->pushButton_uploader_cancel->setEnabled(true);
        } else if (text == QLatin1String("1")) {
            m_upgradePending = false;
            ui->pushButton_uploader_cancel->setEnabled(false);
            ui->pushButton_uploader_auto_start->setEnabled(true);
            emit upload_finish();
        }
        break;
    case LogLabel::UsbCan:
        ui->textEdit_set_baudrate_can_status->append(text);
        break;
    case LogLabel::Upgrade:
        ui->textEdit_upload_status->append(text);
        qDebug().noquote() << text;
        break;
    default:
        break;
    }
}

void FirmwareUploader::rev_upgradeProgressChanged(int value)
{
    ui->upgradeProgressBar->setValue(value);
}

void FirmwareUploader::on_pushButton_set_baudrate_can_clicked()
{
    if (portConnectedFlag[0].load() == 0)
        return;
    ui->textEdit_set_baudrate_can_status->clear();
    static const uint32_t kCanRates[] = {1000000, 500000, 250000};
    const int index = ui->comboBox_baud_can->currentIndex();
    if (index >= 0 && index < 3)
        emit set_usb_to_can_baudrate(kCanRates[index]);
}

// ------------------------------------------------------------------ information

void FirmwareUploader::on_pushButton_test_get_firmware_info_clicked()
{
    ui->textEdit_firmware_info->clear();
    ui->textEdit_firmware_info->setStyleSheet(QStringLiteral("background-color:") + QStringLiteral("white"));
    emit Send_CMD_LONG_SIGNAL(CommandIds::StartStream, 100.0f, 0.0f, CommandIds::StreamGuardWord1,
                              CommandIds::StreamGuardWord2, CommandIds::StreamGuard5, CommandIds::StreamGuard6);
    emit Send_CMD_LONG_SIGNAL(31000, kInfoCm1, kInfoCm2, kInfoCm3, kInfoCm4, kInfoCm5, kInfoCm6);
}

QString FirmwareUploader::firmwareInfoText(const uint8_t *r)
{
    QStringList lines;
    lines << QString::number(le32(r)) << QString::number(le32(r + 4)) << versionWordText(le32(r + 8))
          << QString::number(le32(r + 12)) + QString::number(le32(r + 16)) + QString::number(le32(r + 20))
          << fieldText(r + 24, 20) + QLatin1Char(',') + fieldText(r + 44, 20) << fieldText(r + 64, 150);
    return lines.join(QLatin1Char('\n'));
}

void FirmwareUploader::rev_send_firmware_info()
{
    const FirmwareInfoRecord record = firmwareInfoRecord.read();
    ui->textEdit_firmware_info->append(firmwareInfoText(record.bytes));
}

// ------------------------------------------------------------------ image tools

void FirmwareUploader::on_pushButton_crypt_open_file_clicked()
{
    const QString start = appSettings()->value(QStringLiteral("crypt_file/open"), QStringLiteral("c:")).toString();
    m_cryptSourcePath =
        QFileDialog::getOpenFileName(this, QStringLiteral("打开待加密文件"), start, QStringLiteral("bin Files (*.bin)"));
    ui->lineEdit_filePath_crypt->setText(m_cryptSourcePath);
}

void FirmwareUploader::on_pushButton_crypt_clicked()
{
    QSettings *s = appSettings();
    const QString folder = s->value(QStringLiteral("crypt_file/save"), QStringLiteral("c:")).toString();
    const QString suggested =
        folder + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-imu");
    const QString target = QFileDialog::getSaveFileName(this, tr("保存文件"), suggested, QStringLiteral("(*.firmware)"));
    if (target.isEmpty())
        return;
    m_cryptTargetPath = target;
    ui->cryptProgressBar->setValue(0);
    s->setValue(QStringLiteral("crypt_file/open"), m_cryptSourcePath);
    s->setValue(QStringLiteral("crypt_file/save"), QFileInfo(target).absolutePath());
    s->sync();
    if (!keyReady())
        return;

    QFile source(m_cryptSourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        QMessageBox::warning(this, QStringLiteral("Recent Files"),
                             QStringLiteral("Cannot read file %1:\n%2.").arg(m_cryptSourcePath, source.errorString()),
                             QMessageBox::Ok);
        return;
    }
    // An empty program is no image: an empty ".firmware" would pass for one.
    if (source.size() == 0) {
        QMessageBox::warning(this, QStringLiteral("Recent Files"),
                             QStringLiteral("待加密文件为空，未生成固件文件：%1").arg(m_cryptSourcePath),
                             QMessageBox::Ok);
        return;
    }
    // The image goes beside the target and replaces it only when complete: a
    // failed run leaves an older file of that name as it was.
    // A device or pipe of that name is never replaced by a file.
    const QFileInfo targetInfo(target);
    QSaveFile out(target);
    if ((targetInfo.exists() && !targetInfo.isFile()) || !out.open(QIODevice::WriteOnly)) {
        const QString why =
            out.error() != QFileDevice::NoError ? out.errorString() : QStringLiteral("不是普通文件");
        QMessageBox::warning(this, QStringLiteral("Recent Files"),
                             QStringLiteral("Cannot write file %1:\n%2.").arg(target, why), QMessageBox::Ok);
        return;
    }
    // The schedule starts with the key itself.
    const QByteArray key(reinterpret_cast<const char *>(m_keySchedule), int(kAesKeySize));
    CipherRun run = cipherDevice(source, out, key, true);
    source.close();
    if (run.ok && !out.commit()) {
        run.ok = false;
        run.error = QStringLiteral("写入文件失败：") + out.errorString();
    }
    if (!run.ok) {
        // A partial image must not look like a finished one.
        if (out.isOpen()) {
            out.cancelWriting();
            out.commit();
        }
        const bool readSide = run.error.startsWith(QStringLiteral("读取"));
        QMessageBox::warning(this, QStringLiteral("Recent Files"),
                             readSide ? QStringLiteral("Cannot read file %1:\n%2.").arg(m_cryptSourcePath, run.error)
                                      : QStringLiteral("Cannot write file %1:\n%2.").arg(target, run.error),
                             QMessageBox::Ok);
        return;
    }
    ui->cryptProgressBar->setValue(100);
}

void FirmwareUploader::on_pushButton_crc_open_file_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("打开文件"), QStringLiteral("c:"),
                                                      QStringLiteral("firmware Files (*.firmware)"));
    ui->lineEdit_filePath_crc->setText(path);
}

QString FirmwareUploader::inv_cipherFile(QString filename)
{
    m_toolError.clear();
    imageFile.close();
    imageFile.setFileName(filename);
    if (!imageFile.open(QIODevice::ReadOnly)) {
        m_toolError = QStringLiteral("无法打开文件 %1：%2").arg(filename, imageFile.errorString());
        return QString();
    }
    const ImageCrcRun run =
        decryptedImageCrc(imageFile, QStringLiteral("test1.firmware"), uint32_t(imageFile.size()), kCrcToolFillLength);
    imageFile.close();
    if (run.failure != ImageCrcRun::None) {
        m_toolError = run.error.isEmpty() ? QStringLiteral("读取临时文件失败") : run.error;
        return QString();
    }
    qDebug() << "sum = " << run.crc;
    return QString::number(run.crc);
}

void FirmwareUploader::on_pushButton_crc_clicked()
{
    const QString path = ui->lineEdit_filePath_crc->text();
    if (path.isEmpty())
        return;
    if (!keyReady())
        return;
    const QString crc = inv_cipherFile(path);
    if (crc.isEmpty()) {
        ui->textEdit_filePath_crc_calculated->clear();
        QMessageBox::warning(this, QStringLiteral("提示"), m_toolError, QMessageBox::Ok);
        return;
    }
    const int dot = path.indexOf(QLatin1Char('.'));
    ui->textEdit_filePath_crc_calculated->setText(path.left(dot) + QStringLiteral("#CRC") + crc +
                                                  QStringLiteral(".firmware"));
}
