#include "NineIMUDlg.h"
#include "ui_NineIMUDlg.h"

#include "CommandIds.h"

NineIMUDlg::NineIMUDlg(QWidget *parent) : QWidget(parent), ui(new Ui::NineIMUDlg)
{
    ui->setupUi(this);
}

NineIMUDlg::~NineIMUDlg()
{
    delete ui;
}

void NineIMUDlg::display9IMU(float, float, float, float, float, float, float, float, float, float)
{
}

void NineIMUDlg::cmd_start(uint32_t index)
{
    if (index != 7)
        return;
    emit Send_CMD_LONG_SIGNAL(CommandIds::StartStream, CommandIds::StreamNineAxis, 0.0f, CommandIds::StreamGuardWord1,
                              CommandIds::StreamGuardWord2, CommandIds::StreamGuard5, CommandIds::StreamGuard6);
}
