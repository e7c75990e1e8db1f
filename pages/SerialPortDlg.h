// 原始串口数据显示: the raw bytes the device link receives and sends, one
// time-stamped line per chunk, with running byte totals. A top-level window
// that the command generator creates once and shows on demand.
#pragma once
#include <QByteArray>
#include <QString>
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

    explicit SerialPortDlg(QWidget *parent = nullptr);
    ~SerialPortDlg() override;

    uint32_t receivedTotal() const { return m_receivedTotal; }
    uint32_t sentTotal() const { return m_sentTotal; }
    int receivedLines() const { return m_receivedLines; }
    int sentLines() const { return m_sentLines; }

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
    void appendLine(QTextBrowser *pane, int &lineCount, int limit, const QString &tag, QString text, bool clear);
    void showTotals();

    Ui::SerialPortDlg *ui;
    std::unique_ptr<LayoutScaler> m_scaler;
    uint32_t m_receivedTotal = 0;
    uint32_t m_sentTotal = 0;
    int m_receivedLines = 0;
    int m_sentLines = 0;
};
