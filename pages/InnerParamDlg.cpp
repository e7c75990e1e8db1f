#include "InnerParamDlg.h"
#include "ui_InnerParamDlg.h"

InnerParamDlg::InnerParamDlg(QWidget *parent) : QWidget(parent), ui(new Ui::InnerParamDlg)
{
    ui->setupUi(this);
}

InnerParamDlg::~InnerParamDlg()
{
    delete ui;
}

void InnerParamDlg::rev_signalnormal_param(QList<float>)
{
}

void InnerParamDlg::rev_log_from_worker(uint8_t, QString)
{
}
