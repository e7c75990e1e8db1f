/*
 * Shows and judges the records of an 835 module and supplies the steps that differ from the shared
 * timed test. A record enters through display_835e_test, which feeds the level plots and, at the
 * pace of the refresh clock, fills the table, reddens failing cells and raises faultCount. The
 * timer enters through _ackTimeout_835e, and the base calls back into resetForTest, timedSteps and
 * judge. The two paths meet in the test state: records gather maxTimeStamp, maxLevels and
 * statusSeen, the tick sets rebootSent, and judge turns all of it into a verdict and one log line.
 */
#include "Factory_835_Dlg.h"
#include "ui_Factory_835_Dlg.h"

#include "CommandIds.h"
#include "Factory835Rules.h"
#include "FactoryPlotLegend.h"
#include "LinkState.h"
#include "ProductionRegister.h"

#include <QDebug>
#include <QTableWidgetItem>
#include <qcustomplot.h>

#include <algorithm>

namespace R = Factory835Rules;

namespace {
// More than a colour: isRed compares a cell's background with it, so markRed and isRed must go on
// using the same constant.
const QColor kFailColour(Qt::red);
const QColor kPassColour(Qt::green);

constexpr int kSeriesCap = 300;
// The levels take rows 7 to 12 of columns 1 to 4, below the seven value rows 0 to 6, which makes
// the 13 of kRows. kStatusColumn is also 7 but counts columns, so the two can change
// independently.
constexpr int kLevelRow0 = 7;
constexpr int kStatusColumn = 7;
constexpr int kRows = 13;

// Names the log's columns in the order in which resultLine writes its values: 21 fixed names, then
// 24 level maxima. A column added here needs its value at the same place there, or every later
// value lands under the wrong name.
QString header835()
{
    QStringList h{QStringLiteral("test"), QStringLiteral("sn"), QStringLiteral("result"), QStringLiteral("start"),
                  QStringLiteral("operator"), QStringLiteral("software"), QStringLiteral("hardware"),
                  QStringLiteral("model"), QStringLiteral("tests"), QStringLiteral("passes"),
                  QStringLiteral("fails"), QStringLiteral("sys_clk"), QStringLiteral("status_a"),
                  QStringLiteral("status_b"), QStringLiteral("status_c"), QStringLiteral("status_d"),
                  QStringLiteral("status_seen"), QStringLiteral("detect1"), QStringLiteral("detect2"),
                  QStringLiteral("detect3"), QStringLiteral("reboot_failed")};
    // The group is the outer loop, as in maxLevels[g * 6 + k]: max_level_1_2 names element 8.
    for (int g = 0; g < 4; ++g)
        for (int k = 0; k < 6; ++k)
            h << QStringLiteral("max_level_%1_%2").arg(g).arg(k);
    return h.join(QLatin1Char(','));
}
} // namespace

// The base is built before ui exists, so it gets only constants here and the widgets later through
// bindForm. The 24 series are four groups of six levels.
Factory_835_Dlg::Factory_835_Dlg(QWidget *parent)
    : FactoryTestPage({QStringLiteral("log/FACTORY_835_LOG"), QStringLiteral("835_"), header835(), 24, kSeriesCap,
                       CommandIds::StreamFactory835, R::kSilenceSecs},
                      parent),
      ui(new Ui::Factory_835_Dlg)
{
    ui->setupUi(this);
    bindForm({ui->label_835e_test_current_status, ui->progressBar_ahrs_835e_test, ui->textEdit_835e_test_user_name,
              ui->ahrs_v3v4_test1, ui->ahrs_v3v4_test2, ui->ahrs_v3v4_test3});
    // The position in this array is the level index k. Each plot draws one level with a curve for
    // each of the four groups.
    m_plots = {ui->ahrs_835e_test_plot_1, ui->ahrs_835e_test_plot_2, ui->ahrs_835e_test_plot_3,
               ui->ahrs_835e_test_plot_11, ui->ahrs_835e_test_plot_12, ui->ahrs_835e_test_plot_13};
    const QVector<Qt::GlobalColor> colours{Qt::red, Qt::blue, Qt::darkGreen, Qt::magenta};
    for (int k = 0; k < 6; ++k)
        ScrollingPlot::setupPlot(m_plots[size_t(k)], QStringLiteral("level %1").arg(k), 0, 0.2,
                                 {QStringLiteral("g1"), QStringLiteral("g2"), QStringLiteral("g3"),
                                  QStringLiteral("g4")},
                                 colours);
    for (QCustomPlot *p : m_plots)
        putLegendInOneRow(p);

    ui->tableWidget_835e->setHorizontalHeaderLabels({QStringLiteral("项目"), QStringLiteral("组1"),
                                                      QStringLiteral("组2"), QStringLiteral("组3"),
                                                      QStringLiteral("组4"), QString(), QStringLiteral("项目"),
                                                      QStringLiteral("值")});
    ui->tableWidget_835e->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->tableWidget_835e->horizontalHeader()->setStretchLastSection(true);
    // Every cell exists from the start, so a judgement can always colour it.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < ui->tableWidget_835e->columnCount(); ++c)
            ui->tableWidget_835e->setItem(r, c, new QTableWidgetItem);
    // Comes after the cells are created, because setCell silently skips a cell that does not
    // exist.
    fillCaptions();

    connect(&tickTimer(), &QTimer::timeout, this, &Factory_835_Dlg::_ackTimeout_835e);
    // The last argument marks a call made while the page is built; create_db_835e sets up the same
    // register without it.
    setUpRegister(QStringLiteral("factory_835"), ProductionRegister::kFile835, ProductionRegister::kTable835, true);
    init_auto_resize();
}

Factory_835_Dlg::~Factory_835_Dlg()
{
    delete ui;
}

// Captions sit in columns 0 and 6, which clear_835e_test leaves alone, so writing them once is
// enough.
void Factory_835_Dlg::fillCaptions()
{
    for (int k = 0; k < 7; ++k)
        setCell(k, 0, QStringLiteral("数值%1").arg(k));
    for (int k = 0; k < 6; ++k)
        setCell(kLevelRow0 + k, 0, QStringLiteral("幅值%1").arg(k));
    // This order fixes the status rows that the live display and the judgement address by number:
    // 0 is the time stamp, 3 to 5 the detect states, 6 to 9 the statuses A to D.
    const QStringList status{QStringLiteral("时间标"), QStringLiteral("系统时钟"), QStringLiteral("状态E"),
                             QStringLiteral("检测1"),  QStringLiteral("检测2"),    QStringLiteral("检测3"),
                             QStringLiteral("状态A"),  QStringLiteral("状态B"),    QStringLiteral("状态C"),
                             QStringLiteral("状态D"),  QStringLiteral("状态F")};
    for (int r = 0; r < status.size(); ++r)
        setCell(r, 6, status.at(r));
}

void Factory_835_Dlg::init_auto_resize()
{
    rescaleOver({ui->tabWidget_2, ui->tableWidget_835e, m_plots[0], m_plots[1], m_plots[2], m_plots[3], m_plots[4],
                 m_plots[5]});
}

void Factory_835_Dlg::replot()
{
    ScrollingPlot::replotAll({m_plots[0], m_plots[1], m_plots[2], m_plots[3], m_plots[4], m_plots[5]});
}

// --------------------------------------------------------------- table cells

QTableWidgetItem *Factory_835_Dlg::cell(int row, int column) const
{
    return ui->tableWidget_835e->item(row, column);
}

void Factory_835_Dlg::setCell(int row, int column, const QString &text)
{
    if (QTableWidgetItem *c = cell(row, column))
        c->setText(text);
}

void Factory_835_Dlg::markRed(int row, int column)
{
    if (QTableWidgetItem *c = cell(row, column))
        c->setBackground(kFailColour);
}

// A blanked cell has no brush, so the style is tested before the colour. A missing cell counts as
// not red.
bool Factory_835_Dlg::isRed(int row, int column) const
{
    const QTableWidgetItem *c = cell(row, column);
    return c && c->background().style() != Qt::NoBrush && c->background().color() == kFailColour;
}

// --------------------------------------------------------------- live records

void Factory_835_Dlg::display_835e_test()
{
    // Must come first: it also sets lastUpdateTime, read just below. A refused record changes
    // neither the table nor the fault count, so a module already judged keeps its result on
    // screen.
    if (!recordArrived())
        return;
    const double now = lastUpdateTime;
    const Factory835Fields f = readFactory835(factory835TestRecord.read());

    const double x = m_plot.now();
    if (m_plot.appendClock().due(x)) {
        m_plot.makeRoom();
        // Series g * 6 + k holds level k of group g, so group 2, level 3 goes to series 15.
        for (int g = 0; g < 4; ++g)
            for (int k = 0; k < 6; ++k)
                m_plot.series(g * 6 + k).append(x, double(float(f.sensorLevels[g][k]) / 1000.0f));
    }
    // All judging sits inside this refresh. Records that arrive between two refreshes are neither
    // judged nor taken into the maxima.
    if (m_plot.refreshClock().due(x)) {
        for (int k = 0; k < 6; ++k) {
            // Plot 2, for example, shows series 2, 8, 14 and 20.
            for (int g = 0; g < 4; ++g)
                m_plot.showSeries(m_plots[size_t(k)], g, g * 6 + k);
            ScrollingPlot::scrollTo(m_plots[size_t(k)], x, 5.0, 4);
        }

        // Checked on each refresh, so a lasting fault is counted again and again. faultCount tells
        // how often something was found wrong, not how many things are; judge only asks whether it
        // is zero.
        const bool softwareWrong = !R::softwareOk(f.softwareVersion);
        if (softwareWrong)
            ++faultCount;
        emit displayVersionToMain(QString::number(f.softwareVersion), QString::number(f.hardwareVersion),
                                  QString::number(f.snPart0), QString::number(f.snPart1),
                                  QString::number(f.snPart2), R::boardText(f.modelWord), QStringLiteral("0"),
                                  QStringLiteral("0"), QStringLiteral("0"), softwareWrong ? 1 : 0);
        snText = factorySnText(f);
        // The maximum survives a drop of the stamp: 4000, 5000, 300 leaves 5000. judge compares
        // the last stamp with it to recognise the restart.
        maxTimeStamp = std::max(maxTimeStamp, f.timeStampMs);

        setCell(0, kStatusColumn, QString::number(f.timeStampMs));
        const double t = now - startTime;
        for (int g = 0; g < 4; ++g) {
            const int column = g + 1;
            for (int k = 0; k < 6; ++k)
                setCell(k, column, num6(double(f.sensorValues[g][k]) / 1000.0));
            // The seventh value has its own scale: a raw 2500 shows as 25 here but as 2.5 in the
            // rows above.
            setCell(6, column, num6(double(f.sensorValues[g][6]) / 100.0));
            for (int k = 0; k < 6; ++k) {
                const int row = kLevelRow0 + k;
                const uint16_t v = f.sensorLevels[g][k];
                // The text is written before the cell can turn red and not afterwards, so a red
                // cell keeps the value that first failed.
                if (!isRed(row, column))
                    setCell(row, column, num6(double(float(v) / 1000.0f)));
                // Judged only inside a running test's window.
                if (running && !judged && R::levelFault(k, v, t)) {
                    markRed(row, column);
                    ++faultCount;
                }
            }
        }
        // Kept in raw units; resultLine divides by 1000.
        for (int g = 0; g < 4; ++g)
            for (int k = 0; k < 6; ++k)
                maxLevels[g * 6 + k] = std::max(maxLevels[g * 6 + k], float(f.sensorLevels[g][k]));

        // Once the reboot command is out, these cells keep their last values and the clock and
        // detect states are no longer judged.
        if (!rebootSent) {
            // Row 0 is written separately above, so row r shows values[r - 1]: status F,
            // values[9], is in row 10.
            const uint32_t values[10] = {f.sysClock,     f.statusE, f.detectState1, f.detectState2, f.detectState3,
                                         f.statusA,      f.statusB, f.statusC,      f.statusD,      f.statusF};
            for (int r = 1; r <= 10; ++r)
                if (!isRed(r, kStatusColumn))
                    setCell(r, kStatusColumn, QString::number(values[r - 1]));
            if (!R::clockOk(f.sysClock)) {
                markRed(1, kStatusColumn);
                ++faultCount;
            }
            // Latches: one refresh with the value 1 before the reboot is enough for the whole
            // test.
            if (f.statusE == 1)
                statusSeen = true;
            const uint8_t detect[3] = {f.detectState1, f.detectState2, f.detectState3};
            for (int i = 0; i < 3; ++i) {
                if (R::detectFault(detect[i], f.timeStampMs)) {
                    markRed(3 + i, kStatusColumn);
                    ++faultCount;
                    if (i == 0)
                        qDebug() << "_835e_test_rev_detect_error";
                }
            }
        }
        // Outside the block above, so these four are judged after the reboot as well.
        const uint8_t status[4] = {f.statusA, f.statusB, f.statusC, f.statusD};
        for (int i = 0; i < 4; ++i) {
            if (!R::statusOk(i, status[i])) {
                markRed(6 + i, kStatusColumn);
                ++faultCount;
            }
        }
    }
    showCounts();
}

// --------------------------------------------------------------- timed test

void Factory_835_Dlg::_ackTimeout_835e()
{
    runTick();
}

// clear_835e_test does not touch maxLevels or the two step flags, so they are reset here. A
// rebootSent left over from the last module would suppress this one's reboot and make
// silenceExpected true from the start.
void Factory_835_Dlg::resetForTest()
{
    clear_835e_test();
    std::fill(std::begin(maxLevels), std::end(maxLevels), 0.0f);
    rebootSent = false;
    timeStampRead = false;
}

void Factory_835_Dlg::timedSteps(double t, double)
{
    // The flag makes the step happen once although the condition stays true on later ticks; >= is
    // needed because a tick rarely falls on the exact second. Setting it also makes
    // silenceExpected true, so the silence of the restarting module is not taken for an unplugged
    // one.
    if (t >= R::kRebootAt && !rebootSent) {
        emit Send_CMD_LONG_SIGNAL(CommandIds::SoftReboot, 0, 0, 0, 0, 0, 0);
        setStatus(QStringLiteral("测试RST重启"), kYellow);
        rebootSent = true;
    }
    // Changes only the status text; no command is sent, as the time stamp comes with the stream's
    // records.
    if (t >= R::kTimeStampAt && rebootSent && !timeStampRead) {
        timeStampRead = true;
        setStatus(QStringLiteral("读取时间标"), kYellow);
    }
}

double Factory_835_Dlg::testSeconds() const
{
    return R::kJudgeAt;
}

// The order matters: the restart check may add the last fault, so the verdict is taken after it,
// and the line carries the running totals, so it is made after countVerdict. The lambda refers to
// a local and must be used before recordVerdict returns.
void Factory_835_Dlg::judge()
{
    beginVerdict();
    const Factory835Fields f = readFactory835(factory835TestRecord.read());
    if (R::restarted(f.timeStampMs, maxTimeStamp)) {
        rebootFailed = false;
        cell(0, kStatusColumn)->setBackground(kPassColour);
    } else {
        markRed(0, kStatusColumn);
        ++faultCount;
        rebootFailed = true;
    }
    const bool failed = faultCount != 0;
    countVerdict(failed);
    // A status byte never seen fails only the line's result field.
    const QString line = resultLine(f, failed || !statusSeen);
    recordVerdict(faultCount, [&line] { return line; });
}

// Values follow header835 column by column. The operator's name is typed text in a comma-separated
// line, hence the pass through FactoryResultLog::field.
QString Factory_835_Dlg::resultLine(const Factory835Fields &f, bool failed) const
{
    QStringList fields;
    fields << QString::number(testNumber) << snText << QString::number(failed ? 1 : 0) << startTimeText
           << FactoryResultLog::field(operatorName()) << QString::number(f.softwareVersion)
           << QString::number(f.hardwareVersion) << QString::number(f.modelWord) << QString::number(testsRun)
           << QString::number(passesRun) << QString::number(failsRun) << QString::number(f.sysClock)
           << QString::number(f.statusA) << QString::number(f.statusB) << QString::number(f.statusC)
           << QString::number(f.statusD) << QString::number(statusSeen ? 1 : 0) << QString::number(f.detectState1)
           << QString::number(f.detectState2) << QString::number(f.detectState3)
           << QString::number(rebootFailed ? 1 : 0);
    for (float m : maxLevels)
        fields << num6(double(m / 1000.0f));
    return fields.join(QLatin1Char(','));
}

// Taking the background away also makes isRed false, which lets the next module's values be
// written again.
void Factory_835_Dlg::clear_835e_test()
{
    clearMainVersion();
    // The cells stay; they lose their text and their colour.
    auto blank = [this](int row, int column) {
        if (QTableWidgetItem *c = cell(row, column)) {
            c->setData(Qt::DisplayRole, QVariant());
            c->setData(Qt::BackgroundRole, QVariant());
        }
    };
    for (int r = 0; r <= 10; ++r)
        blank(r, kStatusColumn);
    for (int c = 1; c <= 4; ++c)
        for (int r = 0; r < kRows; ++r)
            blank(r, c);
    rebootFailed = false;
    statusSeen = false;
    maxTimeStamp = 0;
}

// --------------------------------------------------------------- register

void Factory_835_Dlg::create_db_835e()
{
    // Repeats the constructor's call without atStart, so a failure does not join the start's
    // notice.
    setUpRegister(QStringLiteral("factory_835"), ProductionRegister::kFile835, ProductionRegister::kTable835);
}

void Factory_835_Dlg::save_db_835e()
{
    saveResult();
}

void Factory_835_Dlg::find_from_db_835e()
{
    countResults();
}
