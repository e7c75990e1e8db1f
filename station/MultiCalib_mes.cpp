// Station page: the work order of a run and its MES report. Only a station of
// turntable type 2 asks for work orders and reports; a report that is not
// taken (no work order, no server set, a failed post, an unreadable answer, a
// refusal) is shown to the operator without holding the run, and its body is
// kept under "./log/mes_unsent/".
#include "MultiCalib.h"
#include "ui_MultiCalib.h"

#include "AppSettings.h"
#include "FormWorkOrderDetails.h"
#include "Helpers.h"
#include "LinkState.h"
#include "MesClient.h"
#include "StationBoxes.h"
#include "StationFiles.h"
#include "StationSettings.h"
#include "TableView.h"

#include <QDateTime>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>

namespace {
// Local time as text, for example "2024_0305 14:07:09" for 5 March; the start and the end time of
// a work order share this form.
QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MMdd HH:mm:ss"));
}
} // namespace

// The dialog is a child of the page and is made once, then shown and hidden for each work order.
// It must exist before addWorkOrderDetailsDalig() runs on a reporting station, as that method uses
// the pointer unchecked.
void MultiCalib::setUpWorkOrderDialog()
{
    m_workOrderDialog = new FormWorkOrderDetails(this);
    m_workOrderDialog->setWindowFlags(Qt::Dialog);
    connect(m_workOrderDialog, &FormWorkOrderDetails::signalInputParam, this, &MultiCalib::onSignalInputParam,
            Qt::UniqueConnection);
}

// Waits for the operator in a local event loop, so the page stays alive while the caller is held.
// The entries arrive through onSignalInputParam(), which fills m_workOrder during the wait; the
// return value tells the caller whether the run has a confirmed order.
bool MultiCalib::addWorkOrderDetailsDalig()
{
    // A station that does not report asks for no work order.
    if (pageTurnTableType != 2)
        return true;
    // The local loop keeps delivering clicks and timers, so a second request can come in while the
    // first still waits. It only raises the open dialog and answers false, without the warning and
    // without nesting another loop.
    if (m_askingWorkOrder) {
        m_workOrderDialog->raise();
        return false;
    }
    m_askingWorkOrder = true;
    QEventLoop loop;
    // Connected before the dialog is shown, so that a quick answer cannot be missed. The loop is a
    // local object, and its destruction removes the connection.
    connect(m_workOrderDialog, &FormWorkOrderDetails::signalInputParamFinished, &loop, &QEventLoop::quit);
    m_workOrderDialog->show();
    m_workOrderDialog->raise();
    m_workOrderDialog->activateWindow();
    loop.exec();
    m_askingWorkOrder = false;
    if (m_workOrder.entered) {
        // The start time is that of the confirmation, not of the dialog's opening.
        m_workOrder.startTime = nowText();
        return true;
    }
    showWarningOk(QStringLiteral("请输入工单必要信息！！！"));
    return false;
}

// The fields are stored whatever the flag says; only m_workOrder.entered decides whether they
// count as confirmed.
void MultiCalib::onSignalInputParam(QString strWorkOrderNum, QString strOperatorId, QString strEquipment, bool flag)
{
    m_workOrder.entered = flag;
    m_workOrder.number = strWorkOrderNum;
    m_workOrder.operatorId = strOperatorId;
    m_workOrder.equipment = strEquipment;
    qDebug() << "参数输入完成";
    qDebug() << "WorkOrderNum:" << strWorkOrderNum;
    qDebug() << "operatorId:" << strOperatorId;
    qDebug() << "equipment:" << strEquipment;
    m_workOrderDialog->hide();
}

// Gathers what a report says of each board at the moment of the call. The shielding comes straight
// from the grid, not from shieldMask, which the status timer refreshes only once a second. A
// replay does not make board 1 linked here, as it does in linkUp().
MesBoards MultiCalib::mesBoards() const
{
    MesBoards boards{};
    for (int b = 0; b < 16; ++b) {
        MesBoard &m = boards[size_t(b)];
        m.linked = portConnectedFlag[size_t(b)].load() != 0;
        m.shielded = m_shieldGrid->shieldedImus(b);
        // One copy per board, so its 16 IMU records come from a single read of the table.
        const ImuStatusTable::Board row = imuStatusTable.board(b);
        for (int i = 0; i < 16; ++i)
            m.imus[size_t(i)] = row.imu[i];
    }
    return boards;
}

// Reads the chamber texts from widgets, so it must run in the GUI thread. The kind decides the
// form of the body; the three builders below differ only in the kind they pass, save that
// buildAlanRestJson() also stamps the end time.
QByteArray MultiCalib::buildMesBody(uint8_t kind)
{
    const MesChamberTexts chamber{ui->textEdit_hothouse_stop_temp->toPlainText(),
                                  ui->textEdit_hothouse_start_temp->toPlainText(),
                                  ui->textEdit_hothouse_temp_slope->toPlainText(),
                                  ui->textEdit_hothouse_loops_num->toPlainText()};
    QStringList debug;
    const QByteArray body = MesReport::body(kind, m_workOrder, chamber, mesBoards(), &debug);
    for (const QString &line : debug)
        qDebug().noquote() << line;
    return body;
}

QByteArray MultiCalib::buildFullTemperatureJson()
{
    return buildMesBody(MesReport::FullTemperature);
}

QByteArray MultiCalib::buildTurntableJson()
{
    return buildMesBody(MesReport::Turntable);
}

QByteArray MultiCalib::buildAlanRestJson()
{
    m_workOrder.endTime = nowText();
    return buildMesBody(MesReport::AlanRest);
}

// Stamps the end of the run, builds the body and posts it. Each refusal after the body is built
// ends in keepUnsentReport(), so the result is not lost with the failed upload.
void MultiCalib::uploadResultToMes(uint8_t kind)
{
    if (pageTurnTableType != 2)
        return;
    m_workOrder.endTime = nowText();
    const QString path = MesReport::path(kind);
    // A kind without a path has no report: nothing is posted and nothing is kept.
    if (path.isEmpty())
        return;
    const QString host = appSettings()->value(QLatin1String(StationSettingsKeys::MesHost)).toString().trimmed();
    const int port = appSettings()->value(QLatin1String(StationSettingsKeys::MesPort), kMesDefaultPort).toInt();
    const QUrl url = MesClient::url(host, port, path);
    qDebug().noquote() << QStringLiteral("MES接口地址：") + url.toString();
    // Built before the checks below, because they need the body to keep it. A kind that is neither
    // of the first two is built as an Allan retest.
    const QByteArray body = kind == MesReport::FullTemperature ? buildFullTemperatureJson()
                            : kind == MesReport::Turntable     ? buildTurntableJson()
                                                               : buildAlanRestJson();
    // Tested before the host, so when both are missing the operator is told of the work order.
    if (!m_workOrder.entered) {
        keepUnsentReport(QStringLiteral("没有确认的工单，MES报告未上传"), body);
        return;
    }
    if (host.isEmpty()) {
        keepUnsentReport(QStringLiteral("未设置MES服务器地址（mes/host），MES报告未上传"), body);
        return;
    }
    QStringList debug;
    const MesClient::Outcome o = MesClient::post(url, body, m_mesTimeoutMs, &debug);
    for (const QString &line : debug)
        qDebug().noquote() << line;
    if (!o.accepted())
        keepUnsentReport(MesClient::describe(o), body);
}

// Writes the body to a file and tells the operator the reason and the place, or that the saving
// failed too. The text goes to the debug output, the status line and a notice.
void MultiCalib::keepUnsentReport(const QString &why, const QByteArray &body)
{
    const QString folder = m_logFolder + QStringLiteral("/log/mes_unsent");
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MMdd_HHmm_ss"));
    QString name = folder + QLatin1Char('/') + stamp + QStringLiteral(".json");
    // The stamp is only as fine as a second. A second report within it gets "_2" before ".json", a
    // third "_3", so an earlier file is not overwritten.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = folder + QLatin1Char('/') + stamp + QStringLiteral("_%1.json").arg(n);
    QString text = why;
    QFile file(name);
    // The folder must exist before the file can be opened. The flush belongs to the test, since a
    // buffered write can report its full size and still fail on its way to the disk;
    // m_lastUnsentReport changes only when every step succeeded.
    if (ensureFolder(folder) && file.open(QIODevice::WriteOnly) && file.write(body) == body.size() && file.flush()) {
        m_lastUnsentReport = name;
        text += QStringLiteral("。报告内容已保存：") + name;
    } else {
        text += QStringLiteral("。报告内容无法保存到：") + folder;
    }
    qDebug().noquote() << text;
    appendStatusLine(text);
    showWarningNotice(this, text);
}
