/*
 * Runs the main window: it holds the pages in one stack, opens and closes the serial link, shows
 * the module's identity and switches recording on and off. A connect click creates a worker, joins
 * it by signals to the window and the pages in wireWorker(), and only then starts its thread; what
 * the link reads comes back through the same wiring. A disconnect closes the port but keeps the
 * worker until the next connect or shutDownLink(), which waits for the thread. The flags
 * portConnectedFlag[0], recordingActive and currentPageIndex decide what a click does and which
 * controls show, so they must change together with the labels.
 */
#include "MainWindow.h"
#include "ui_MainWindow.h"

#include "AHRS_Dlg.h"
#include "AdditionalDlg.h"
#include "AppSettings.h"
#include "BuildInfo.h"
#include "CMD_GenerateDlg.h"
#include "DecodeDlg.h"
#include "FirmwareUploader.h"
#include "Factory_835_Dlg.h"
#include "Factory_K500_Dlg.h"
#include "Helpers.h"
#include "IMU_Screening_Dlg.h"
#include "INS_Dlg.h"
#include "IdentityText.h"
#include "InnerParamDlg.h"
#include "InstrumentDlg.h"
#include "LayoutScaler.h"
#include "LinkState.h"
#include "MachineIdentity.h"
#include "MultiCalib.h"
#include "NineIMUDlg.h"
#include "PortChoices.h"
#include "UpgradeDriver.h"
#include "UserParamDlg.h"
#include "WorkerThread.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QItemDelegate>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSettings>
#include <QSemaphore>
#include <QSerialPortInfo>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QProgressBar>

namespace {

// The baud rate is stored as a position in its list and the port as the text of its entry.
// Reordering the baud list therefore changes what an already stored value selects.
const char *const kBaudKey = "serial_port/baudrate";
const char *const kPortKey = "serial_port_index/serial1";
const char *const kPageIndexKey = "main_index/index";

// Pages the module selector offers; the rest are reached through the page menu.
constexpr int kSelectorPages = 6;
// Position of m_multiCalib in the order in which the constructor adds the pages; it must move with
// that order.
constexpr int kStationPage = 9;

// The build stamp up to its first plus sign: a stamp 1.2+abc gives 1.2, and one without a plus is
// returned whole.
QString stampBeforePlus()
{
    const QString stamp = QString::fromUtf8(BuildInfo::kBuildStamp);
    const int plus = stamp.indexOf(QLatin1Char('+'));
    return plus < 0 ? stamp : stamp.left(plus);
}

// Page numbers here are stack positions. Both a page change and a connect click ask this, so the
// record control follows one rule; a page change also uses it for the test button.
bool recordLabelShownOn(int page)
{
    return page == 0 || page == 7 || page == 8 || page == kStationPage;
}

// Identity frames come many times a second: a label is touched only when what
// it shows changes, so an unchanged identity costs no relayout or restyle.
void setLabelText(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

void setLabelStyle(QLabel *label, const QString &sheet)
{
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
}

// How long the window's close waits for the link's thread to finish.
constexpr unsigned long kLinkShutdownMs = 5000;

} // namespace

// The images live in the static library; register them before the form needs them.
static void initResources()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, which is why this function stands
    // outside the unnamed one above.
    Q_INIT_RESOURCE(resources);
}

// The comma expression runs initResources() first and then yields the new form object, so the
// images are registered before setupUi() loads them.
MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui((initResources(), new Ui::MainWindow))
{
    ui->setupUi(this);
    // Must come before setupControls(), which passes width() and height() to the scaler as the
    // size to scale from.
    resize(kDesignWidth, kDesignHeight);
    m_analyzeThread = nullptr;

    qDebug() << "GIT_VERSION:" << BuildInfo::kBuildStamp;
    qDebug() << "CPU型号" << getCpuName();
    qDebug() << "CpuProcessorid" << getCpuProcessorId();
    qDebug() << "BiosSerialnumber" << getBiosSerialNumber();
    qDebug() << "BaseboardUuid" << getBaseboardUuid();

    // The stack takes ownership of the pages, so no code here deletes them. The order of these
    // calls fixes the page numbers, from m_ahrs at 0 to m_additional at 13. The module list, the
    // menu names, kStationPage and the literal page numbers further down all rely on it, so a page
    // inserted in the middle shifts the ones after it.
    m_ahrs = new AHRS_Dlg;
    ui->stackedWidget->addWidget(m_ahrs);
    m_instrument = new InstrumentDlg;
    ui->stackedWidget->addWidget(m_instrument);
    m_userParam = new UserParamDlg;
    ui->stackedWidget->addWidget(m_userParam);
    m_cmdGenerate = new CMD_GenerateDlg;
    ui->stackedWidget->addWidget(m_cmdGenerate);
    m_firmware = new FirmwareUploader;
    ui->stackedWidget->addWidget(m_firmware);
    m_decode = new DecodeDlg;
    ui->stackedWidget->addWidget(m_decode);
    m_innerParam = new InnerParamDlg;
    ui->stackedWidget->addWidget(m_innerParam);
    m_nineImu = new NineIMUDlg;
    ui->stackedWidget->addWidget(m_nineImu);
    m_ins = new INS_Dlg;
    ui->stackedWidget->addWidget(m_ins);
    m_multiCalib = new MultiCalib;
    ui->stackedWidget->addWidget(m_multiCalib);
    m_screening = new IMU_Screening_Dlg;
    ui->stackedWidget->addWidget(m_screening);
    m_k500 = new Factory_K500_Dlg;
    ui->stackedWidget->addWidget(m_k500);
    m_835 = new Factory_835_Dlg;
    ui->stackedWidget->addWidget(m_835);
    m_additional = new AdditionalDlg;
    ui->stackedWidget->addWidget(m_additional);

    // Lets the operator mark the serial number with the mouse and copy it.
    ui->label_side_sn_0_sn1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui->label_side_sn_2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui->label_record->hide();

    ui->label_pc_sw_version->setText(QStringLiteral("上位机版本：") + stampBeforePlus());
    ui->label_pc_sw_version->setStyleSheet(QStringLiteral("color:blue"));
    ui->label_bottom_record_file_path->setStyleSheet(QStringLiteral("color:blue"));

    // Needs the pages in place: it selects page 0 and hands the filled stack to the scaler.
    setupControls();
    buildPageMenu();
}

MainWindow::~MainWindow()
{
    // Comes before the form is deleted, so that the link's thread is asked to stop and waited for
    // while the labels still exist. After a confirmed close the worker pointer is already null and
    // this returns at once.
    shutDownLink();
    delete ui;
}

// Null for an index the stack does not have, as QStackedWidget::widget() returns it.
QWidget *MainWindow::page(int index) const
{
    return ui->stackedWidget->widget(index);
}

QStringList MainWindow::extraPortPaths()
{
    return PortChoices::extraPortPaths();
}

void MainWindow::setupControls()
{
    // A QLabel has no clicked signal, so eventFilter() picks the mouse presses on these two labels
    // out of their event stream.
    ui->label_record->installEventFilter(this);
    ui->label_pc_sw_version->installEventFilter(this);
    m_analyzeThread = nullptr;

    if (ui->comboBox_serial->count() > 0)
        ui->comboBox_serial->clear();
    fillSerialPortCombo();
    // Installed for the Enter event: eventFilter() reads the port list anew when the mouse moves
    // onto the selector.
    ui->comboBox_serial->installEventFilter(this);

    const QStringList modules = {QStringLiteral("AHRS数据"), QStringLiteral("仪表盘"), QStringLiteral("参数设置"),
                                 QStringLiteral("命令生成器"), QStringLiteral("固件升级"), QStringLiteral("数据解码")};
    // The stack, currentPageIndex and the record label are set directly here, because selecting a
    // page from code does not run on_comboBox_module_activated().
    ui->stackedWidget->setCurrentIndex(0);
    qDebug() << "page " << 0;
    currentPageIndex = 0;
    ui->label_record->setVisible(portConnectedFlag[0].load() != 0);
    ui->pushButton_test->show();
    ui->comboBox_module->setView(new QListView(ui->comboBox_module));
    ui->comboBox_module->setItemDelegate(new QItemDelegate(ui->comboBox_module));
    ui->comboBox_module->setMaxVisibleItems(35);
    ui->comboBox_module->addItems(modules);

    // By signature, so that the connection made by name in setupUi counts as the same one.
    connect(ui->comboBox_baud, SIGNAL(currentIndexChanged(int)), this, SLOT(on_comboBox_baud_currentIndexChanged(int)),
            Qt::UniqueConnection);
    // Positions matter. "Custom" must stay last, since the slot and the code below recognise it as
    // count() - 1. The fixed rates must keep positions 1 to 5, because rev_log_from_worker()
    // selects them by number. The default of 5 used below is 115200. "AUTO" is not a number, so a
    // connect with it passes rate 0.
    ui->comboBox_baud->addItems({QStringLiteral("AUTO"), QStringLiteral("1500000"), QStringLiteral("921600"),
                                 QStringLiteral("460800"), QStringLiteral("230400"), QStringLiteral("115200"),
                                 QStringLiteral("Custom")});
    ui->comboBox_baud->setMaxVisibleItems(35);
    ui->comboBox_baud->setView(new QListView(ui->comboBox_baud));
    ui->comboBox_baud->setItemDelegate(new QItemDelegate(ui->comboBox_baud));
    int storedBaud = appSettings()->value(QLatin1String(kBaudKey), 5).toInt();
    // A stored index the list does not have would leave the selector blank
    // and connect as "AUTO": fall back to 115200.
    if (storedBaud < 0 || storedBaud >= ui->comboBox_baud->count())
        storedBaud = 5;
    // The custom list is still empty here, so selecting "Custom" copies nothing.
    ui->comboBox_baud->setCurrentIndex(storedBaud);
    // A typed rate must be digits with no leading zero: 57600 matches, 057600 does not. The window
    // is the validator's parent, so the validator outlives the line edits it is set on.
    m_baudValidator = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[1-9][0-9]*$")), this);
    applyBaudValidator();

    connect(ui->comboBox_custom, SIGNAL(currentIndexChanged(int)), this,
            SLOT(on_comboBox_custom_currentIndexChanged(int)), Qt::UniqueConnection);
    {
        // Filling the list must not overwrite the baud text with its first item.
        const QSignalBlocker block(ui->comboBox_custom);
        ui->comboBox_custom->addItems({QStringLiteral("2000000"), QStringLiteral("500000"), QStringLiteral("256000"),
                                       QStringLiteral("57600"), QStringLiteral("38400"), QStringLiteral("9600")});
    }
    // Undoes what the baud slot may have shown when the stored index was selected; the right state
    // is set again just below.
    ui->comboBox_custom->hide();
    ui->label_custom_baud->hide();

    // True for index 6 of the 7 entries. The state is set here explicitly because the slot does
    // not run when the stored index is already the current one.
    const bool custom = storedBaud == ui->comboBox_baud->count() - 1;
    setBaudEditable(custom);
    ui->comboBox_custom->setVisible(custom);
    ui->label_custom_baud->setVisible(custom);

    resetIdentityLabels();
    ui->label_baud->setStyleSheet(QStringLiteral("color:blue"));

    // Until this line m_scaler is null, and resizeEvent() leaves the layout alone. The stack is
    // added before record(), and record() comes before the first rescale().
    m_scaler = std::make_unique<LayoutScaler>(this, float(width()), float(height()));
    m_scaler->setMode(7);
    m_scaler->addContainer(ui->stackedWidget);
    m_scaler->record();
    m_scaler->rescale();

    // The window is the parent of the lines and so deletes them. The sizes are not given here but
    // by placeLines(), now and again on each resize.
    auto makeLine = [this](QFrame::Shape shape) {
        auto *line = new QFrame(this);
        line->setFrameShape(shape);
        line->setFrameShadow(QFrame::Sunken);
        line->show();
        return line;
    };
    headerLine = makeLine(QFrame::HLine);
    footerLine = makeLine(QFrame::HLine);
    sideLine = makeLine(QFrame::VLine);
    placeLines(m_scaler->scaleX(), m_scaler->scaleY());
}

// Adds to the list without emptying it, so a caller with a filled list clears it first. If the
// stored port is in the list it becomes the selection; if it is not, the selection stays as
// addItems() left it.
void MainWindow::fillSerialPortCombo()
{
    QComboBox *combo = ui->comboBox_serial;
    combo->setView(new QListView(combo));
    combo->setItemDelegate(new QItemDelegate(combo));
    combo->addItems(PortChoices::choiceTexts());

    if (combo->count() > 0) {
        const QString stored = appSettings()->value(QLatin1String(kPortKey), QStringLiteral("COM1")).toString();
        for (int i = 0; i < combo->count(); ++i) {
            // Compares the whole entry text, the same text the connect click stores. There is no
            // break, so of two equal entries the later one is selected.
            if (combo->itemText(i) == stored)
                combo->setCurrentIndex(i);
        }
    }

    // Makes the drop-down as wide as its longest entry plus a scroll bar, so long port
    // descriptions are not cut off. With a longest text of 180 pixels and a 17 pixel bar the view
    // gets 197. An empty list leaves just the bar's width.
    int widest = 0;
    const QFontMetrics metrics(combo->view()->font());
    for (int i = 0; i < combo->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(combo->itemText(i)));
    combo->view()->setFixedWidth(widest + combo->view()->verticalScrollBar()->sizeHint().width());
}

void MainWindow::buildPageMenu()
{
    // The module selector offers pages 0 to 5; the other pages are one click
    // away in this menu beside it.
    static const char *const names[] = {"内部参数", "九轴数据", "INS数据", "多板标定",
                                        "IMU筛选", "K500测试", "835测试", "附加功能"};
    // A tool button does not take ownership of a menu set on it, so the button is also made the
    // menu's parent.
    auto *menu = new QMenu(ui->toolButton_pages);
    // Needs one name for each page from kSelectorPages up to kPageCount - 1, in stack order. The
    // first name belongs to page 6, the fourth, at i = 3, to page 9, which is kStationPage.
    for (int i = 0; i < kPageCount - kSelectorPages; ++i) {
        const int index = kSelectorPages + i;
        QAction *action = menu->addAction(QString::fromUtf8(names[i]));
        // The index is captured by value, so each action keeps its own page number after the loop
        // has moved on.
        connect(action, &QAction::triggered, this, [this, index] { showPage(index); });
    }
    ui->toolButton_pages->setMenu(menu);
}

// The way to change page from code. An index outside 0 to kPageCount - 1 is ignored.
void MainWindow::showPage(int index)
{
    if (index < 0 || index >= kPageCount)
        return;
    if (index < kSelectorPages) {
        ui->comboBox_module->setCurrentIndex(index);
    } else {
        // The selector shows none of its items while a menu page is current.
        ui->comboBox_module->setCurrentIndex(-1);
    }
    // setCurrentIndex() does not emit activated(), which comes from the operator's choice alone.
    // The handler that switches the stack and the controls is therefore called directly.
    on_comboBox_module_activated(index);
}

void MainWindow::applyBaudValidator()
{
    // A combo box hands its validator to its line edit, which it deletes each
    // time it stops being editable: set it again on every new line edit.
    if (ui->comboBox_baud->isEditable() && ui->comboBox_baud->validator() != m_baudValidator)
        ui->comboBox_baud->setValidator(m_baudValidator);
}

// Switches the baud selector between a fixed list and a field for typing, and keeps
// customBaudSelected in step with it.
void MainWindow::setBaudEditable(bool editable)
{
    // Has to come first: making the box editable creates the line edit that the validator and
    // selectAll() need. In a box that is not editable lineEdit() is null.
    ui->comboBox_baud->setEditable(editable);
    customBaudSelected = editable;
    if (editable) {
        applyBaudValidator();
        // Typing replaces "Custom" instead of appending to it.
        ui->comboBox_baud->lineEdit()->selectAll();
    }
}

// Sees the events of the port selector and two labels before they do. Returning true stops an
// event here; the other events go on through the base class.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->comboBox_serial && event->type() == QEvent::Enter) {
        // While the link is up the list is left alone, so the selector keeps showing the entry in
        // use.
        if (portConnectedFlag[0].load() == 0) {
            // The list is brought up to date; the operator's choice stays.
            const QString chosen = ui->comboBox_serial->currentText();
            // The refill selects the stored port, so the operator's choice is looked up again
            // afterwards. With COM1 stored and COM7 chosen, the refill goes to COM1 and the lines
            // below return to COM7. If COM7 has been unplugged, findText() gives -1 and the
            // refill's selection stands.
            ui->comboBox_serial->clear();
            fillSerialPortCombo();
            const int again = ui->comboBox_serial->findText(chosen);
            if (!chosen.isEmpty() && again >= 0)
                ui->comboBox_serial->setCurrentIndex(again);
        }
        return QMainWindow::eventFilter(watched, event);
    }
    // The event type is tested first because the cast is valid for mouse events only.
    const bool leftPress = event->type() == QEvent::MouseButtonPress &&
                           static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    // Each left press swaps the label between the build stamp and the repository version.
    if (watched == ui->label_pc_sw_version && leftPress) {
        m_showRepoVersion = !m_showRepoVersion;
        ui->label_pc_sw_version->setText(QStringLiteral("上位机版本：") +
                                         (m_showRepoVersion ? QString::fromUtf8(BuildInfo::kRepoVersion)
                                                            : stampBeforePlus()));
        return true;
    }
    if (watched == ui->label_record && leftPress)
        return recordLabelClicked();
    return QMainWindow::eventFilter(watched, event);
}

// One click handler for both directions: it stops a running recording or asks for a file and
// starts one. It returns true when it has used the press, and false when the file dialog was
// cancelled, so the press then takes its normal course.
bool MainWindow::recordLabelClicked()
{
    if (recordingActive.load()) {
        stopRecording();
        return true;
    }
    // Suggests SN_ followed by the 24 digits that displayVersionValue() last stored.
    recordFilePath = QFileDialog::getSaveFileName(this, QStringLiteral("保存二进制数据"),
                                                  QStringLiteral("SN_") + deviceSnText,
                                                  QStringLiteral("数据格式 (*.dat)"));
    if (recordFilePath.isEmpty())
        return false;
    ui->label_bottom_record_file_path->setText(QStringLiteral("保存路径：") + recordFilePath);
    // Goes to the worker's do_file_recording() through the wiring; 1 starts a recording and 0 ends
    // it. The signal brings no result back here. A file that cannot be opened or written is
    // reported later through rev_log_from_worker(), first label 43 and then 41.
    emit signal_file_recoding(recordFilePath, 1, 0, 0);
    ui->label_record->setPixmap(QPixmap(QStringLiteral(":/images/stop.png")));
    recordingActive = 1;
    return true;
}

// Puts the record control back and sends the worker a stop request, an empty path with 0. Besides
// the operator's click, the end of an upload and the worker's label 41 lead here, so it must also
// work when the worker has already ended the recording.
void MainWindow::stopRecording()
{
    recordingActive = 0;
    ui->label_record->setPixmap(QPixmap(QStringLiteral(":/images/record.png")));
    emit signal_file_recoding(QString(), 0, 0, 0);
    ui->label_bottom_record_file_path->clear();
}

void MainWindow::on_comboBox_baud_currentIndexChanged(int index)
{
    // With seven entries this holds for index 6, "Custom". Using the count instead of a fixed
    // number lets rates be added before it.
    const bool custom = index + 1 == ui->comboBox_baud->count();
    setBaudEditable(custom);
    ui->comboBox_custom->setVisible(custom);
    ui->label_custom_baud->setVisible(custom);
}

// A rate picked from the custom list is just copied into the baud box. The connect click reads the
// baud box alone, so without this copy the pick would have no effect.
void MainWindow::on_comboBox_custom_currentIndexChanged(int)
{
    if (customBaudSelected)
        ui->comboBox_baud->setEditText(ui->comboBox_custom->currentText());
}

// Switches the stack and sets the controls that depend on the page. It runs when the operator
// picks a module and when showPage() calls it.
void MainWindow::on_comboBox_module_activated(int index)
{
    qDebug() << "page " << index;
    currentPageIndex = index;
    ui->stackedWidget->setCurrentIndex(index);
    // Pages 5 and 10 leave the record label and the test button as the previous page had them.
    if (index == 5 || index == 10)
        return;
    // The record label also needs an open link, the test button does not. Page 7 can show both,
    // page 1 the button alone, page 2 neither.
    ui->label_record->setVisible(recordLabelShownOn(index) && portConnectedFlag[0].load() != 0);
    ui->pushButton_test->setVisible(recordLabelShownOn(index) || index == 1);
}

// Sends the current page number to the pages that wireWorker() has joined to cmd_start.
void MainWindow::on_pushButton_test_clicked()
{
    emit cmd_start(uint32_t(currentPageIndex.load()));
}

void MainWindow::on_pushButton_connect_clicked()
{
    // The same button connects and disconnects, and this flag tells which. A disconnect is refused
    // while a recording runs, so the operator has to end the recording first.
    if (portConnectedFlag[0].load() != 0) {
        if (recordingActive.load()) {
            QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("请先关闭数据存储!"),
                            QMessageBox::Ok);
            box.exec();
            return;
        }
        disconnectLink();
        return;
    }

    // A worker is still here after a disconnect, a lost port or a failed open, since none of these
    // removes it. It is dismissed before a new one takes its place.
    if (m_analyzeThread) {
        qDebug() << "m_analyzeThread != NULL";
        // Joins the window's signal to the worker's signal of the same name. The worker lives in
        // another thread, so the emit is queued and the worker's own signal is raised there.
        connect(this, SIGNAL(deleteObjAndNewNext()), m_analyzeThread, SIGNAL(deleteObjAndNewNext()));
        emit deleteObjAndNewNext();
        // The worker deletes itself in its own thread through its lifecycle wiring.
        m_analyzeThread = nullptr;
    }
    ui->label_baud->clear();

    // Saved before the port is opened, so the choice is remembered even if the open fails.
    appSettings()->setValue(QLatin1String(kBaudKey), ui->comboBox_baud->currentIndex());
    appSettings()->setValue(QLatin1String(kPortKey), ui->comboBox_serial->currentText());
    appSettings()->sync();

    const QString portName = PortChoices::portNameOf(ui->comboBox_serial->currentText());
    currentPortName = portName;
    qDebug() << "workThread-------------> main " << QThread::currentThreadId();

    bool ok = false;
    // The text 921600 gives 921600. "AUTO", an untouched "Custom" and a number too large for 32
    // bits do not convert, and the rate becomes 0.
    uint32_t rate = ui->comboBox_baud->currentText().toUInt(&ok, 10);
    if (!ok)
        rate = 0;

    // The order counts: the worker is created, then wired, and its thread is started last, so that
    // its first signals, such as the result of opening the port, already have receivers.
    m_analyzeThread = createWorkerThread(portName, rate);
    UpgradeDriver::of(*m_analyzeThread); // the upgrade page's requests run on this link
    wireWorker(m_analyzeThread);
    m_analyzeThread->thread()->start();

    if (recordLabelShownOn(ui->stackedWidget->currentIndex()))
        ui->label_record->show();
    mainBaudSetting = rate;
    // Tells the multi-board page that a connect was requested, if its rows were wired. Whether the
    // port did open comes later in connectIsOk().
    emit signal_connect_serial_port(1);
    ui->comboBox_custom->hide();
    ui->label_custom_baud->hide();
}

// Asks the worker to close the port, then resets the window without waiting for it. The worker
// object stays for the next connect to replace. Unlike markMainLinkDown() alone, this also clears
// the multi-board table and sends that page a 0 to say the link is closed.
void MainWindow::disconnectLink()
{
    if (m_analyzeThread)
        emit signal_closePort();
    markMainLinkDown();
    emit signal_clear_calib_multi_table();
    emit signal_connect_serial_port(0);
}

// Resets the window's side of the link and sends the worker nothing. That makes it fit both for a
// disconnect and for a port the worker has already closed itself. Clearing portConnectedFlag[0]
// turns the next button click into a connect.
void MainWindow::markMainLinkDown()
{
    ui->label_connected_status->setPixmap(QPixmap(QStringLiteral(":/images/not_ok.png")));
    portConnectedFlag[0] = 0;
    ui->pushButton_connect->setText(QStringLiteral("连接"));
    autoBaudActive = 1;
    resetIdentityLabels();
    ui->label_baud->clear();
    ui->label_record->hide();
}

// The worker's answer to opening the port. In this class the connected flag is raised here and
// nowhere else, so after a failure it stays 0 and the button still means connect.
void MainWindow::connectIsOk(bool value)
{
    if (!value) {
        // Otherwise the operator sees nothing happen at all.
        ui->label_baud->setText(QStringLiteral("串口打开失败：") + currentPortName);
        notifyOperator(QStringLiteral("串口%1打开失败，请检查设备是否已连接").arg(currentPortName));
        return;
    }
    ui->label_connected_status->setPixmap(QPixmap(QStringLiteral(":/images/is_ok.png")));
    portConnectedFlag[0] = 1;
    ui->pushButton_connect->setText(QStringLiteral("断开"));
}

void MainWindow::upload_finish()
{
    // The upload ends the link; a recording still on would write nowhere.
    if (recordingActive.load())
        stopRecording();
    // Follows the stop request above, so the worker is asked to end the recording before it is
    // asked to close the port.
    disconnectLink();
}

// Shows the identity the link reports. It runs for each identity frame, so it goes through the
// setLabel helpers, which skip values that have not changed.
void MainWindow::displayVersionValue(uint32_t softwareVersion, uint32_t hardwareVersion, uint32_t snWord0,
                                     uint32_t snWord1, uint32_t snWord2, uint32_t boardVersionWord, uint16_t model,
                                     uint8_t configFaultCode, uint8_t calibFaultCode, uint8_t masterSlave)
{
    setLabelText(ui->label_side_software_version, QString::number(softwareVersion));
    setLabelText(ui->label_side_hardware_version, QString::number(hardwareVersion));
    // 0 shows slave and 1 shows master; another value leaves the label as it was.
    if (masterSlave == 0)
        setLabelText(ui->label_side_master_slave, QStringLiteral("从机"));
    else if (masterSlave == 1)
        setLabelText(ui->label_side_master_slave, QStringLiteral("主机"));
    // Kept for the file name recordLabelClicked() suggests. On screen the same digits are split,
    // 16 in the first label and 8 in the second.
    deviceSnText = IdentityText::serialNumberText(snWord0, snWord1, snWord2);
    setLabelText(ui->label_side_sn_0_sn1,
                 IdentityText::serialWordText(snWord0) + IdentityText::serialWordText(snWord1));
    setLabelText(ui->label_side_sn_2, IdentityText::serialWordText(snWord2));
    setLabelText(ui->label_side_board_version, IdentityText::boardVersionText(model, boardVersionWord));
    // Three background colours mark a module in its bootloader. The other branch has to set the
    // styles too, or the colours would stay on after the module leaves the bootloader.
    if (boardVersionWord == IdentityText::kBootloaderMark) {
        setLabelStyle(ui->label_side_software_version, QStringLiteral("background-color:green"));
        setLabelStyle(ui->label_side_hardware_version, QStringLiteral("background-color:yellow"));
        setLabelStyle(ui->label_side_board_version, QStringLiteral("background-color:red"));
    } else {
        setLabelStyle(ui->label_side_software_version, QStringLiteral("color:blue"));
        setLabelStyle(ui->label_side_hardware_version, QStringLiteral("color:blue"));
        setLabelStyle(ui->label_side_board_version, QStringLiteral("color:blue"));
    }
    setLabelText(ui->label_side_config_fault_code, QString::number(configFaultCode));
    setLabelText(ui->label_side_calib_fault_code, QString::number(calibFaultCode));
}

// The same labels, filled by a test page with finished texts. The parameters do not follow the
// order of the labels: text3 to text5 are the serial number, text6 is the board version, text7 and
// text8 are the fault codes and text9 is master or slave.
void MainWindow::displayVersionByOtherPages(QString text1, QString text2, QString text3, QString text4,
                                            QString text5, QString text6, QString text7, QString text8,
                                            QString text9, uint8_t highlightMask)
{
    setLabelText(ui->label_side_software_version, text1);
    setLabelText(ui->label_side_hardware_version, text2);
    setLabelText(ui->label_side_board_version, text6);
    setLabelText(ui->label_side_config_fault_code, text7);
    setLabelText(ui->label_side_calib_fault_code, text8);
    setLabelText(ui->label_side_master_slave, text9);
    setLabelText(ui->label_side_sn_0_sn1, text3 + text4);
    setLabelText(ui->label_side_sn_2, text5);
    QLabel *const flagged[] = {ui->label_side_software_version, ui->label_side_hardware_version,
                               ui->label_side_board_version, ui->label_side_config_fault_code,
                               ui->label_side_calib_fault_code};
    // Bit n of the mask colours entry n of the array. A mask of 5, bits 0 and 2, turns the
    // software and board version red and the other three blue. Bits 5 to 7 have no effect.
    for (int bit = 0; bit < 5; ++bit)
        setLabelStyle(flagged[bit], (highlightMask >> bit) & 1 ? QStringLiteral("background-color:red")
                                                               : QStringLiteral("color:blue"));
    setLabelStyle(ui->label_side_master_slave, QStringLiteral("color:blue"));
    setLabelStyle(ui->label_side_sn_0_sn1, QStringLiteral("color:blue"));
    setLabelStyle(ui->label_side_sn_2, QStringLiteral("color:blue"));
}

void MainWindow::resetIdentityLabels()
{
    const QString na = QStringLiteral("N/A");
    // The fourth and fifth texts are empty because the first serial label joins two texts and
    // would otherwise read N/AN/A. The mask of 0 also removes bootloader and fault colours.
    displayVersionByOtherPages(na, na, na, QString(), QString(), na, na, na, na, 0);
}

// Receives the worker's numbered messages. The same signal also goes to several pages, so a label
// without a case here is passed over without a warning.
void MainWindow::rev_log_from_worker(uint8_t label, QString text)
{
    switch (label) {
    // Shows the given rate in the selector. The text 460800 is entry 2 of the array and so selects
    // index 3, since index 0 is "AUTO". A rate that is not listed selects 6, "Custom", and the
    // slot then makes the box editable.
    case 1: {
        static const char *const listed[] = {"1500000", "921600", "460800", "230400", "115200"};
        int index = 6;
        for (int i = 0; i < 5; ++i) {
            if (text == QLatin1String(listed[i]))
                index = i + 1;
        }
        ui->comboBox_baud->setCurrentIndex(index);
        break;
    }
    case 2:
        ui->label_baud->setText(text);
        break;
    case 41:
        // Reports that the recording has ended in the worker, so the window's record control must
        // follow.
        stopRecording();
        break;
    case 43:
        // The record file could not be opened or written; label 41 follows and
        // resets the record control.
        ui->label_baud->setText(text);
        notifyOperator(text);
        break;
    case 44:
        // The port failed or hung up and the link has closed it (a recording
        // was stopped first, label 41): back to disconnected, and say why.
        // Only the main port is lost: the station's own links (boards 2 to
        // 16, its instruments, a run on them) go on, and the next connect
        // opens the main port beside them. The operator's 断开 closes all.
        markMainLinkDown();
        notifyOperator(text);
        break;
    default:
        break;
    }
}

// Lets the multi-board page show or hide the record control. Showing needs an open link, and
// values other than 0 and 1 do nothing.
void MainWindow::label_record_visible(uint8_t visible)
{
    if (visible == 1) {
        if (portConnectedFlag[0].load() == 1)
            ui->label_record->show();
    } else if (visible == 0 && ui->label_record->isVisible()) {
        ui->label_record->hide();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Saved before the question, so the values are stored even if the operator decides to stay.
    // While a menu page is current the selector has no item and the stored index is -1.
    appSettings()->setValue(QLatin1String(kPageIndexKey), ui->comboBox_module->currentIndex());
    appSettings()->sync();
    qDebug() << "收到关闭命令,等待确认对话框的命令";
    // No is the default button, so pressing Enter keeps the program open.
    const auto answer = QMessageBox::question(this, QStringLiteral("确认对话框"), QStringLiteral("请确认是否关闭上位机"),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        qDebug() << "确定退出";
        // Blocks until the link has stopped or its waits run out, so pending data can reach the
        // record file before the program exits.
        shutDownLink();
        event->accept();
        QApplication::exit(0);
    } else {
        qDebug() << "取消退出";
        event->ignore();
    }
}

// Ends the link and waits for its thread, in two steps: first the worker drains the port and
// closes file and port, then it is told to delete itself. Each step waits at most kLinkShutdownMs,
// so with 5000 the waits add up to ten seconds. A timeout is logged and the shutdown goes on.
void MainWindow::shutDownLink()
{
    // The member is cleared at once, so a second call, from the destructor after closeEvent(),
    // finds nothing to do. The QPointer turns null if the worker is deleted.
    QPointer<WorkerThread> worker = m_analyzeThread;
    m_analyzeThread = nullptr;
    if (!worker)
        return;
    QThread *thread = worker->thread();
    // Waiting for the current thread from within itself could not succeed, so that case is left
    // out.
    if (!thread || thread == QThread::currentThread())
        return;
    if (thread->isRunning()) {
        // Read what is still pending, write it to the record file, close the
        // file and the port, all in the link's thread and before we go on;
        // bounded, so that a link stuck in a write cannot hold the close.
        WorkerThread *w = worker.data();
        // Shared between this function and the queued call. If the wait below times out, the call
        // may still run later, and its copy keeps the semaphore alive for release().
        auto done = std::make_shared<QSemaphore>();
        // The worker is the context object, so the call runs in the worker's thread, where its
        // port and file are used. If the worker is destroyed first the call is dropped and the
        // wait below runs to its limit.
        QMetaObject::invokeMethod(
            w,
            [w, done] {
                // The order matters: the pending bytes are read while the file is still open to
                // take them, then the file is closed, then the port.
                w->readDate();
                w->do_file_recording(QString(), 0, 0, 0);
                w->closePort();
                done->release();
            },
            Qt::QueuedConnection);
        if (!done->tryAcquire(1, int(kLinkShutdownMs)))
            qCritical().noquote() << QStringLiteral("串口线程未在%1毫秒内关闭串口").arg(kLinkShutdownMs);
    }
    recordingActive = 0;
    // The worker deletes itself as its thread finishes; a sequence still
    // running in it ends at its next wait.
    emit worker->deleteObjAndNewNext();
    if (!thread->wait(kLinkShutdownMs))
        qCritical().noquote() << QStringLiteral("串口线程未在%1毫秒内结束").arg(kLinkShutdownMs);
}

void MainWindow::notifyOperator(const QString &text)
{
    showWarningNotice(this, text);
}

// Fills the window white behind its child widgets, which paint after it.
void MainWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect(), Qt::white);
}

// Sets the separator lines from design coordinates multiplied by the current scale. At 1.5 in both
// directions the header line starts at 15, 105 and is 1966 wide and 24 high, fractions being cut
// off.
void MainWindow::placeLines(float sx, float sy)
{
    if (!headerLine)
        return;
    headerLine->setGeometry(int(10 * sx), int(70 * sy), int(1311 * sx), int(16 * sy));
    footerLine->setGeometry(int(10 * sx), int(800 * sy), int(1311 * sx), int(16 * sy));
    sideLine->setGeometry(int(160 * sx), int(90 * sy), int(20 * sx), int(711 * sy));
    // Brings the lines to the front, so widgets that overlap them do not hide them.
    headerLine->raise();
    footerLine->raise();
    sideLine->raise();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The first resize comes from the constructor, before the scaler and the pages exist. The
    // scaler is created after the pages, so past this check the page pointers used below are set.
    if (!m_scaler)
        return;
    m_scaler->rescale();
    const float sx = m_scaler->scaleX();
    const float sy = m_scaler->scaleY();
    placeLines(sx, sy);

    // Positions these widgets by design coordinates and the scale. They are found by object name,
    // so a renamed widget is skipped without a message and keeps its old geometry.
    if (auto *pfd = m_instrument->findChild<QWidget *>(QStringLiteral("widgetPFD"))) {
        pfd->setGeometry(int(140 * sx), int(60 * sy), int(341 * sx), int(301 * sy));
        pfd->update();
    }
    if (auto *hsi = m_instrument->findChild<QWidget *>(QStringLiteral("widgetHSI"))) {
        hsi->setGeometry(int(580 * sx), int(60 * sy), int(341 * sx), int(301 * sy));
        hsi->update();
    }
    // Sets the widths of columns first to last. The header count limits the loop, so asking for 1
    // to 16 in a table with 5 columns sets 1 to 4. A null table is accepted, which the call for
    // the 835 page relies on.
    auto setWidths = [](QTableView *table, int first, int last, int width) {
        if (!table)
            return;
        for (int c = first; c <= last && c < table->horizontalHeader()->count(); ++c)
            table->setColumnWidth(c, width);
    };
    // Column 0 is wider than the rest: at a scale of 1.5 it gets 150 pixels and columns 1 to 16
    // get 90.
    if (auto *t = m_screening->findChild<QTableWidget *>(QStringLiteral("tableWidget_835_calib_16"))) {
        setWidths(t, 0, 0, int(100 * sx));
        setWidths(t, 1, 16, int(60 * sx));
    }
    setWidths(m_835->findChild<QTableWidget *>(QStringLiteral("tableWidget_835e")), 1, 10, int(80 * sx));
    if (auto *bar = m_k500->findChild<QProgressBar *>(QStringLiteral("progressBar_k500_test")))
        bar->setGeometry(int(140 * sx), int(550 * sy), int(921 * sx), int(23 * sy));
    if (auto *bar = m_835->findChild<QProgressBar *>(QStringLiteral("progressBar_ahrs_835e_test")))
        bar->setGeometry(int(121 * sx), int(530 * sy), int(711 * sx), int(23 * sy));
}

// Joins a new worker to the window and the pages. A row names a sender, its signal, a receiver and
// its slot or signal. The signatures are text, so the compiler does not check them, and a mistyped
// one shows up at run time as a failed row. It runs for each new worker, so rows between the
// window and a page, which outlive a worker, are handed in again each time.
void MainWindow::wireWorker(WorkerThread *w)
{
    using R = PageWiring::Row;
    MainWindow *m = this;
    const char *longCmd = "Send_CMD_LONG(uint16_t,float,float,uint32_t,uint32_t,int32_t,int32_t)";
    const char *longSig = "Send_CMD_LONG_SIGNAL(uint16_t,float,float,uint32_t,uint32_t,int32_t,int32_t)";
    const char *longTimes = "Send_CMD_LONG_times(uint16_t,float,float,uint32_t,uint32_t,int32_t,int32_t)";
    const char *longSigTimes = "Send_CMD_LONG_SIGNAL_times(uint16_t,float,float,uint32_t,uint32_t,int32_t,int32_t)";
    const char *version =
        "(uint32_t,uint32_t,uint32_t,uint32_t,uint32_t,uint32_t,uint16_t,uint8_t,uint8_t,uint8_t)";
    const char *versionText = "(QString,QString,QString,QString,QString,QString,QString,QString,QString,uint8_t)";
    const char *sample = "(float,float,float,float,float,float,float,float,float,float)";
    // Live values from the link travel as one value per frame.
    const char *liveSample = "(AhrsSample)";
    const char *magSample = "(AhrsMagSample)";
    const char *gnss = "(uint32_t,uint32_t,uint32_t,uint8_t,uint8_t,int32_t,int32_t,int32_t,float,float,float,"
                       "float,float,float,float,uint16_t,uint32_t,uint8_t,float,float,float,float)";
    const char *log = "(uint8_t,QString)";
    // Signatures built from a name and an argument list live here for the call.
    QList<QByteArray> keep;
    // Joins a name and an argument list: signal_log with log gives signal_log(uint8_t,QString).
    // The returned pointer refers to the byte array's own data, which does not move when the list
    // grows, so it stays valid as long as keep does.
    auto sig = [&keep](const char *name, const char *args) {
        keep << QByteArray(name) + args;
        return keep.last().constData();
    };

    // The joins needed whichever page is current. Commands run from the pages to the worker, and
    // received values run back to the page that shows them. The instrument page gets its values
    // from m_ahrs, not from the worker.
    const QVector<R> mainBlock = {
        {w, "signal_connectIsSuccess(bool)", m, "connectIsOk(bool)", false, true},
        {m, "signal_closePort()", w, "closePort()", false, true},
        {w, sig("signal_sendVersionValue", version), m, sig("displayVersionValue", version), false, true},
        {m, "signal_file_recoding(QString,int,int,int)", w, "do_file_recording(QString,int,int,int)", false, true},
        {m, longSig, w, longCmd, false, true},
        {m, longSigTimes, w, longTimes, false, true},
        {w, sig("signal_sendAHRSValue", liveSample), m_ahrs, sig("displayAHRSValue", liveSample), false, true},
        {w, sig("signal_sendMavAHRSValue_MAG", magSample), m_ahrs, sig("displayAHRSValue_MAG", magSample), false,
         true},
        {m, "cmd_start(uint32_t)", m_ahrs, "cmd_start(uint32_t)", false, true},
        {m_ahrs, longSig, w, longCmd, false, true},
        {m, "cmd_start(uint32_t)", m_instrument, "cmd_start(uint32_t)", false, true},
        {m_instrument, longSig, w, longCmd, false, true},
        {m_ahrs, sig("displayInstrument", sample), m_instrument, sig("displayInstrument", sample), false, true},
        {m_userParam, "signal_set_command(int,QString)", w, "on_send_commond(int,QString)", false, true},
        {m_cmdGenerate, longSig, w, longCmd, false, true},
        {w, "signal_sendSerialPortData(QByteArray)", m_cmdGenerate, "displaySerialPortData(QByteArray)", true,
         false},
        {w, "signal_sendWriteToSerialPortData(QByteArray)", m_cmdGenerate,
         "displaySendWriteToSerialPortData(QByteArray)", true, false},
        {w, sig("signal_log", log), m, sig("rev_log_from_worker", log), false, true},
        {w, sig("signal_log", log), m_firmware, sig("rev_log_from_worker", log), false, true},
        {w, sig("signal_log", log), m_userParam, sig("log_params_user", log), false, true},
        {m_firmware, "upload_finish()", m, "upload_finish()", false, true},
        {m_firmware, "upload(QString,QString)", w, "upload(QString,QString)", false, true},
        {w, "upgradeProgressChanged(int)", m_firmware, "rev_upgradeProgressChanged(int)", false, true},
        {m_firmware, longSig, w, longCmd, false, true},
        {m_firmware, "set_usb_to_can_baudrate(uint32_t)", w, "set_usb_to_can_baudrate(uint32_t)", false, true},
        {w, "signal_send_firmware_info()", m_firmware, "rev_send_firmware_info()", false, true},
        {w, sig("signal_send9IMU", liveSample), m_nineImu, sig("display9IMU", liveSample), false, true},
        {m, "cmd_start(uint32_t)", m_nineImu, "cmd_start(uint32_t)", false, true},
        {m_nineImu, longSig, w, longCmd, false, true},
        {w, sig("signal_gps_from_worker", gnss), m_ins, sig("rev_gps_from_worker", gnss), false, true},
        {m, "cmd_start(uint32_t)", m_ins, "cmd_start(uint32_t)", false, true},
        {m_ins, longSig, w, longCmd, false, true},
        {m_ins, "signal_set_normal_param_one_param(float,uint32_t)", w,
         "set_normal_param_one_param_by_ui(float,uint32_t)", false, true},
        {w, "signal_send_normal_param(QList<float>)", m_innerParam, "rev_signalnormal_param(QList<float>)", false,
         true},
        {m_innerParam, "signal_set_user_param(QList<float>)", w, "set_user_param(QList<float>)", false, true},
        {m_innerParam, longSig, w, longCmd, false, true},
        {w, sig("signal_log", log), m_innerParam, sig("rev_log_from_worker", log), false, true},
        {m_innerParam, "signal_set_command(int,QString)", w, "on_send_commond(int,QString)", false, true},
        {m_additional, longSig, w, longCmd, false, true},
        {w, "signal_send_835e_test()", m_835, "display_835e_test()", false, true},
        {m_835, longSig, w, longCmd, false, true},
        {m_835, sig("displayVersionToMain", versionText), m, sig("displayVersionByOtherPages", versionText), false,
         true},
        {w, "signal_send_k500_test()", m_k500, "displayK500_test()", false, true},
        {m_k500, longSig, w, longCmd, false, true},
        {m_k500, sig("displayVersionToMain", versionText), m, sig("displayVersionByOtherPages", versionText), false,
         true},
        {m_k500, "signal_gyro_calib_result_read()", w, "gyro_calib_result_read()", false, true},
        {m_screening, longSig, w, longCmd, false, true},
        {w, "signal_send_835e_imu_screening()", m_screening, "display_835e_imu_screening()", false, true},
    };
    // Replaces the report of the previous connect; the station rows below are added to it.
    m_lastWiring = PageWiring::connectRows(mainBlock);

    // These rows are made only when the multi-board page is the current one at the moment of
    // connecting.
    if (ui->stackedWidget->currentIndex() == kStationPage) {
        qDebug() << "PAGES_CALIB_MULTI";
        MultiCalib *s = m_multiCalib;
        // Besides commands and results, these rows pass the window's connect, clear and recording
        // signals to the page, and the page's version values back to the window's labels.
        const QVector<R> stationBlock = {
            {s, "signal_auto_log_imu(uint8_t)", w, "auto_log_imu(uint8_t)", false, true},
            {s, "Send_QString_times(QString)", w, "Send_QString_times(QString)", false, true},
            {w, "signal_send_835e_calib()", s, "display_calib_multi()", false, true},
            {m, "signal_clear_calib_multi_table()", s, "clear_calib_multi_table()", false, true},
            {w, sig("signal_log", log), s, sig("rev_log_from_worker", log), false, true},
            {m, "signal_connect_serial_port(uint8_t)", s, "connect_serial_port(uint8_t)", false, true},
            {s, longSig, w, longCmd, false, true},
            {s, longSigTimes, w, longTimes, false, true},
            {s, "signal_label_record_visible(uint8_t)", m, "label_record_visible(uint8_t)", false, true},
            {m, "cmd_start(uint32_t)", s, "cmd_start(uint32_t)", false, true},
            {m, "signal_file_recoding(QString,int,int,int)", s, "signal_file_recoding(QString,int,int,int)", true,
             true},
            {s, sig("signal_sendVersionValue", version), m, sig("displayVersionValue", version), false, true},
        };
        // The counts and the failed rows are added to the main report, so the warnings below cover
        // both blocks.
        const PageWiring::Report station = PageWiring::connectRows(stationBlock);
        m_lastWiring.made += station.made;
        m_lastWiring.existing += station.existing;
        m_lastWiring.failed += station.failed;
    }
    // A failed row does not stop the connect. The link runs without that one join, and this
    // warning names it.
    for (const QString &row : m_lastWiring.failed)
        qWarning() << "connection failed:" << row;
}
