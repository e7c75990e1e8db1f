// 原始串口数据显示: the raw bytes the device link receives and sends, one
// time-stamped line per chunk, with running byte totals. A top-level window
// that the command generator creates once and shows on demand.
//
// Chunks come a thousand times a second; each is noted with its arrival time
// as it comes, and what arrived is laid into the panes, and the totals
// rewritten, in one pass per refresh (kRefreshMs).
#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <cstdint>
#include <memory>

class LayoutScaler;
class QTextBrowser;

namespace Ui {
class SerialPortDlg;
}

// The bytes as upper-case two-digit hex separated by single blanks ("AA 55 01").
QString toSpacedHex(const QByteArray &data);

class SerialPortDlg : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kReceiveLineLimit = 1000;
    static constexpr int kSendLineLimit = 100;
    static constexpr int kRefreshMs = 50;

    explicit SerialPortDlg(QWidget *parent = nullptr);
    ~SerialPortDlg() override;

    uint32_t receivedTotal() const { return m_receivedTotal; }
    uint32_t sentTotal() const { return m_sentTotal; }
    int receivedLines() const { return m_receivedLines; }
    int sentLines() const { return m_sentLines; }
    // Lays what has arrived into the panes and shows the totals now (the
    // refresh timer does it otherwise).
    void flush();

signals:
    void signal_CloseDlgFrm();

public slots:
    void onDisplaySerialPortData(QByteArray data);
    void onDisplayWriteToSerialPortData(QByteArray data);
    void appendReciveData(QString data, bool clear = false);
    void appendSendData(QString data, bool clear = false);
    void on_pushButton_ClearRecive_clicked();
    void on_pushButton_ClearSend_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Line {
        int msecs; // arrival, since midnight
        QString text;
    };
    struct Pane {
        QTextBrowser *view = nullptr;
        int limit = 0;
        QString tag;
        QVector<Line> pending;
        bool clearFirst = false; // the pane reached its limit since the last pass
    };
    void appendLine(Pane &pane, int &lineCount, QString text, bool clear);
    void layOut(Pane &pane);
    void showTotals();
    void scheduleRefresh();
    int arrivalMsecs();

    Ui::SerialPortDlg *ui;
    std::unique_ptr<LayoutScaler> m_scaler;
    uint32_t m_receivedTotal = 0;
    uint32_t m_sentTotal = 0;
    int m_receivedLines = 0;
    int m_sentLines = 0;
    Pane m_recvPane;
    Pane m_sendPane;
    QTimer m_refresh;
    // Time of day of a chunk: a monotonic clock from a base read once per
    // refresh (reading the wall clock's local time looks up the time zone).
    QElapsedTimer m_sinceBase;
    int m_baseMsecs = -1;
    uint32_t m_shownReceived = UINT32_MAX;
    uint32_t m_shownSent = UINT32_MAX;
};
