// Identification of the host machine: CPU name and id, firmware serial number and
// board UUID. Shown in the debug lines at start-up; the CPU id also names the
// machine's folder on the remote log share. On Linux the values come from
// /proc/cpuinfo, CPUID and /sys/class/dmi/id. The DMI files are often readable by
// root only or missing altogether (virtual machines, ARM boards): every getter
// then returns an empty text, never an error, and none of them can block.
#pragma once
#include <QString>
#include <QStringList>

// "model name" of the first processor in /proc/cpuinfo.
QString getCpuName();
// CPUID leaf 1, EDX then EAX as 16 uppercase hex digits ("BFEBFBFF000906EA");
// empty on other architectures.
QString getCpuProcessorId();
// product_serial, else chassis_serial.
QString getBiosSerialNumber();
// product_uuid.
QString getBaseboardUuid();
// etc/machine-id: stands for the board UUID where that is unreadable (a user
// who is not root), so that two machines never share one name.
QString getMachineId();

// Folder standing for "/" when the files above are read; tests point it at a
// fake tree. An empty root restores "/".
void setIdentityRoot(const QString &root);
QString identityRoot();

// The text of a query answer without its heading: every occurrence of property
// (any case) removed, then all "\r" and "\n" dropped without replacement, then
// trimmed with inner blank runs collapsed to one blank. The identity values
// were always passed through this, so it is kept for the file values as well.
QString cleanQueryOutput(const QString &output, const QString &property);

// Runs program with args (no shell), gives it at most timeoutMs, and returns its
// standard output decoded from the local 8-bit encoding and passed through
// cleanQueryOutput. A program that cannot start, or is killed on the time-out,
// yields an empty text.
QString runIdentityQuery(const QString &program, const QStringList &args, const QString &property,
                         int timeoutMs = 1500);
