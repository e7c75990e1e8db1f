#include "INS_Dlg.h"
#include "ui_INS_Dlg.h"

#include "CommandIds.h"

INS_Dlg::INS_Dlg(QWidget *parent) : QWidget(parent), ui(new Ui::INS_Dlg)
{
    ui->setupUi(this);
}

INS_Dlg::~INS_Dlg()
{
    delete ui;
}

void INS_Dlg::rev_gps_from_worker(uint32_t, uint32_t, uint32_t, uint8_t, uint8_t, int32_t, int32_t, int32_t, float, float, float, float, float, float, float, uint16_t, uint32_t, uint8_t, float, float, float, float)
{
}

void INS_Dlg::cmd_start(uint32_t index)
{
    if (index != 8)
        return;
    emit Send_CMD_LONG_SIGNAL(CommandIds::StartStream, CommandIds::StreamIns, 0.0f, CommandIds::StreamGuardWord1,
                              CommandIds::StreamGuardWord2, CommandIds::StreamGuard5, CommandIds::StreamGuard6);
}
