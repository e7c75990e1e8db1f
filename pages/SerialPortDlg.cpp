#include "SerialPortDlg.h"
#include "ui_SerialPortDlg.h"

#include "LayoutScaler.h"

#include <QCloseEvent>
#include <QDebug>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTime>

QString toSpacedHex(const QByteArray &data)
{
    return QString::fromLatin1(data.toHex(' ').toUpper());
}

SerialPortDlg::SerialPortDlg(QWidget *parent) : QWidget(parent), ui(new Ui::SerialPortDlg)
{
    ui->setupUi(this);
    ui->checkBox_RecvToHex->setChecked(true);
    setWindowTitle(QStringLiteral("原始串口数据显示"));
    showTotals();
    m_scaler.reset(new LayoutScaler(this, float(width()), float(height())));
    m_scaler->setMode(7);
    m_scaler->record();
    m_scaler->rescale();
}

SerialPortDlg::~SerialPortDlg()
{
    delete ui;
}

void SerialPortDlg::showTotals()
{
    ui->label_ReceiveCount->setText(QStringLiteral("接收 : %1 字节").arg(m_receivedTotal));
    ui->label_SendCount->setText(QStringLiteral("发送 : %1 字节").arg(m_sentTotal));
}

void SerialPortDlg::onDisplaySerialPortData(QByteArray data)
{
    if (data.isEmpty())
        return;
    const QString text = ui->checkBox_RecvToHex->isChecked() ? toSpacedHex(data) : QString::fromUtf8(data);
    appendReciveData(text);
    m_receivedTotal += uint32_t(data.size());
    showTotals();
}

void SerialPortDlg::onDisplayWriteToSerialPortData(QByteArray data)
{
    qDebug() << "sent" << data.toHex() << data.size();
    if (data.isEmpty())
        return;
    appendSendData(toSpacedHex(data));
    m_sentTotal += uint32_t(data.size());
    showTotals();
}

void SerialPortDlg::appendReciveData(QString data, bool clear)
{
    appendLine(ui->textBrowser_Recive, m_receivedLines, kReceiveLineLimit, QStringLiteral("串口接收 <<"), data,
               clear);
}

void SerialPortDlg::appendSendData(QString data, bool clear)
{
    appendLine(ui->textBrowser_SendData, m_sentLines, kSendLineLimit, QStringLiteral("串口发送 >>"), data, clear);
}

void SerialPortDlg::appendLine(QTextBrowser *pane, int &lineCount, int limit, const QString &tag, QString text,
                               bool clear)
{
    if (clear) {
        pane->clear();
        lineCount = 0;
        return;
    }
    // The panes are emptied at their limit so that they never grow without bound.
    if (lineCount >= limit) {
        pane->clear();
        lineCount = 0;
    }
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    const QString line = QStringLiteral("时间[%1] %2 %3")
                             .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss zzz")), tag, text);
    // Inserted as plain text: received bytes that look like markup stay bytes.
    QTextCharFormat format;
    format.setForeground(QColor(QStringLiteral("red")));
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    if (!pane->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line, format);
    pane->setTextColor(QColor(QStringLiteral("red")));
    ++lineCount;
}

void SerialPortDlg::on_pushButton_ClearRecive_clicked()
{
    ui->textBrowser_Recive->clear();
    m_receivedTotal = 0;
    showTotals();
}

void SerialPortDlg::on_pushButton_ClearSend_clicked()
{
    ui->textBrowser_SendData->clear();
    m_sentTotal = 0;
    showTotals();
}

void SerialPortDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_scaler)
        m_scaler->rescale();
}

void SerialPortDlg::closeEvent(QCloseEvent *event)
{
    on_pushButton_ClearRecive_clicked();
    on_pushButton_ClearSend_clicked();
    emit signal_CloseDlgFrm();
    QWidget::closeEvent(event);
}
