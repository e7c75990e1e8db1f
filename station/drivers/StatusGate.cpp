/*
 * Creates the shared state as false, so the first claim succeeds.
 */
#include "StatusGate.h"

StatusGate::StatusGate(QObject *parent) : QObject(parent), m_state(std::make_shared<State>(false)) {}
