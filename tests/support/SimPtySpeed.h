// Line speed of a pseudo-terminal as its slave side last set it.
#pragma once
#include <cstdint>

// The output speed in bit/s read with TCGETS2 from either end of a pty (the
// termios of a pty pair is shared). Unlike cfgetospeed() this also gives rates
// without a Bxxx constant, such as 256000. Returns 0 when the query fails.
uint32_t ptyLineSpeed(int fd);
