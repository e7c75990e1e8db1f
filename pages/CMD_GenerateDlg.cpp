/*
 * Builds a long command from seven text fields, then either shows its frame as hex or emits it for
 * sending. Both buttons read the form through typedCommand, so the same text gives the same
 * command in the preview and in the signal. The page also owns a separate traffic monitor window,
 * whose data signals are connected when it is opened and disconnected when it reports closing. A
 * read-only table beside the form describes common commands.
 */
#include "CMD_GenerateDlg.h"
#include "ui_CMD_GenerateDlg.h"

#include "FrameCodec.h"
#include "LayoutScaler.h"
#include "SerialPortDlg.h"

#include <QDebug>
#include <QHeaderView>
#include <QTableWidgetItem>

CMD_GenerateDlg::CMD_GenerateDlg(QWidget *parent) : QWidget(parent), ui(new Ui::CMD_GenerateDlg)
{
    ui->setupUi(this);
    fillCommandTable();
    // Gives each field a visible default, so that a command needs only its relevant parameters
    // typed in.
    for (QTextEdit *e : {ui->textEdit_cmd_id, ui->textEdit_p1, ui->textEdit_p2, ui->textEdit_p3, ui->textEdit_p4,
                         ui->textEdit_p5, ui->textEdit_p6})
        e->setText(QStringLiteral("0"));

    // setupUi has already connected the on_ slots by name; unique connections
    // of the same slot are refused, so each click still runs its slot once.
    connect(ui->pushButton_test_cmd_generate, SIGNAL(clicked()), this, SLOT(on_pushButton_test_cmd_generate_clicked()),
            Qt::UniqueConnection);
    connect(ui->pushButton_test_fasong, SIGNAL(clicked()), this, SLOT(on_pushButton_test_fasong_clicked()),
            Qt::UniqueConnection);

    init_auto_resize();

    // Created without a parent, so it is a window of its own and the unique_ptr is its sole owner.
    // It is not shown until its button is clicked.
    m_monitor.reset(new SerialPortDlg(nullptr));
    connect(m_monitor.get(), &SerialPortDlg::signal_CloseDlgFrm, this, &CMD_GenerateDlg::onSignal_CloseDlgFrm);
}

// Must stay in this file, where LayoutScaler and SerialPortDlg are complete types, because the
// unique_ptr members are destroyed here.
CMD_GenerateDlg::~CMD_GenerateDlg()
{
    delete ui;
}

void CMD_GenerateDlg::fillCommandTable()
{
    QTableWidget *t = ui->tableWidget_CmdDescribe;
    // Each row holds exactly four cells: command id, parameter 1, parameter 3 and description. The
    // fill loop reads indices 0..3 of every row, so a shorter row would be read past its end.
    const QStringList rows[] = {
        {"1", "0", "0", "触发获取一次系统状态数据"},
        {"2", "0", "0", "触发获取一次AHRS数据"},
        {"3", "<mode>", "0", "设置输出模式：\nMode=1,数据流输出AHRS\nMode=100,禁止数据流模式，进入COMMAD模式"},
        {"5", "0", "0", "保存当前参数到FLASH"},
        {"6", "0", "<value>",
         "读取参数，value为要读取的参数索引,\n例如需读取串口输出波特率,则设置value=3;\n读取AHRS输出频率(ODR),"
         "则设置value=21;\n读取内部波特率配置，则设置value=31"},
        {"9", "0", "0", "执行软件重启"},
        {"14", "<value>", "3",
         QStringLiteral("设置串口输出波特率，单位bps，value的有效值为：\n") +
             QStringLiteral("115200，230400，460800，921600，1500000\n") +
             QStringLiteral("value为其他值时,默认采用115200bps\n") +
             QStringLiteral("设置波特率参数后，需要重启才能生效。\n") +
             QStringLiteral("不断电的设置流程：设置波特率，保存参数到flash，执行软件复位")},
        {"14", "<value>", "21",
         QStringLiteral("设置周期性AHRS数据输出频率，单位Hz，value的有效值为：\n") +
             QStringLiteral("1，10，50，100，200，400\n") + QStringLiteral("value为其他值时，默认采用100Hz\n") +
             QStringLiteral("设置200Hz及以上输出频率，需要将波特率相应提高到115200以\n") +
             QStringLiteral("上，满足宽带需求")},
        {"14", "<value>", "31",
         QStringLiteral("内部滤波器配置，定义同SPI加速度计和陀螺仪滤波配\n") + QStringLiteral("置，默认0xBB，即47Hz")},
    };
    t->setColumnCount(4);
    // Taken from the array, so adding a row above needs no other change.
    t->setRowCount(int(std::size(rows)));
    t->setHorizontalHeaderLabels({QStringLiteral("命令ID"), QStringLiteral("参数1"), QStringLiteral("参数3"),
                                  QStringLiteral("功能描述")});
    t->verticalHeader()->setVisible(false);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The table takes ownership of the items, so they are not deleted here.
    for (int r = 0; r < int(std::size(rows)); ++r)
        for (int c = 0; c < 4; ++c)
            t->setItem(r, c, new QTableWidgetItem(rows[r].at(c)));
    // Sizes are computed after the cells are filled, since the descriptions contain line breaks
    // that need taller rows.
    t->resizeColumnsToContents();
    t->resizeRowsToContents();
}

CMD_GenerateDlg::LongCommand CMD_GenerateDlg::typedCommand() const
{
    // Strips surrounding blanks and line breaks, which a multi-line text field easily picks up.
    auto text = [](const QTextEdit *e) { return e->toPlainText().trimmed(); };
    LongCommand c;
    // The id keeps its low 16 bits (65539 is command 3).
    c.cmd_id = uint16_t(text(ui->textEdit_cmd_id).toInt());
    // toFloat expects a dot as the decimal separator whatever the system locale is: "1.5" is read,
    // while "1,5" gives 0.
    c.cm1 = text(ui->textEdit_p1).toFloat();
    c.cm2 = text(ui->textEdit_p2).toFloat();
    // Unsigned words take their whole range, up to 4294967295.
    c.cm3 = text(ui->textEdit_p3).toUInt();
    // A negative number does not wrap round here: "-1" is rejected and reads as 0.
    c.cm4 = text(ui->textEdit_p4).toUInt();
    // The last two parameters are signed, so "-1" is kept as -1, unlike in the two fields before.
    c.cm5 = text(ui->textEdit_p5).toInt();
    c.cm6 = text(ui->textEdit_p6).toInt();
    return c;
}

QString CMD_GenerateDlg::previewText(const LongCommand &c)
{
    const auto frame = FrameCodec::longCommand(c.cmd_id, c.cm1, c.cm2, c.cm3, c.cm4, c.cm5, c.cm6);
    QString out;
    // Three characters per byte is one more than needed: 34 bytes take 68 digits and 33 commas,
    // 101 characters in a reserve of 102.
    out.reserve(int(frame.size()) * 3);
    for (size_t i = 0; i < frame.size(); ++i) {
        // Padded to two digits, so a byte of 10 appears as "0a" and the bytes stay aligned.
        out += QStringLiteral("%1").arg(frame[i], 2, 16, QLatin1Char('0'));
        // No comma follows the last byte. Writing the test as i + 1 < size avoids subtracting from
        // an unsigned size.
        if (i + 1 < frame.size())
            out += QLatin1Char(',');
    }
    return out;
}

void CMD_GenerateDlg::on_pushButton_test_cmd_generate_clicked()
{
    ui->textEdit_CMD_Generated->clear();
    ui->textEdit_CMD_Generated->setPlainText(previewText(typedCommand()));
}

void CMD_GenerateDlg::on_pushButton_test_fasong_clicked()
{
    // Reads the form afresh, so sending does not depend on a preview and uses edits made after
    // one.
    const LongCommand c = typedCommand();
    emit Send_CMD_LONG_SIGNAL(c.cmd_id, c.cm1, c.cm2, c.cm3, c.cm4, c.cm5, c.cm6);
}

void CMD_GenerateDlg::on_pushButton_SerialPort_clicked()
{
    // The monitor gets data only while it is open. UniqueConnection keeps a second click from
    // showing every block of bytes twice.
    connect(this, &CMD_GenerateDlg::displaySerialPortData, m_monitor.get(), &SerialPortDlg::onDisplaySerialPortData,
            Qt::UniqueConnection);
    connect(this, &CMD_GenerateDlg::displaySendWriteToSerialPortData, m_monitor.get(),
            &SerialPortDlg::onDisplayWriteToSerialPortData, Qt::UniqueConnection);
    m_monitor->show();
}

// Undoes the two connections made on opening. The monitor object itself is kept, so the next click
// reconnects and shows the same window.
void CMD_GenerateDlg::onSignal_CloseDlgFrm()
{
    qDebug() << "收到子界面关闭信号";
    disconnect(this, &CMD_GenerateDlg::displaySerialPortData, m_monitor.get(),
               &SerialPortDlg::onDisplaySerialPortData);
    disconnect(this, &CMD_GenerateDlg::displaySendWriteToSerialPortData, m_monitor.get(),
               &SerialPortDlg::onDisplayWriteToSerialPortData);
}

void CMD_GenerateDlg::init_auto_resize()
{
    // Can be called again: reset frees the previous scaler, and the new one starts from the
    // current page size.
    m_scaler.reset(new LayoutScaler(this, float(width()), float(height())));
    m_scaler->setMode(7);
    m_scaler->addContainer(ui->tableWidget_CmdDescribe);
    m_scaler->record();
    m_scaler->rescale();
}

void CMD_GenerateDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Skips resizes that come before the scaler exists.
    if (m_scaler)
        m_scaler->rescale();
}
