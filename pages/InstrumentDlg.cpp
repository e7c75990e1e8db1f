/*
 * Shows an attitude and heading sample on two dials and ten text labels. displayInstrument takes
 * each sample, checks the shared link flag and page index, and sets dials and labels from the same
 * values. cmd_start works the other way and emits a stream request for others to send on. The
 * scaler is made once the form is built and refits the page on each resize.
 */
#include "InstrumentDlg.h"
#include "ui_InstrumentDlg.h"

#include "CommandIds.h"
#include "LayoutScaler.h"
#include "LinkState.h"

namespace {
QString fixed(const QString &prefix, float value, int decimals)
{
    // The count of decimals is fixed, so a label keeps its form: 0.12345 with 3 decimals gives
    // 0.123.
    return prefix + QString::number(double(value), 'f', decimals);
}
} // namespace

InstrumentDlg::InstrumentDlg(QWidget *parent) : QWidget(parent), ui(new Ui::InstrumentDlg)
{
    ui->setupUi(this);
    init_auto_resize();
}

InstrumentDlg::~InstrumentDlg()
{
    delete ui;
}

void InstrumentDlg::init_auto_resize()
{
    // The instruments are no control the scaler notes; the main window sizes them.
    m_scaler.reset(new LayoutScaler(this, width(), height()));
    m_scaler->setMode(7);
    m_scaler->record();
    m_scaler->rescale();
}

void InstrumentDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Null until init_auto_resize has run, so an earlier resize leaves the layout alone.
    if (m_scaler)
        m_scaler->rescale();
}

void InstrumentDlg::cmd_start(uint32_t index)
{
    // Other indexes are ignored, so one index can be offered to several pages and only the
    // matching one answers: 1 here, 7 in NineIMUDlg.
    if (index != 1)
        return;
    emit Send_CMD_LONG_SIGNAL(CommandIds::StartStream, CommandIds::StreamAhrs, 0.0f, CommandIds::StreamGuardWord1,
                              CommandIds::StreamGuardWord2, CommandIds::StreamGuard5, CommandIds::StreamGuard6);
}

void InstrumentDlg::displayInstrument(float ax, float ay, float az, float gx, float gy, float gz, float roll,
                                      float pitch, float yaw, float temp)
{
    // Samples that fail this test are dropped, not queued; the dials and labels keep their last
    // values.
    if (portConnectedFlag[0].load() == 0 || currentPageIndex.load() != 1)
        return;
    // The instruments limit or wrap the angles for drawing; the labels show them raw.
    ui->widgetPFD->setRoll(roll);
    ui->widgetPFD->setPitch(pitch);
    ui->widgetHSI->setYaw(yaw);
    ui->label_1011->setText(fixed(QStringLiteral("ACCX："), ax, 3));
    ui->label_1014->setText(fixed(QStringLiteral("ACCY："), ay, 3));
    ui->label_1018->setText(fixed(QStringLiteral("ACCZ："), az, 3));
    ui->label_1012->setText(fixed(QStringLiteral("GYROX："), gx, 3));
    ui->label_1015->setText(fixed(QStringLiteral("GYROY："), gy, 3));
    ui->label_1019->setText(fixed(QStringLiteral("GYROZ："), gz, 3));
    ui->label_1013->setText(fixed(QStringLiteral("ROLL："), roll, 2));
    ui->label_1016->setText(fixed(QStringLiteral("PITCH："), pitch, 2));
    ui->label_1020->setText(fixed(QStringLiteral("YAW："), yaw, 2));
    ui->label_1021->setText(fixed(QStringLiteral("TEMP："), temp, 2));
}
