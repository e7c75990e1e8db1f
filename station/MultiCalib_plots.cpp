// Station page: set-up of the shield page, the status timer, the selectors, the
// tables' shapes and the three live plots, and the plots' feed.
#include "MultiCalib.h"
#include "ui_MultiCalib.h"

#include "LinkState.h"
#include "TableView.h"
#include "TotalsSummary.h"

#include <QHeaderView>
#include <QTimer>
#include <cmath>
#include <qcustomplot.h>

namespace {
constexpr int kImus = ImuStatusTable::kImus;
// Width of the visible time axis; feedPlots() also drops points by it, so both uses must agree.
constexpr double kPlotWindowSecs = 10.0;

// Pen of IMU 1 … 16; IMUs 4 and 13 share dark red, 15 and 16 draw black.
const QVector<Qt::GlobalColor> kImuColours = {
    Qt::red,     Qt::blue,   Qt::green,      Qt::darkRed,   Qt::gray,    Qt::darkMagenta, Qt::darkGreen, Qt::cyan,
    Qt::magenta, Qt::yellow, Qt::darkYellow, Qt::lightGray, Qt::darkRed, Qt::darkBlue,    Qt::black,     Qt::color1,
};

// The first caption heads the name column, and IMU index i then stands in column i + 1. The
// cell-writing loops rely on that offset.
QStringList imuHeaders(const QString &first)
{
    QStringList h{first};
    for (int i = 1; i <= kImus; ++i)
        h << QStringLiteral("IMU%1").arg(i);
    return h;
}
} // namespace

// Meant to run once per page: a second call would add another shield page and double the selector
// entries. boardTables must already hold 16 tables, as at(b) below relies on it.
void MultiCalib::init_calib_multi_plot()
{
    // Made without a parent; addTab() hands it to the tab widget, which then owns it.
    m_shieldGrid = new TableView;
    ui->tabWidget_bottom->addTab(m_shieldGrid, QStringLiteral("屏蔽"));

    m_statusTimer = new QTimer(this);
    connect(m_statusTimer, &QTimer::timeout, this, &MultiCalib::calib_multi_ackTimeout, Qt::UniqueConnection);
    // Each second calib_multi_ackTimeout() copies the shield grid into shieldMask and logs the
    // boards' states.
    m_statusTimer->start(1000);

    ui->tabWidget_top->setCurrentIndex(0);
    // The IMU page shows only while the setting "打开IMU显示" is on.
    ui->tabWidget_top->removeTab(ui->tabWidget_top->indexOf(ui->tab_imu));
    // removeTab() takes the page out without deleting it, so updateImuPage() can insert it again.
    // The flag must match the tab's real state, because that method acts only on a difference
    // between the flag and the setting.
    imuTabShown = false;

    // The order is part of the logic: feedPlots() uses entries 0 to 2 as an index into the x, y, z
    // values and takes entry 3 as the norm. The gyro selector below follows the same rule.
    ui->comboBox_module_35->addItems({QStringLiteral("ax"), QStringLiteral("ay"), QStringLiteral("az"),
                                      QStringLiteral("norm")});
    ui->comboBox_module_34->addItems({QStringLiteral("gx"), QStringLiteral("gy"), QStringLiteral("gz"),
                                      QStringLiteral("norm")});
    ui->comboBox_module_36->addItem(QStringLiteral("temp"));
    for (QComboBox *c : {ui->comboBox_neihuan_manual, ui->comboBox_waihuan_manual})
        c->addItems({QStringLiteral("位置指令"), QStringLiteral("速率指令")});

    ui->neihuan_target_pos_manual->setText(QStringLiteral("0"));
    ui->waihuan_target_pos_manual->setText(QStringLiteral("0"));
    ui->neihuan_target_vel_manual->setText(QStringLiteral("100"));
    ui->waihuan_target_vel_manual->setText(QStringLiteral("100"));
    for (QWidget *w : {ui->neihuan_target_pos_manual, ui->waihuan_target_pos_manual, ui->neihuan_target_vel_manual,
                       ui->waihuan_target_vel_manual})
        w->setEnabled(true);
    for (QWidget *w : {ui->neihuan_current_pos_manual, ui->neihuan_current_vel_manual, ui->waihuan_current_pos_manual,
                       ui->waihuan_current_vel_manual})
        w->setEnabled(false);

    // The order accel, gyro, temp fixes which block of series each plot draws; feedPlots() counts
    // on plot p showing the series from p * kImus on.
    stationPlots = {ui->calib_multi_plot1, ui->calib_multi_plot2, ui->calib_multi_plot3};
    QStringList graphNames;
    for (int i = 1; i <= kImus; ++i)
        graphNames << QString::number(i);
    const struct {
        const char *label;
        double lower, upper;
    } axes[3] = {{"accel", -5, 5}, {"gyro", -100, 100}, {"temp", -50, 100}};
    for (int p = 0; p < 3; ++p) {
        ScrollingPlot::setupPlot(stationPlots.at(p), QLatin1String(axes[p].label), axes[p].lower, axes[p].upper,
                                 graphNames, kImuColours);
        stationPlots.at(p)->legend->setVisible(false);
    }

    // The totals table starts in the summary layout, with the row names in column 0 and 16 value
    // columns after it.
    QTableWidget *total = ui->tableWidget_calib_multi_total;
    total->setRowCount(kSummaryRows);
    total->setColumnCount(17);
    total->setHorizontalHeaderLabels(imuHeaders(QStringLiteral("类别")));
    const QStringList names = summaryRowNames();
    for (int r = 0; r < names.size(); ++r)
        total->setItem(r, 0, new QTableWidgetItem(names.at(r)));
    total->verticalHeader()->setDefaultSectionSize(22);
    total->show();

    for (int b = 0; b < 16; ++b) {
        QTableWidget *t = boardTables.at(b);
        // The rows must exist before the names are set, since a table ignores an item placed
        // outside its size.
        t->setRowCount(40);
        t->setColumnCount(17);
        t->setHorizontalHeaderLabels(imuHeaders(QStringLiteral("类别(%1)").arg(b + 1)));
        for (int r = 0; r < kBoardTableRows; ++r)
            t->setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(boardTableRowNames[r])));
        t->verticalHeader()->setDefaultSectionSize(22);
        t->show();
    }

    // The entries repeat the first rows of a board table in order, so the selected index is at
    // once the row that calib_multi_table_total(int) reads from each board.
    QStringList quantities;
    for (int r = 0; r < kTotalsQuantities; ++r)
        quantities << QString::fromUtf8(boardTableRowNames[r]);
    ui->comboBox_calib_multi_total->addItems(quantities);
    ui->comboBox_calib_multi_total->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    m_plots.clock().start();
}

// Appends a sample for each IMU of the board whose page is open, and redraws. Appending and
// redrawing have separate clocks: with no board page open nothing is added, yet the window still
// moves on and old points leave it.
void MultiCalib::feedPlots(double t)
{
    // Gives -1 when the open page belongs to no board, such as the shield page.
    const int board = boardPages.indexOf(ui->tabWidget_bottom->currentWidget());
    if (m_plots.appendClock().due(t) && board >= 0) {
        const ImuStatusTable::Board row = imuStatusTable.board(board);
        // A changed selection applies to new points only; those already appended keep the old
        // quantity until they leave the window.
        const int accelPick = ui->comboBox_module_35->currentIndex();
        const int gyroPick = ui->comboBox_module_34->currentIndex();
        m_plots.makeRoom();
        for (int i = 0; i < kImus; ++i) {
            const ImuStatusRecord &r = row.imu[i];
            const float acc[3] = {r.accx, r.accy, r.accz};
            const float gyro[3] = {r.gyrox, r.gyroy, r.gyroz};
            const float accNorm = std::sqrt(acc[0] * acc[0] + acc[1] * acc[1] + acc[2] * acc[2]);
            const float gyroNorm = std::sqrt(gyro[0] * gyro[0] + gyro[1] * gyro[1] + gyro[2] * gyro[2]);
            // Both "norm" (3) and an empty selection (-1) fall through to the norm. For
            // accelerations 0, 3 and 4 the norm is 5.
            const float a = accelPick >= 0 && accelPick < 3 ? acc[accelPick] : accNorm;
            const float g = gyroPick >= 0 && gyroPick < 3 ? gyro[gyroPick] : gyroNorm;
            // The series lie in three blocks of 16: acceleration 0 to 15, gyro 16 to 31,
            // temperature 32 to 47. The gyro value of IMU 3 (i = 2) goes to series 18, which plot
            // p = 1 finds again as 1 * 16 + 2.
            m_plots.series(i).append(t, double(a));
            m_plots.series(kImus + i).append(t, double(g));
            m_plots.series(2 * kImus + i).append(t, double(r.temp));
        }
    }
    // At t = 25 s the points before 15 s go, and each plot is moved to the same ten seconds.
    if (m_plots.refreshClock().due(t)) {
        // Points left of the window can no longer be seen: they are dropped.
        m_plots.dropBefore(t - kPlotWindowSecs);
        for (int p = 0; p < 3; ++p) {
            QCustomPlot *plot = stationPlots.at(p);
            for (int i = 0; i < kImus; ++i)
                m_plots.showSeries(plot, i, p * kImus + i);
            ScrollingPlot::scrollTo(plot, t, kPlotWindowSecs, 0);
        }
    }
}
