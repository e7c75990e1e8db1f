#include "MultiCalib.h"
#include "ui_MultiCalib.h"

#include "CommandIds.h"

MultiCalib::MultiCalib(QWidget *parent) : QWidget(parent), ui(new Ui::MultiCalib)
{
    ui->setupUi(this);
}

MultiCalib::~MultiCalib()
{
    delete ui;
}

void MultiCalib::display_calib_multi()
{
}

void MultiCalib::clear_calib_multi_table()
{
}

void MultiCalib::rev_log_from_worker(uint8_t, QString)
{
}

void MultiCalib::connect_serial_port(uint8_t)
{
}

void MultiCalib::cmd_start(uint32_t index)
{
    if (index != 9)
        return;
    emit Send_CMD_LONG_SIGNAL(CommandIds::StartStream, CommandIds::StreamStation, 0.0f, CommandIds::StreamGuardWord1,
                              CommandIds::StreamGuardWord2, CommandIds::StreamGuard5, CommandIds::StreamGuard6);
}
