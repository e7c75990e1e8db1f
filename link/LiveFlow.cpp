#include "LiveFlow.h"

LiveFlow::LiveFlow(QObject *parent) : QObject(parent), m_state(std::make_shared<State>()) {}

void LiveFlow::arrived(int kind)
{
    if (kind < 0 || kind >= KindCount)
        return;
    m_state->onItsWay[kind] = false;
    emit drained(kind);
}
