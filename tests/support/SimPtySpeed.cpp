// Kept apart from everything else: <asm/termbits.h> redefines struct termios
// and cannot share a translation unit with <termios.h>.
#include "SimPtySpeed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

uint32_t ptyLineSpeed(int fd)
{
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return 0;
    return t.c_ospeed;
}
