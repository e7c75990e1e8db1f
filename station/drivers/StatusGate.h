// Keeps a board link's status announcements from piling up in the GUI
// thread's queue: at most one is on its way at a time.
//
// An announcement carries nothing (the page reads the board's row when it
// arrives), so one on its way covers every row written before it arrives: a
// link that decodes faster than the GUI thread takes the announcements sends
// the next one only once the one before has arrived. The gate half lives in
// the GUI thread and opens the gate as the announcement arrives, before the
// page reads the row; a row written after that is announced anew. The state
// is shared, so either half may go first at teardown.
#pragma once
#include <QObject>

#include <atomic>
#include <memory>

class StatusGate : public QObject
{
    Q_OBJECT
public:
    using State = std::atomic<bool>; // an announcement is on its way

    // Made in the thread whose event loop delivers the announcements (the GUI's).
    explicit StatusGate(QObject *parent = nullptr);

    std::shared_ptr<State> state() const { return m_state; }

    // Link thread, after its row was written: true when an announcement may go
    // now (it is then on its way).
    static bool claim(State &state) { return !state.exchange(true, std::memory_order_acq_rel); }

public slots:
    // GUI thread: the announcement has arrived; the next row is announced anew.
    void arrived() { m_state->exchange(false, std::memory_order_acq_rel); }

private:
    std::shared_ptr<State> m_state;
};
