/*
 * Defines the single shared float that the header declares.
 */
#include "ChamberCurrentTemp.h"

std::atomic<float> chamberCurrentTemp{0.0f};
