// This program again in a child process (the simulated module or boards of a
// benchmark), so that the CPU and memory sampled here are the program's alone.
// It is spoken to in lines over its stdin and stdout; its stderr is ours.
// One thread may read lines while another writes them.
#pragma once
#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class BenchProcess
{
public:
    BenchProcess() = default;
    BenchProcess(const BenchProcess &) = delete;
    BenchProcess &operator=(const BenchProcess &) = delete;
    ~BenchProcess() { finish(); }

    // Starts this program's executable with the arguments after its name.
    bool start(std::initializer_list<const char *> args)
    {
        if (pid_ > 0)
            return false;
        char self[PATH_MAX];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0)
            return false;
        self[length] = '\0';
        std::vector<char *> argv{self};
        for (const char *a : args)
            argv.push_back(const_cast<char *>(a));
        argv.push_back(nullptr);
        // Writing to a child that has gone fails instead of ending the program.
        std::signal(SIGPIPE, SIG_IGN);
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0)
            return false;
        if (pipe2(fromChild, O_CLOEXEC) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return false;
        }
        const pid_t pid = fork();
        if (pid == 0) { // only async-signal-safe calls until exec
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            execv(self, argv.data());
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        if (pid < 0) {
            close(toChild[1]);
            close(fromChild[0]);
            return false;
        }
        pid_ = pid;
        in_ = toChild[1];
        out_ = fromChild[0];
        return true;
    }

    // The next line the child prints, without the white space around it;
    // false when none is complete within timeoutMs or the child closed its
    // output.
    bool readLine(QByteArray &line, int timeoutMs)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const int end = buffer_.indexOf('\n');
            if (end >= 0) {
                line = buffer_.left(end).trimmed();
                buffer_.remove(0, end + 1);
                return true;
            }
            if (out_ < 0)
                return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  until - std::chrono::steady_clock::now()).count();
            pollfd p{out_, POLLIN, 0};
            const int ready = poll(&p, 1, int(std::max<long long>(0, left)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return false;
            char chunk[4096];
            const ssize_t n = read(out_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                close(out_);
                out_ = -1;
                continue; // a last line may still stand in the buffer
            }
            buffer_.append(chunk, int(n));
        }
    }

    bool writeLine(const QByteArray &line)
    {
        const QByteArray bytes = line + '\n';
        for (int at = 0; at < bytes.size();) {
            if (in_ < 0)
                return false;
            const ssize_t n = write(in_, bytes.constData() + at, size_t(bytes.size() - at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            at += int(n);
        }
        return true;
    }

    // One command, one reply line; empty when none came within timeoutMs.
    QByteArray ask(const QByteArray &command, int timeoutMs)
    {
        QByteArray reply;
        if (!writeLine(command) || !readLine(reply, timeoutMs))
            return QByteArray();
        return reply;
    }

    // The child reads the end of its input: its sign to finish.
    void closeInput()
    {
        if (in_ >= 0)
            close(in_);
        in_ = -1;
    }

    // Closes the child's input and waits for it to exit, killing it after
    // timeoutMs. Its exit status, or -1 when it did not exit by itself.
    int finish(int timeoutMs = 10000)
    {
        closeInput();
        int status = -1;
        if (pid_ > 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            int s = 0;
            pid_t done = 0;
            while ((done = waitpid(pid_, &s, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (done == pid_ && WIFEXITED(s)) {
                status = WEXITSTATUS(s);
            } else if (done == 0) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
            pid_ = -1;
        }
        if (out_ >= 0)
            close(out_);
        out_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;  // the child's stdin
    int out_ = -1; // the child's stdout
    QByteArray buffer_;
};
