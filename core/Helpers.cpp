#include "Helpers.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

uint64_t currentMSecs()
{
    return static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch());
}

double currentSecs()
{
    const uint64_t ms = currentMSecs();
    return double(ms / 1000) + double(ms % 1000) / 1000.0;
}

bool delayMs(int ms)
{
    if (ms <= 0)
        return true;
    QElapsedTimer clock;
    clock.start();
    if (!QAbstractEventDispatcher::instance(QThread::currentThread())) {
        // A thread without an event loop has no events to process.
        QThread::msleep(static_cast<unsigned long>(ms));
        return true;
    }
    for (;;) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0)
            return true;
        QEventLoop loop;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(static_cast<int>(left));
        // -1: the thread is quitting and no loop may run any more.
        if (loop.exec() == -1)
            return false;
    }
}

void showAutoCloseNotice(const QString &text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("通知"), text, QMessageBox::NoButton);
    QTimer::singleShot(2000, &box, &QMessageBox::accept);
    box.exec();
}

void showWarningNotice(QWidget *parent, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("提示"), text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

QString codeToText(uint8_t code)
{
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z'))
        return QString(QChar(code));
    return QString();
}

QString versionWordText(uint32_t word)
{
    if (word < 30)
        return QString::number(word);
    QString text;
    for (int i = 0; i < 4; ++i)
        text += codeToText(static_cast<uint8_t>(word >> (8 * i)));
    return text;
}

uint32_t byteSwap32(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}
