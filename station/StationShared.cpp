/*
 * Defines two values shared between station pages, both zero at start.
 */
#include "StationShared.h"

uint32_t expectedCalibFlag = 0;
uint32_t lastTurntableRxTime = 0;
