// Keeps the link's fast live values (AHRS, magnetometer, nine-axis and INS
// samples, the raw traffic) from piling up in the GUI thread's queue.
//
// The link emits them from its own thread at the frame rate; each emission is
// one queued event per receiver. When the GUI thread falls behind, a LiveFlow
// lets only one emission of each kind be on its way: the link keeps the next
// value back and replaces it by newer ones (raw bytes are appended instead, so
// none is lost) until the GUI thread has taken the one before. While the GUI
// thread keeps up, every value goes through at once, so nothing is thinned
// more than the pages thin it themselves.
//
// The gate half lives in the GUI thread. After each pass that emitted live
// values (a chunk read and decoded, a frame sent) the link posts one call to
// it, behind the values in the GUI thread's queue: when it runs, they have
// arrived. The state is shared, so either half may go first at teardown.
#pragma once
#include <QObject>

#include <array>
#include <atomic>
#include <memory>

class LiveFlow : public QObject
{
    Q_OBJECT
public:
    enum Kind { Ahrs, AhrsMag, Nine, Gnss, RawIn, RawOut, KindCount };

    struct State {
        std::array<std::atomic<bool>, KindCount> onItsWay{};
        // The link keeps a value back: the gate calls for it on arrival.
        std::array<std::atomic<bool>, KindCount> keptBack{};
    };

    // Made in the thread whose event loop delivers the live values (the GUI's).
    explicit LiveFlow(QObject *parent = nullptr);

    std::shared_ptr<State> state() const { return m_state; }

    // Link thread: true when a value of this kind may be emitted now (it is
    // then on its way); false while the previous one has not arrived.
    static bool claim(State &state, Kind kind) { return !state.onItsWay[kind].exchange(true); }

public slots:
    // GUI thread: a value of this kind has arrived.
    void arrived(int kind);
    // GUI thread: values of the kinds in the mask (bit = kind) have arrived.
    void arrivedAll(quint32 kinds);

signals:
    // To the link, only when it keeps a value of this kind back: it may go now.
    void drained(int kind);

private:
    std::shared_ptr<State> m_state;
};
