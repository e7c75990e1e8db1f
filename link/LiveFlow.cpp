#include "LiveFlow.h"

LiveFlow::LiveFlow(QObject *parent) : QObject(parent), m_state(std::make_shared<State>()) {}

void LiveFlow::arrivedAll(quint64 packed)
{
    for (int k = 0; k < KindCount; ++k) {
        const int n = int((packed >> (8 * k)) & 0xFF);
        if (n > 0)
            arrived(k, n);
    }
}

void LiveFlow::arrived(int kind, int count)
{
    if (kind < 0 || kind >= KindCount)
        return;
    m_state->onItsWay[kind] -= count;
    // The link marks a value kept back before it tries once more to send it,
    // so either that try or this call sends it.
    if (m_state->keptBack[kind])
        emit drained(kind);
}
