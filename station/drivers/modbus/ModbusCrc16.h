// The CRC of Modbus RTU frames (CRC-16/MODBUS: reflected polynomial 0xA001,
// initial value 0xFFFF, no final XOR), shared by the serial chamber and the DC
// supply. A frame carries it low byte first. Plain C++.
#pragma once
#include <cstdint>

uint16_t modbusCrc16(const char *data, int len);
