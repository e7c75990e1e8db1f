// Answers the program's modal message boxes while it lives: each box's text is
// kept, and the box is closed with the chosen button (or, when the box lacks
// it, with its only or default button).
#pragma once
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(QMessageBox::StandardButton press = QMessageBox::Yes) : m_press(press)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
        m_timer.start(5);
    }
    void setPress(QMessageBox::StandardButton press) { m_press = press; }
    QStringList texts;

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        texts << box->text();
        QAbstractButton *button = box->button(m_press);
        if (!button)
            button = box->defaultButton() ? static_cast<QAbstractButton *>(box->defaultButton())
                                          : box->buttons().value(0);
        if (button)
            button->click();
    }
    QMessageBox::StandardButton m_press;
    QTimer m_timer;
};
