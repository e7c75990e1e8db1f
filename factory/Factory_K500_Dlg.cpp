#include "Factory_K500_Dlg.h"
#include "ui_Factory_K500_Dlg.h"

Factory_K500_Dlg::Factory_K500_Dlg(QWidget *parent) : QWidget(parent), ui(new Ui::Factory_K500_Dlg)
{
    ui->setupUi(this);
}

Factory_K500_Dlg::~Factory_K500_Dlg()
{
    delete ui;
}

void Factory_K500_Dlg::displayK500_test()
{
}
