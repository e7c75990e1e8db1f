#include "AdditionalDlg.h"
#include "ui_AdditionalDlg.h"

AdditionalDlg::AdditionalDlg(QWidget *parent) : QWidget(parent), ui(new Ui::AdditionalDlg)
{
    ui->setupUi(this);
}

AdditionalDlg::~AdditionalDlg()
{
    delete ui;
}
