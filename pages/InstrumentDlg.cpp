#include "InstrumentDlg.h"
#include "ui_InstrumentDlg.h"

#include "CommandIds.h"

InstrumentDlg::InstrumentDlg(QWidget *parent) : QWidget(parent), ui(new Ui::InstrumentDlg)
{
    ui->setupUi(this);
}

InstrumentDlg::~InstrumentDlg()
{
    delete ui;
}

void InstrumentDlg::cmd_start(uint32_t index)
{
    if (index != 1)
        return;
    emit Send_CMD_LONG_SIGNAL(CommandIds::StartStream, CommandIds::StreamAhrs, 0.0f, CommandIds::StreamGuardWord1,
                              CommandIds::StreamGuardWord2, CommandIds::StreamGuard5, CommandIds::StreamGuard6);
}

void InstrumentDlg::displayInstrument(float, float, float, float, float, float, float, float, float, float)
{
}
