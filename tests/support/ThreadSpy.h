// A signal spy for an object that lives in another thread. QSignalSpy records
// through a direct connection, so its list would be appended to by the
// emitting thread while the test's thread reads it; this one is fed through a
// queued connection and is only touched in the thread that made it.
#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTest>
#include <QVariant>

#include <type_traits>

class ThreadSpy : public QObject, public QList<QVariantList>
{
public:
    template <typename Sender, typename... Args>
    ThreadSpy(Sender *sender, void (Sender::*signal)(Args...))
    {
        QObject::connect(
            sender, signal, this,
            [this](typename std::decay<Args>::type... args) { append(QVariantList{QVariant::fromValue(args)...}); },
            Qt::QueuedConnection);
    }

    // Like QSignalSpy::wait: true once a signal emitted after the call has arrived.
    bool wait(int timeoutMs = 5000)
    {
        const int before = size();
        QElapsedTimer clock;
        clock.start();
        while (size() == before && clock.elapsed() < timeoutMs)
            QTest::qWait(5);
        return size() > before;
    }
};
