// Answers the program's modal input dialogs while it lives (the administrator
// password): each dialog's label is kept, the text typed in and the dialog
// accepted, or cancelled when cancel is set.
#pragma once
#include <QApplication>
#include <QInputDialog>
#include <QStringList>
#include <QTimer>

class InputAnswerer : public QObject
{
public:
    explicit InputAnswerer(const QString &text, bool cancel = false) : m_text(text), m_cancel(cancel)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
        m_timer.start(5);
    }
    QStringList labels;
    QStringList titles;

private:
    void answer()
    {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        labels << dialog->labelText();
        titles << dialog->windowTitle();
        if (m_cancel) {
            dialog->reject();
            return;
        }
        dialog->setTextValue(m_text);
        dialog->accept();
    }
    QString m_text;
    bool m_cancel;
    QTimer m_timer;
};
