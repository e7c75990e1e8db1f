#include "LiveFlow.h"

LiveFlow::LiveFlow(QObject *parent) : QObject(parent), m_state(std::make_shared<State>()) {}

void LiveFlow::arrivedAll(quint32 kinds)
{
    for (int k = 0; k < KindCount; ++k)
        if (kinds & (1u << k))
            arrived(k);
}

void LiveFlow::arrived(int kind)
{
    if (kind < 0 || kind >= KindCount)
        return;
    m_state->onItsWay[kind] = false;
    // The link marks a value kept back before it tries once more to send it,
    // so either that try or this call sends it.
    if (m_state->keptBack[kind])
        emit drained(kind);
}
