#include "IMU_Screening_Dlg.h"
#include "ui_IMU_Screening_Dlg.h"

IMU_Screening_Dlg::IMU_Screening_Dlg(QWidget *parent) : QWidget(parent), ui(new Ui::IMU_Screening_Dlg)
{
    ui->setupUi(this);
}

IMU_Screening_Dlg::~IMU_Screening_Dlg()
{
    delete ui;
}

void IMU_Screening_Dlg::display_835e_imu_screening()
{
}
