/*
 * Builds the station's page, connects its controls and ends its workers. The constructor creates
 * the widgets, fills lists that are addressed by position, runs the set-up steps and restores
 * saved choices. From then on eventFilter turns clicks on the port labels into link toggles, and
 * resizeEvent fits the column widths to the page's scale. The destructor must end the worker
 * threads through tearDownAll before it deletes the settings and the form.
 */
#include "MultiCalib.h"
#include "ui_MultiCalib.h"

#include "AppSettings.h"
#include "FrmShowLog.h"
#include "Helpers.h"
#include "LayoutScaler.h"
#include "NoticeBatch.h"
#include "Settings.h"
#include "StationSettings.h"
#include "StationState.h"
#include "StationWorkerLifecycle.h"
#include "TableView.h"
#include "WorkerThread_ftp.h"
#include "WorkerThread_DC_power.h"
#include "WorkerThread_Multi.h"
#include "WorkerThread_hothouse.h"
#include "WorkerThread_Replay.h"
#include "WorkerThread_net.h"
#include "WorkerThread_turn_table.h"
#include "multi_calib_cmd.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QSettings>
#include <QThread>
#include <qcustomplot.h>

namespace {
// Plotted points per series: the 10 s window holds at most 100 at the feed's
// 10 per second; the cap guards a clock that stands still.
constexpr int kPlotSeriesCap = 256;
} // namespace

MultiCalib::MultiCalib(QWidget *parent)
    : QWidget(parent), ui(new Ui::MultiCalib), m_plots(48, kPlotSeriesCap, {0.1, 0.1, 1.0})
{
    // Made without a parent, so the destructor has to delete it.
    m_settings = new Settings;
    m_logFolder = QDir::currentPath();
    m_boardNotices = std::make_unique<NoticeBatch>([](const QString &text) { showAutoCloseNotice(text); });

    // Creates the widgets. The ui pointers hold nothing usable before this call, so the lists, the
    // set-up steps and the event filters all have to come after it.
    ui->setupUi(this);
    boardTables = {ui->tableWidget_calib_multi1,  ui->tableWidget_calib_multi2,  ui->tableWidget_calib_multi3,
                   ui->tableWidget_calib_multi4,  ui->tableWidget_calib_multi5,  ui->tableWidget_calib_multi6,
                   ui->tableWidget_calib_multi7,  ui->tableWidget_calib_multi8,  ui->tableWidget_calib_multi9,
                   ui->tableWidget_calib_multi10, ui->tableWidget_calib_multi11, ui->tableWidget_calib_multi12,
                   ui->tableWidget_calib_multi13, ui->tableWidget_calib_multi14, ui->tableWidget_calib_multi15,
                   ui->tableWidget_calib_multi16};
    // The widget names follow no numeric order, so the position in this list, not the name, tells
    // which page is which. Keep the order when adding or renaming pages.
    boardPages = {ui->widget, ui->tab_7,  ui->tab_8,  ui->tab_9,  ui->tab_10, ui->tab_18, ui->tab_13, ui->tab_28,
                  ui->tab_30, ui->tab_29, ui->tab_5,  ui->tab_6,  ui->tab_12, ui->tab_14, ui->tab_15, ui->tab_16};
    // Fifteen boxes, one fewer than the tables and pages. The numbering starts at 2, so position n
    // holds the box numbered n + 2: position 0 is serial2 and position 14 is serial16.
    boardPortCombos = {ui->comboBox_calib_multi_serial2,  ui->comboBox_calib_multi_serial3,
                       ui->comboBox_calib_multi_serial4,  ui->comboBox_calib_multi_serial5,
                       ui->comboBox_calib_multi_serial6,  ui->comboBox_calib_multi_serial7,
                       ui->comboBox_calib_multi_serial8,  ui->comboBox_calib_multi_serial9,
                       ui->comboBox_calib_multi_serial10, ui->comboBox_calib_multi_serial11,
                       ui->comboBox_calib_multi_serial12, ui->comboBox_calib_multi_serial13,
                       ui->comboBox_calib_multi_serial14, ui->comboBox_calib_multi_serial15,
                       ui->comboBox_calib_multi_serial16};

    expectedCalibFlag = 0;
    init_calib_multi_plot();
    init_dc_power_Widget();
    init_hot_house_Widget();
    setUpAdvancedRun();

    init_auto_resize();

    for (QComboBox *c : allPortCombos())
        setViewAndItemDelegate(c);
    on_pushButton_connect_renew_com_ports_clicked();

    connect(m_settings, &Settings::Send_QString_times, this, &MultiCalib::Send_QString_times);

    // The port labels toggle their link when clicked.
    const QList<QLabel *> portLabels = {ui->label_port_3,  ui->label_port_7,  ui->label_port_10, ui->label_port_11,
                                        ui->label_port_16, ui->label_port_12, ui->label_port_13, ui->label_port_14,
                                        ui->label_port_18, ui->label_port_15, ui->label_port_23, ui->label_port_24,
                                        ui->label_port_25, ui->label_port_26, ui->label_port_27, ui->label_port_17,
                                        ui->label_port_20, ui->label_port_21, ui->label_port_22};
    // These are the 19 labels that eventFilter tests for, fifteen for boards and four for
    // instruments. A new label has to be entered in both places, or its clicks do nothing.
    for (QLabel *l : portLabels)
        l->installEventFilter(this);

    // The state file lies beside the program, whereas m_logFolder is the working directory; the
    // two differ when the program is started from another folder.
    const QString programFolder = QCoreApplication::applicationDirPath();
    selectStateFolder = programFolder + QStringLiteral("/Config");
    selectStateFile = selectStateFolder + QStringLiteral("/selectStateConfig.ini");
    read_select_state();

    // Filling the selector made item 0 current; no quantity shows until the
    // operator picks one.
    totalsQuantity = 30;

    pageTurnTableType = appSettings()->value(QLatin1String(StationSettingsKeys::TurnTableType), "0").toInt();
    qDebug() << "上次选择转台类型：" << pageTurnTableType;
    // Saved text that is no number reads as 0. An index the selector does not have is not passed
    // on, as setCurrentIndex would then clear the selection; pageTurnTableType still keeps the
    // value read.
    if (pageTurnTableType >= 0 && pageTurnTableType < ui->comboBox_TurnTableType->count())
        ui->comboBox_TurnTableType->setCurrentIndex(pageTurnTableType);

    setUpTurntableSide();
    setUpPageSet();
    setUpWorkOrderDialog();
    setUpReplay();
}

MultiCalib::~MultiCalib()
{
    tearDownAll();
    delete m_settings;
    delete ui;
}

void MultiCalib::setClockSource(std::function<double()> source)
{
    m_plots.clock().setSource(std::move(source));
}

double MultiCalib::clockNow() const
{
    return m_plots.now();
}

// Numbers 0 to 3 select an instrument and any other gives nullptr. The page keeps control of the
// worker and ends it in tearDownAll, so a caller must not hold the pointer beyond that.
QObject *MultiCalib::instrumentWorker(int which) const
{
    switch (which) {
    case 0:
        return worker_turn_table;
    case 1:
        return worker_net;
    case 2:
        return worker_hothouse;
    case 3:
        return worker_dc_power;
    default:
        return nullptr;
    }
}

void MultiCalib::tearDownAll()
{
    // The page lives as long as the program: at its end every link thread is
    // ended and waited for, so that no worker outlives the tables it writes.
    QList<QPointer<QThread>> threads;
    for (auto &w : worker_multi)
        threads << StationWorkerLifecycle::tearDown(this, &MultiCalib::deleteObjAndNewNext_Worker_multi, w);
    stopTurntableRun(); // a running script would hold its thread past the wait
    threads << StationWorkerLifecycle::tearDown(this, &MultiCalib::deleteObjAndNewNext_Worker_turn_table,
                                                worker_turn_table);
    threads << StationWorkerLifecycle::tearDown(this, &MultiCalib::deleteObjAndNewNext_Worker_net, worker_net);
    threads << StationWorkerLifecycle::tearDown(this, &MultiCalib::deleteObjAndNewNext_Worker_replay, worker_replay);
    threads << StationWorkerLifecycle::tearDown(this, &MultiCalib::deleteObjAndNewNext_Worker_hothouse,
                                                worker_hothouse);
    threads << StationWorkerLifecycle::tearDown(this, &MultiCalib::deleteObjAndNewNext_Worker_dc_power,
                                                worker_dc_power);
    threads << StationWorkerLifecycle::tearDown(this, &MultiCalib::deleteObjAndNewNext_Worker_ftp, worker_ftp);
    // The waits start only after tearDown has been called for every worker, so the threads can
    // wind down side by side. The limit applies to each thread, so several slow ones add up. A
    // QPointer turns null when its thread object is deleted, so a thread that is already gone
    // leaves no dangling pointer here.
    for (const QPointer<QThread> &t : threads)
        StationWorkerLifecycle::waitFinished(t, 5000);
}

void MultiCalib::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Until the scaler exists there is no factor to apply, and the columns keep the widths they
    // have.
    if (!m_scaler)
        return;
    // Comes before scaleX is read, so that the widths below use the factor of the new size.
    m_scaler->rescale();
    const float sx = m_scaler->scaleX();
    // Sets columns first to last to the width w times the horizontal scale, cut to whole pixels:
    // 49 at a scale of 1.5 gives 73. Columns beyond the table's count are skipped. Each call
    // starts from the unscaled width, not the current one, so rounding does not build up over many
    // resizes.
    auto widths = [sx](QTableView *t, int first, int last, int w) {
        for (int c = first; c <= last && c < t->horizontalHeader()->count(); ++c)
            t->setColumnWidth(c, int(w * sx));
    };
    widths(ui->tableWidget_calib_multi_total, 0, 0, 100);
    widths(ui->tableWidget_calib_multi_total, 1, 16, 49);
    for (QTableWidget *t : boardTables) {
        widths(t, 0, 0, 100);
        widths(t, 1, 16, 56);
    }
    widths(m_shieldGrid, 0, 16, 60);
}

bool MultiCalib::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first because the cast to QMouseEvent is valid only for mouse events.
    // Presses and other buttons fall through to the base class.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const QList<QLabel *> boards = {ui->label_port_3,  ui->label_port_7,  ui->label_port_10, ui->label_port_11,
                                        ui->label_port_16, ui->label_port_12, ui->label_port_13, ui->label_port_14,
                                        ui->label_port_18, ui->label_port_15, ui->label_port_23, ui->label_port_24,
                                        ui->label_port_25, ui->label_port_26, ui->label_port_27};
        // The position in the list is the board number passed on: label_port_3 gives 0 and
        // label_port_27 gives 14. For an object that is no label the cast gives null, which is not
        // in the list, so the result is -1 and the instrument tests follow.
        const int board = boards.indexOf(qobject_cast<QLabel *>(watched));
        if (board >= 0) {
            on_clicked_pushButton_connect_calib_multi_serial(uint8_t(board));
            // Returning true ends the event here, so the label itself does not receive the
            // release.
            return true;
        }
        if (watched == ui->label_port_17) {
            on_clicked_pushButton_connect_calib_multi_turn_table();
            return true;
        }
        if (watched == ui->label_port_20) {
            on_clicked_pushButton_connect_calib_multi_net();
            return true;
        }
        if (watched == ui->label_port_21) {
            on_clicked_pushButton_connect_calib_hot_house_ctrl();
            return true;
        }
        if (watched == ui->label_port_22) {
            on_clicked_pushButton_connect_dc_power_ctrl();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
