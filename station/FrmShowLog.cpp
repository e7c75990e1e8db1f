/*
 * Shows debug lines in a text box whose block limit equals the number of lines the feed keeps.
 * Each show reloads the feed's list; later lines are appended and the oldest drop off the top.
 */
#include "FrmShowLog.h"

#include "DebugLineFeed.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QShowEvent>
#include <QTextCursor>
#include <QTextEdit>

FrmShowLog::FrmShowLog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmShowLog"));
    resize(820, 629);
    setWindowTitle(QStringLiteral("日志显示界面"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("textEdit_ShowLog"));
    m_text->document()->setMaximumBlockCount(DebugLineFeed::kKeptLines);
    layout->addWidget(m_text);
}

void FrmShowLog::displayReceiveLog(QString msg)
{
    m_text->append(msg);
    m_text->moveCursor(QTextCursor::End);
}

void FrmShowLog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored; the text already there stays.
    if (event->spontaneous())
        return;
    m_text->setPlainText(DebugLineFeed::instance()->lines().join(QLatin1Char('\n')));
    m_text->moveCursor(QTextCursor::End);
}
