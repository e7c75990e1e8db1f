// A raw pseudo-terminal pair for the simulated peers.
#pragma once
#include <QString>

// Opens a pty pair in raw mode: the master non-blocking, both ends close-on-exec.
// The slave path is what the program under test opens as its port.
bool openRawPty(int *master, int *slave, QString *slaveName);
