// The program's own debug lines for the station's log window: once install()
// has run, every qDebug/qWarning line of any thread is kept (the last 5000)
// and announced with lineAdded, then handed on to the handler installed before.
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class DebugLineFeed : public QObject
{
    Q_OBJECT
public:
    static constexpr int kKeptLines = 5000;

    static DebugLineFeed *instance();
    // Idempotent; the program calls it once at start, a test may too.
    static void install();
    // The kept lines, oldest first.
    QStringList lines() const;

signals:
    // Emitted in the thread that wrote the line; receivers in other threads
    // get it queued.
    void lineAdded(const QString &line);

private:
    DebugLineFeed() = default;
    void add(const QString &line);
    friend void debugLineFeedHandler(QtMsgType, const QMessageLogContext &, const QString &);
};
