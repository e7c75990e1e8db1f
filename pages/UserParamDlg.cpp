#include "UserParamDlg.h"
#include "ui_UserParamDlg.h"

UserParamDlg::UserParamDlg(QWidget *parent) : QWidget(parent), ui(new Ui::UserParamDlg)
{
    ui->setupUi(this);
}

UserParamDlg::~UserParamDlg()
{
    delete ui;
}

void UserParamDlg::log_params_user(uint8_t, QString)
{
}
