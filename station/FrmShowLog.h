// The log window ("显示日志信息"): the program's own debug lines, the newest
// at the end. While hidden it is not fed; when shown it starts from the last
// lines the debug-line feed kept.
#pragma once
#include <QWidget>

class QTextEdit;

class FrmShowLog : public QWidget
{
    Q_OBJECT
public:
    explicit FrmShowLog(QWidget *parent = nullptr);
    QTextEdit *textEdit() const { return m_text; }

public slots:
    void displayReceiveLog(QString msg);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTextEdit *m_text = nullptr;
};
