#include "CMD_GenerateDlg.h"
#include "ui_CMD_GenerateDlg.h"

CMD_GenerateDlg::CMD_GenerateDlg(QWidget *parent) : QWidget(parent), ui(new Ui::CMD_GenerateDlg)
{
    ui->setupUi(this);
}

CMD_GenerateDlg::~CMD_GenerateDlg()
{
    delete ui;
}
