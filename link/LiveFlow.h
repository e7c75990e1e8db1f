// Keeps the link's fast live values (AHRS, magnetometer, nine-axis and INS
// samples, the raw traffic) from piling up in the GUI thread's queue.
//
// The link emits them from its own thread at the frame rate; each emission is
// one queued event per receiver. A LiveFlow lets at most kMaxOnItsWay values
// of each kind be on their way to the GUI thread: beyond that the link keeps
// the next value back and replaces it by newer ones (raw bytes are appended
// instead, so none is lost) until the GUI thread has taken the ones before.
// While the GUI thread keeps up, every value goes through at once, so nothing
// is thinned more than the pages thin it themselves.
//
// The gate half lives in the GUI thread. Now and then (every kAckEvery values
// of a kind, and at once when a value is kept back) the link posts one call to
// it, behind the values it covers in the GUI thread's queue: when it runs,
// they have arrived. The state is shared, so either half may go first at
// teardown.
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
    static constexpr int kMaxOnItsWay = 8;
    static constexpr int kAckEvery = 4;

    struct State {
        std::array<std::atomic<int>, KindCount> onItsWay{};
        // The link keeps a value back: the gate calls for it on arrival.
        std::array<std::atomic<bool>, KindCount> keptBack{};
    };

    // Made in the thread whose event loop delivers the live values (the GUI's).
    explicit LiveFlow(QObject *parent = nullptr);

    std::shared_ptr<State> state() const { return m_state; }

    // Link thread (the only one that claims): true when a value of this kind
    // may be emitted now (it is then on its way); false while kMaxOnItsWay
    // have not arrived yet.
    static bool claim(State &state, Kind kind)
    {
        if (state.onItsWay[kind].load() >= kMaxOnItsWay)
            return false;
        ++state.onItsWay[kind];
        return true;
    }
    // The link's count of values per kind, eight bits each, for arrivedAll.
    static quint64 pack(const std::array<int, KindCount> &counts)
    {
        quint64 packed = 0;
        for (int k = 0; k < KindCount; ++k)
            packed |= quint64(counts[k] & 0xFF) << (8 * k);
        return packed;
    }

public slots:
    // GUI thread: `count` values of this kind have arrived.
    void arrived(int kind, int count = 1);
    // GUI thread: the values counted in `packed` (see pack) have arrived.
    void arrivedAll(quint64 packed);

signals:
    // To the link, only when it keeps a value of this kind back: it may go now.
    void drained(int kind);

private:
    std::shared_ptr<State> m_state;
};
