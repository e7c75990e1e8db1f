#include "FirmwareUploader.h"
#include "ui_FirmwareUploader.h"

FirmwareUploader::FirmwareUploader(QWidget *parent) : QWidget(parent), ui(new Ui::FirmwareUploader)
{
    ui->setupUi(this);
}

FirmwareUploader::~FirmwareUploader()
{
    delete ui;
}

void FirmwareUploader::rev_log_from_worker(uint8_t, QString)
{
}

void FirmwareUploader::rev_upgradeProgressChanged(int)
{
}

void FirmwareUploader::rev_send_firmware_info()
{
}
