/*
 * Makes a pty pair whose two descriptors the caller owns and must close.
 */
#include "SimPty.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>

bool openRawPty(int *master, int *slave, QString *slaveName)
{
    char name[128] = {};
    if (openpty(master, slave, name, nullptr, nullptr) != 0)
        return false;
    termios t {};
    if (tcgetattr(*slave, &t) == 0) {
        // Without raw mode the terminal would echo input and translate line ends, altering binary
        // data.
        cfmakeraw(&t);
        tcsetattr(*slave, TCSANOW, &t);
    }
    fcntl(*master, F_SETFL, fcntl(*master, F_GETFL) | O_NONBLOCK);
    fcntl(*master, F_SETFD, FD_CLOEXEC);
    fcntl(*slave, F_SETFD, FD_CLOEXEC);
    *slaveName = QString::fromLocal8Bit(name);
    return true;
}
