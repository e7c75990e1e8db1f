// Station page: the refresh cycle, the board tables, the totals table in its
// two layouts, the one-second status summary, the clear and the record label.
// The rules themselves are BoardJudgement and TotalsSummary; this file paints.
#include "MultiCalib.h"
#include "ui_MultiCalib.h"

#include "LinkState.h"
#include "StationSettings.h"
#include "StationState.h"
#include "TableView.h"
#include "TotalsSummary.h"

#include <QDebug>
#include <cstring>

namespace {
constexpr int kImus = ImuStatusTable::kImus;
// The quantity layout: rows 0 to 15 hold one board each, row 16 the versions and row 17 the serial
// numbers.
constexpr int kQuantityRows = 20;
constexpr int kQuantityVersionRow = 16;
constexpr int kQuantitySerialRow = 17;
constexpr int kClearedBoardRows = 30;

// A plain mark gives an empty brush, which returns the cell to the table's own background; this is
// how an old colour disappears.
QBrush brushOf(CellMark mark)
{
    switch (mark) {
    case CellMark::Yellow:
        return QBrush(Qt::yellow);
    case CellMark::Red:
        return QBrush(Qt::red);
    case CellMark::Gray:
        return QBrush(Qt::lightGray);
    default:
        return QBrush();
    }
}

} // namespace

// Takes the board counted from 0. The flag must be exactly 1; other values count as not linked.
bool MultiCalib::linkUp(int board) const
{
    // Board 1 also while a replay feeds its row.
    return portConnectedFlag[size_t(board)].load() == 1 || (board == 0 && replayBoardLinked);
}

void MultiCalib::setCell(QTableWidget *table, int row, int column, const QString &text, CellMark mark)
{
    // In place: a refresh rewrites the text and resets the colour of every
    // cell it writes, so a colour lasts until the next refresh.
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem(text);
        item->setBackground(brushOf(mark));
        table->setItem(row, column, item);
        return;
    }
    // Text and colour are set only when they differ, which spares the table a change notice and a
    // repaint for each unchanged cell.
    if (item->text() != text)
        item->setText(text);
    const QBrush brush = brushOf(mark);
    if (item->background() != brush)
        item->setBackground(brush);
}

// The refresh cycle, called for incoming data and slowed by two clocks. The first drops calls that
// come too soon; the second paces the judging and painting. Board tables come before the totals,
// because the quantity layout reads the m_lastRows they leave behind.
void MultiCalib::display_calib_multi()
{
    const double t = clockNow();
    if (!m_acceptClock.due(t))
        return;
    updateImuPage();
    // Samples are taken only while the IMU page is in front, so the curves have a gap for the time
    // it was hidden.
    if (imuPlotEnabled.load() && ui->tabWidget_top->currentWidget() == ui->tab_imu)
        feedPlots(t);
    if (m_plots.labelClock().due(t)) {
        // calib_multi_table() adds to these counts, so they start from zero each round; otherwise
        // one lasting failure would grow with every refresh.
        boardFailCount.fill(0);
        for (int b = 0; b < 16; ++b)
            calib_multi_table(b);
        // A run end that set the expected flag shows the summary, also when
        // it set the same flag as the run before (a second Allan retest).
        const uint64_t runEnd = expectedCalibFlag.settings.load();
        // Compares the count of settings, not the flag's value. If the count goes from 3 to 4 with
        // the same flag, the summary still appears. Once the count is remembered, a quantity the
        // operator picks afterwards stays on screen until the next run end.
        if (expectedCalibFlag.load() != 0 && runEnd != m_summaryForRunEnd)
            showSummaryLayout();
        m_summaryForRunEnd = runEnd;
        if (m_summaryShown)
            calib_multi_table_total();
        else
            calib_multi_table_total(totalsQuantity);
    }
}

// Brings the tab into line with the setting and does nothing when they already agree.
void MultiCalib::updateImuPage()
{
    QTabWidget *top = ui->tabWidget_top;
    const int at = top->indexOf(ui->tab_imu);
    if (imuPlotEnabled.load() && !imuTabShown) {
        // Place 7 is limited to the present number of tabs, so with five tabs the page is added at
        // the end.
        if (at < 0)
            top->insertTab(qMin(7, top->count()), ui->tab_imu, QStringLiteral("IMU"));
        imuTabShown = true;
    } else if (!imuPlotEnabled.load() && imuTabShown) {
        if (at >= 0)
            top->removeTab(at);
        imuTabShown = false;
    }
}

// Judges one board and paints its table. An unlinked board is skipped: its cells keep their last
// content, and its fail count stays at the zero set at the start of the round.
void MultiCalib::calib_multi_table(int table_index)
{
    const int b = table_index;
    if (b < 0 || b >= 16 || !linkUp(b))
        return;
    const ImuStatusTable::Board board = imuStatusTable.board(b);
    // Kept for the totals, so both tables show the result of the same judgement.
    m_lastRows[size_t(b)] = judgeBoard(board, shieldMask[size_t(b)], expectedCalibFlag.load(),
                                       lastI2cLossCount[size_t(b)]);
    boardFailCount[size_t(b)] += m_lastRows[size_t(b)].failCount;
    paintBoardRows(b, m_lastRows[size_t(b)]);
}

void MultiCalib::paintBoardRows(int board, const BoardTableRows &rows)
{
    QTableWidget *table = boardTables.at(board);
    // Repainting is held back while the cells are written, so the table is drawn once and not in
    // between.
    table->setUpdatesEnabled(false);
    for (int line = 0; line < kBoardTableRows; ++line)
        for (int i = 0; i < kImus; ++i)
            setCell(table, line, i + 1, rows.text[line][i], rows.mark[line][i]);
    table->setUpdatesEnabled(true);
}

// Shows one quantity for all boards: row b is the board and column i + 1 the IMU. With q = 2,
// board index 4 and IMU index 6, text[2][6] goes to row 4, column 7. Colours are not carried over,
// and rows of unlinked boards are left alone.
void MultiCalib::calib_multi_table_total(int comboBoxCalibMultiTotalCurrentIndex)
{
    const int q = comboBoxCalibMultiTotalCurrentIndex;
    if (q < 0 || q >= kTotalsQuantities)
        return;
    QTableWidget *table = ui->tableWidget_calib_multi_total;
    table->setUpdatesEnabled(false);
    for (int b = 0; b < 16; ++b) {
        if (!linkUp(b))
            continue;
        for (int i = 0; i < kImus; ++i)
            setCell(table, b, i + 1, m_lastRows[size_t(b)].text[q][i], CellMark::Plain);
    }
    table->setUpdatesEnabled(true);
}

// The data is copied only for linked boards, so a reader must look at linked before using it.
std::array<SummaryBoard, 16> MultiCalib::summaryBoards() const
{
    std::array<SummaryBoard, 16> boards;
    for (int b = 0; b < 16; ++b) {
        boards[size_t(b)].linked = linkUp(b);
        boards[size_t(b)].alive = boardAlive[size_t(b)];
        if (boards[size_t(b)].linked)
            boards[size_t(b)].data = imuStatusTable.board(b);
        boards[size_t(b)].shielded = shieldMask[size_t(b)];
    }
    return boards;
}

// Besides the label it sets aliveImuTotal, which the summary takes as an input.
void MultiCalib::showAliveTotal(const std::array<SummaryBoard, 16> &boards)
{
    aliveImuTotal = countAliveImus(boards.data());
    ui->label_result_total_num->setText(QString::number(aliveImuTotal));
}

void MultiCalib::check_total_imu_num_alive()
{
    showAliveTotal(summaryBoards());
}

// Fills the summary layout. In the quantity layout it must not write, since the same row numbers
// there stand for boards.
void MultiCalib::calib_multi_table_total()
{
    if (!m_summaryShown)
        return;
    // One copy of the boards' rows serves the count and the summary.
    const std::array<SummaryBoard, 16> boards = summaryBoards();
    // Must come before summarizeTotals(), which is given the aliveImuTotal set here.
    showAliveTotal(boards);
    const TotalsSummary s = summarizeTotals(boards.data(), expectedCalibFlag.load(), aliveImuTotal);
    QTableWidget *table = ui->tableWidget_calib_multi_total;
    table->setUpdatesEnabled(false);
    for (int row = 0; row < 64; ++row) {
        // Rows the summary did not fill keep their cells, among them texts put there by
        // writeIdentityCells().
        if (!s.rowWritten[row])
            continue;
        for (int i = 0; i < kImus; ++i)
            setCell(table, row, i + 1, s.text[row][i], s.mark[row][i]);
    }
    table->setUpdatesEnabled(true);
    // Without new statistics the labels go on showing those of an earlier round.
    if (s.statsWritten) {
        ui->label_result_ng_position->setText(s.ngList);
        ui->label_result_ng_num->setText(s.ngNum);
        ui->label_result_ok_num->setText(s.okNum);
        ui->label_result_ok_percent->setText(s.okPercent);
    }
}

void MultiCalib::showSummaryLayout()
{
    QTableWidget *table = ui->tableWidget_calib_multi_total;
    // Going through zero rows deletes the items of the quantity layout, captions included, before
    // the summary's rows are made.
    table->setRowCount(0);
    table->setRowCount(kSummaryRows);
    const QStringList names = summaryRowNames();
    for (int r = 0; r < names.size(); ++r)
        table->setItem(r, 0, new QTableWidgetItem(names.at(r)));
    m_summaryShown = true;
    // The run end it was shown for: the next refresh does not build it again.
    m_summaryForRunEnd = expectedCalibFlag.settings.load();
    // Only after m_summaryShown is set, as writeIdentityCells() chooses its rows by that flag.
    for (int b = 0; b < 16; ++b)
        writeIdentityCells(b);
}

// In these two rows a column stands for a board, not for an IMU: board index 3 writes to column 4.
// setItem() deletes the item it replaces. A board that is not alive leaves its cells untouched.
void MultiCalib::writeIdentityCells(int board)
{
    if (!boardAlive[size_t(board)])
        return;
    QTableWidget *table = ui->tableWidget_calib_multi_total;
    const int versionRow = m_summaryShown ? kSummaryVersionRow : kQuantityVersionRow;
    const int serialRow = m_summaryShown ? kSummarySerialRow : kQuantitySerialRow;
    table->setItem(versionRow, board + 1, new QTableWidgetItem(boardVersionTexts[size_t(board)]));
    table->setItem(serialRow, board + 1, new QTableWidgetItem(boardSerialNumbers[size_t(board)]));
}

// Switches to the quantity layout and builds only its captions, such as "name-1" to "name-16"; the
// next refresh fills in the values. An index of -1 is stored too, but calib_multi_table_total(int)
// then writes nothing.
void MultiCalib::on_comboBox_calib_multi_total_currentIndexChanged(int index)
{
    QTableWidget *table = ui->tableWidget_calib_multi_total;
    for (int r = table->rowCount() - 1; r >= 0; --r)
        table->removeRow(r);
    table->setRowCount(kQuantityRows);
    const QString name = ui->comboBox_calib_multi_total->currentText();
    for (int b = 0; b < 16; ++b)
        table->setItem(b, 0, new QTableWidgetItem(name + QLatin1Char('-') + QString::number(b + 1)));
    table->setItem(kQuantityVersionRow, 0, new QTableWidgetItem(QStringLiteral("底板版本号")));
    table->setItem(kQuantitySerialRow, 0, new QTableWidgetItem(QStringLiteral("底板序列号")));
    totalsQuantity = index;
    m_summaryShown = false;
    // The version and serial cells stay empty until the boards answer again:
    // texts kept from earlier answers may be of boards no longer there.
}

// Empties the tables and also the data behind them. Clearing the cells alone would not last,
// because the next refresh would paint the old records of a linked board again.
void MultiCalib::clear_calib_multi_table()
{
    // Every row of either layout: the summary's temperature, version and
    // serial rows too, so that boards no longer connected show nothing.
    QTableWidget *total = ui->tableWidget_calib_multi_total;
    const int totalRows = total->rowCount();
    // Column 0 is left out, so the captions survive. A new item removes the text and the colour
    // together.
    for (int r = 0; r < totalRows; ++r)
        for (int c = 1; c <= kImus; ++c)
            total->setItem(r, c, new QTableWidgetItem);
    for (QTableWidget *t : boardTables) {
        const int rows = qMin(kClearedBoardRows, t->rowCount());
        for (int r = 0; r < rows; ++r)
            for (int c = 1; c <= kImus; ++c)
                t->setItem(r, c, new QTableWidgetItem);
    }
    // The totals are painted from these rows, so they must not keep texts from before the clear.
    for (auto &rows : m_lastRows)
        rows = BoardTableRows();
    // Only the IMU records are zeroed, through update(); other fields of a board's row are not
    // touched here.
    for (int row = 0; row < ImuStatusTable::kBoards; ++row)
        imuStatusTable.update(row, [](ImuStatusTable::Board &b) { std::memset(b.imu, 0, sizeof b.imu); });
}

// Brings the shield grid into shieldMask, which the judgement and the summary read. A change in
// the grid therefore reaches them up to a second later.
void MultiCalib::calib_multi_ackTimeout()
{
    for (int b = 0; b < 16; ++b)
        shieldMask[size_t(b)] = m_shieldGrid->shieldedImus(b);
    // Boards are numbered from 1 in the log text and from 0 in the arrays. The fail counts are
    // those of the latest refresh round.
    for (int n = 1; n <= 16; ++n)
        emit signal_log(73, boardStateText(n, boardAlive[size_t(n - 1)], linkUp(n - 1), boardFailCount[size_t(n - 1)]));
}

void MultiCalib::on_tabWidget_bottom_currentChanged(int index)
{
    qDebug() << "页面:" << index;
    QWidget *page = ui->tabWidget_bottom->widget(index);
    // The test for a page keeps an invalid index, for which widget() gives null, from matching a
    // shield grid that is null as well.
    if (page == ui->tab_11 || (page && page == m_shieldGrid)) {
        emit signal_label_record_visible(0);
        qDebug() << "串口/屏蔽页";
    } else {
        emit signal_label_record_visible(1);
    }
}
