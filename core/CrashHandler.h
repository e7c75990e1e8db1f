// Writes a short text report when the program dies of SIGSEGV, SIGBUS, SIGFPE,
// SIGILL or SIGABRT, then lets the signal kill the process as it would have
// (same signal, core dump where enabled). The report is
// <folder>/crash-<unix seconds>-<pid>.txt:
//   signal 11 (SIGSEGV)
//   address 0x<faulting address>
//   pid <pid>
//   backtrace:
//   <one line per frame>
// The handler runs on an alternate stack, so a stack overflow of the installing
// thread is still reported; other threads overflowing their stack die unreported.
#pragma once
#include <QString>

// A relative dumpFolder is taken beside the program (applicationDirPath(), so a
// QCoreApplication must exist), an absolute one as it is. The folder is created.
// Returns false, leaving any earlier installation in place, when the folder
// cannot be created or its path is too long. Calling it again moves the reports
// to the new folder.
bool installCrashHandler(const QString &dumpFolder);

// The folder reports go to; empty before a successful installCrashHandler().
QString crashReportFolder();
