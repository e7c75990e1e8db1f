#include "CrashHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Everything below the handler touches is allocated before any crash: a signal
// may arrive with the heap corrupted or its lock held.

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Room for the folder, "/crash-", 20 + 1 + 20 digits and ".txt".
constexpr size_t kFileNameRoom = 64;
char g_folder[PATH_MAX];
// Read by the handler as one word: a new folder is written in full before its
// length is published.
std::atomic<size_t> g_folderLength{0};
QString g_folderText;

// Large enough for backtrace() and the symbol lookup of backtrace_symbols_fd().
char g_altStack[128 * 1024];
bool g_altStackSet = false;

std::atomic<bool> g_reporting{false};
constexpr int kMaxFrames = 64;

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "?";
    }
}

// Text of value in the given base (10 or 16, lower-case digits) at out, which
// needs 21 bytes; returns the number of characters, no terminator.
size_t formatUnsigned(char *out, unsigned long long value, unsigned base)
{
    char reversed[24];
    size_t n = 0;
    do {
        const unsigned digit = static_cast<unsigned>(value % base);
        reversed[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0);
    for (size_t i = 0; i < n; ++i)
        out[i] = reversed[n - 1 - i];
    return n;
}

size_t append(char *buffer, size_t used, const char *text)
{
    const size_t length = strlen(text);
    memcpy(buffer + used, text, length);
    return used + length;
}

size_t appendNumber(char *buffer, size_t used, unsigned long long value, unsigned base = 10)
{
    return used + formatUnsigned(buffer + used, value, base);
}

void writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        length -= static_cast<size_t>(written);
    }
}

void writeReport(int sig, const siginfo_t *info)
{
    const size_t folderLength = g_folderLength.load();
    if (folderLength == 0)
        return;
    const unsigned long long pid = static_cast<unsigned long long>(getpid());
    const time_t now = time(nullptr);

    char path[PATH_MAX + kFileNameRoom];
    memcpy(path, g_folder, folderLength);
    size_t used = append(path, folderLength, "/crash-");
    used = appendNumber(path, used, now < 0 ? 0 : static_cast<unsigned long long>(now));
    used = append(path, used, "-");
    used = appendNumber(path, used, pid);
    used = append(path, used, ".txt");
    path[used] = '\0';

    const int fd = open(path, O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;

    char line[128];
    used = append(line, 0, "signal ");
    used = appendNumber(line, used, static_cast<unsigned long long>(sig));
    used = append(line, used, " (");
    used = append(line, used, signalName(sig));
    used = append(line, used, ")\naddress 0x");
    used = appendNumber(line, used, reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), 16);
    used = append(line, used, "\npid ");
    used = appendNumber(line, used, pid);
    used = append(line, used, "\nbacktrace:\n");
    writeAll(fd, line, used);

    void *frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    if (count > 0)
        backtrace_symbols_fd(frames, count, fd);
    close(fd);
}

void onFatalSignal(int sig, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    // One report per process, even if several threads fault at once.
    if (!g_reporting.exchange(true))
        writeReport(sig, info);
    errno = savedErrno;
    // SA_RESETHAND has restored the default action; the signal is blocked while
    // we run, so it kills the process as soon as the handler returns. A fault
    // would repeat anyway, but abort() or kill() would not.
    signal(sig, SIG_DFL);
    raise(sig);
}

void setUpAltStack()
{
    if (g_altStackSet)
        return;
    stack_t stack;
    memset(&stack, 0, sizeof stack);
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    g_altStackSet = sigaltstack(&stack, nullptr) == 0;
}

} // namespace

bool installCrashHandler(const QString &dumpFolder)
{
    if (dumpFolder.isEmpty())
        return false;
    QString folder = dumpFolder;
    if (QDir::isRelativePath(folder)) {
        if (!QCoreApplication::instance())
            return false;
        folder = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(folder);
    }
    folder = QDir::cleanPath(folder);
    const QByteArray encoded = QFile::encodeName(folder);
    if (size_t(encoded.size()) >= sizeof g_folder || !QDir().mkpath(folder))
        return false;

    // The first backtrace() loads the unwinder library, which allocates; do it
    // here rather than in the handler.
    void *frames[kMaxFrames];
    backtrace(frames, kMaxFrames);
    // Without the alternate stack a stack overflow goes unreported, which is no
    // reason to report nothing at all.
    setUpAltStack();

    g_folderLength.store(0);
    memcpy(g_folder, encoded.constData(), size_t(encoded.size()));
    g_folderLength.store(size_t(encoded.size()));
    g_folderText = folder;

    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int sig : kSignals)
        sigaction(sig, &action, nullptr);
    return true;
}

QString crashReportFolder()
{
    return g_folderText;
}
