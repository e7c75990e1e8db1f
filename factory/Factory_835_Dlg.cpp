#include "Factory_835_Dlg.h"
#include "ui_Factory_835_Dlg.h"

Factory_835_Dlg::Factory_835_Dlg(QWidget *parent) : QWidget(parent), ui(new Ui::Factory_835_Dlg)
{
    ui->setupUi(this);
}

Factory_835_Dlg::~Factory_835_Dlg()
{
    delete ui;
}

void Factory_835_Dlg::display_835e_test()
{
}
