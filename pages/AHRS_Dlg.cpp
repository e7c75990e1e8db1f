#include "AHRS_Dlg.h"
#include "ui_AHRS_Dlg.h"

#include "CommandIds.h"

AHRS_Dlg::AHRS_Dlg(QWidget *parent) : QWidget(parent), ui(new Ui::AHRS_Dlg)
{
    ui->setupUi(this);
}

AHRS_Dlg::~AHRS_Dlg()
{
    delete ui;
}

void AHRS_Dlg::displayAHRSValue(float, float, float, float, float, float, float, float, float, float)
{
}

void AHRS_Dlg::displayAHRSValue_MAG(float, float, float, float, float, float, float, float, float, float, float, float, float)
{
}

void AHRS_Dlg::cmd_start(uint32_t index)
{
    if (index != 0)
        return;
    emit Send_CMD_LONG_SIGNAL(CommandIds::StartStream, CommandIds::StreamAhrs, 0.0f, CommandIds::StreamGuardWord1,
                              CommandIds::StreamGuardWord2, CommandIds::StreamGuard5, CommandIds::StreamGuard6);
}
