#include "DecodeDlg.h"
#include "ui_DecodeDlg.h"

DecodeDlg::DecodeDlg(QWidget *parent) : QWidget(parent), ui(new Ui::DecodeDlg)
{
    ui->setupUi(this);
}

DecodeDlg::~DecodeDlg()
{
    delete ui;
}
