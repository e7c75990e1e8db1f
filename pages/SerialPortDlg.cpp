/*
 * Shows serial traffic as time-stamped lines in a receive and a send pane, with byte totals.
 * Arriving data is turned into text and queued with its arrival time, and the document is not
 * touched yet. A single-shot timer then calls flush(), which lays out each queue in one edit and
 * refreshes the totals, so a fast stream costs one layout per pass rather than one per line. Code
 * that empties a pane must therefore deal with its queue as well as its view.
 */
#include "SerialPortDlg.h"
#include "ui_SerialPortDlg.h"

#include "LayoutScaler.h"

#include <QCloseEvent>
#include <QDebug>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTime>

#include <cstdio>

// Bytes 0x0A and 0xFF give "0A FF", with no trailing space.
QString toSpacedHex(const QByteArray &data)
{
    return QString::fromLatin1(data.toHex(' ').toUpper());
}

namespace {

// "HH:mm:ss zzz" of a time of day, without QTime's general formatter.
QString stampText(int msecs)
{
    char buf[32]; // room for any int, though a time of day needs 13
    // 45296789 ms gives 12 h, 34 min, 56 s and 789 ms, shown as "12:34:56 789".
    const int h = msecs / 3600000, m = msecs / 60000 % 60, sec = msecs / 1000 % 60, ms = msecs % 1000;
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d %03d", h, m, sec, ms);
    return QString::fromLatin1(buf);
}

} // namespace

SerialPortDlg::SerialPortDlg(QWidget *parent) : QWidget(parent), ui(new Ui::SerialPortDlg)
{
    ui->setupUi(this);
    ui->checkBox_RecvToHex->setChecked(true);
    setWindowTitle(QStringLiteral("原始串口数据显示"));
    m_recvPane.view = ui->textBrowser_Recive;
    m_recvPane.limit = kReceiveLineLimit;
    m_recvPane.tag = QStringLiteral("串口接收 <<");
    m_sendPane.view = ui->textBrowser_SendData;
    m_sendPane.limit = kSendLineLimit;
    m_sendPane.tag = QStringLiteral("串口发送 >>");
    for (QTextBrowser *pane : {ui->textBrowser_Recive, ui->textBrowser_SendData}) {
        // Nothing to undo in a read-only log.
        pane->document()->setUndoRedoEnabled(false);
        // Hex digits and a fixed caption need no glyph shaping: laying out a
        // thousand lines a second is then mostly measuring.
        QFont font = pane->font();
        font.setStyleStrategy(QFont::PreferNoShaping);
        pane->setFont(font);
        pane->document()->setDefaultFont(font);
    }
    // Single shot: the timer runs only after a line has been queued, so an idle port causes no
    // wake-ups.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &SerialPortDlg::flush);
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

// A label is rewritten only when its total has changed, which spares the repaint on passes where
// one direction was idle.
void SerialPortDlg::showTotals()
{
    if (m_shownReceived != m_receivedTotal) {
        ui->label_ReceiveCount->setText(QStringLiteral("接收 : %1 字节").arg(m_receivedTotal));
        m_shownReceived = m_receivedTotal;
    }
    if (m_shownSent != m_sentTotal) {
        ui->label_SendCount->setText(QStringLiteral("发送 : %1 字节").arg(m_sentTotal));
        m_shownSent = m_sentTotal;
    }
}

void SerialPortDlg::scheduleRefresh()
{
    // A running timer is left alone. Restarting it for each line would let a stream with gaps
    // shorter than the interval put off the refresh for as long as it lasts.
    if (!m_refresh.isActive())
        m_refresh.start();
}

void SerialPortDlg::onDisplaySerialPortData(QByteArray data)
{
    if (data.isEmpty())
        return;
    // The check box is read on arrival, so switching it changes later lines only; lines already
    // queued or shown keep their form.
    const QString text = ui->checkBox_RecvToHex->isChecked() ? toSpacedHex(data) : QString::fromUtf8(data);
    appendReciveData(text);
    // Added after the line was queued, yet still in time for its pass, since the timer can fire
    // only once control is back in the event loop.
    m_receivedTotal += uint32_t(data.size());
}

void SerialPortDlg::onDisplayWriteToSerialPortData(QByteArray data)
{
    if (data.isEmpty())
        return;
    appendSendData(toSpacedHex(data));
    m_sentTotal += uint32_t(data.size());
}

void SerialPortDlg::appendReciveData(QString data, bool clear)
{
    appendLine(m_recvPane, m_receivedLines, data, clear);
}

void SerialPortDlg::appendSendData(QString data, bool clear)
{
    appendLine(m_sendPane, m_sentLines, data, clear);
}

// Common path of both panes. With clear set, the text is ignored and the pane is emptied at once
// rather than at the next pass. lineCount includes lines still queued, so the limit holds across
// passes.
void SerialPortDlg::appendLine(Pane &pane, int &lineCount, QString text, bool clear)
{
    if (clear) {
        pane.pending.clear();
        pane.clearFirst = false;
        pane.view->clear();
        lineCount = 0;
        return;
    }
    // The panes are emptied at their limit so that they never grow without
    // bound; lines that would be emptied before the next pass are not kept.
    if (lineCount >= pane.limit) {
        pane.pending.clear();
        pane.clearFirst = true;
        lineCount = 0;
    }
    // Line ends are removed, not replaced, so that one chunk stays one line: "AT", CR, LF, "OK" is
    // shown as "ATOK".
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    pane.pending.append({arrivalMsecs(), text});
    ++lineCount;
    scheduleRefresh();
}

void SerialPortDlg::layOut(Pane &pane)
{
    // Must come before the insertion, or the new lines would be wiped along with the old ones.
    if (pane.clearFirst) {
        pane.view->clear();
        pane.clearFirst = false;
    }
    if (pane.pending.isEmpty())
        return;
    QString block;
    int size = 0;
    // 24 covers the fixed characters of a line: 3 for the opening, 12 for the stamp, 2 for the
    // closing bracket and space, 1 space after the tag and 1 newline make 19.
    for (const Line &l : pane.pending)
        size += l.text.size() + pane.tag.size() + 24;
    block.reserve(size);
    for (int i = 0; i < pane.pending.size(); ++i) {
        const Line &l = pane.pending.at(i);
        if (i > 0)
            block += QLatin1Char('\n'); // a new block per line
        block += QStringLiteral("时间[");
        block += stampText(l.msecs);
        block += QStringLiteral("] ");
        block += pane.tag;
        block += QLatin1Char(' ');
        block += l.text;
    }
    pane.pending.clear();
    // Inserted as plain text: received bytes that look like markup stay bytes.
    QTextCharFormat format;
    format.setForeground(QColor(Qt::red));
    QTextCursor cursor(pane.view->document());
    cursor.movePosition(QTextCursor::End);
    // The edit block joins both insertions into one change, so the document is laid out once.
    cursor.beginEditBlock();
    // An empty document already has one block; inserting another would leave a blank line at the
    // top.
    if (!pane.view->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(block, format);
    cursor.endEditBlock();
    pane.view->setTextColor(QColor(Qt::red));
}

// The wall clock is read for the first line after a pass, and later lines add the time elapsed
// since then. A negative base means it has to be read again.
int SerialPortDlg::arrivalMsecs()
{
    if (m_baseMsecs < 0) {
        m_baseMsecs = QTime::currentTime().msecsSinceStartOfDay();
        m_sinceBase.start();
    }
    // The remainder wraps at midnight: a base of 86399900 plus 250 ms gives 150, shown as
    // "00:00:00 150".
    return int((m_baseMsecs + m_sinceBase.elapsed()) % (24 * 3600 * 1000));
}

void SerialPortDlg::flush()
{
    // Has no effect when the timer itself called; on a direct call it cancels the pass that is now
    // needless.
    m_refresh.stop();
    m_baseMsecs = -1; // read the wall clock again for the next lines
    layOut(m_recvPane);
    layOut(m_sendPane);
    showTotals();
}

void SerialPortDlg::on_pushButton_ClearRecive_clicked()
{
    // The queue goes too, otherwise the next pass would bring back lines that arrived before the
    // click. A pass already scheduled then simply finds nothing to lay out.
    m_recvPane.pending.clear();
    m_recvPane.clearFirst = false;
    ui->textBrowser_Recive->clear();
    m_receivedTotal = 0;
    showTotals();
}

void SerialPortDlg::on_pushButton_ClearSend_clicked()
{
    // Same rule as for the receive pane: queue and pending wipe are reset with the view.
    m_sendPane.pending.clear();
    m_sendPane.clearFirst = false;
    ui->textBrowser_SendData->clear();
    m_sentTotal = 0;
    showTotals();
}

void SerialPortDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The scaler is created at the end of the constructor; a resize before that has nothing to
    // scale.
    if (m_scaler)
        m_scaler->rescale();
}

void SerialPortDlg::closeEvent(QCloseEvent *event)
{
    // Both logs and totals are reset before the signal goes out, so directly connected slots find
    // the panes already empty and the window starts blank if it is shown again.
    on_pushButton_ClearRecive_clicked();
    on_pushButton_ClearSend_clicked();
    emit signal_CloseDlgFrm();
    QWidget::closeEvent(event);
}
