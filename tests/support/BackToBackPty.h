// Two pseudo-terminals wired master to master: what the program writes to
// one port, it reads from the other, as over a null-modem cable between two
// station PCs. Keeps what went each way.
#pragma once
#include "SimPty.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

// The pump thread runs from start() to the destructor and shares aToB and bToA with the test, so
// both are touched only under lock.
struct BackToBackPty {
    int masterA = -1, slaveA = -1, masterB = -1, slaveB = -1;
    QString portA, portB;
    std::atomic<bool> running{false};
    std::thread pump;
    std::mutex lock;
    QByteArray aToB, bToA;

    // When the second pair fails to open, the descriptors already stored stay set and the
    // destructor closes them.
    bool start()
    {
        if (!openRawPty(&masterA, &slaveA, &portA) || !openRawPty(&masterB, &slaveB, &portB))
            return false;
        // Set before the thread exists; otherwise run() could see false and return at once.
        running = true;
        pump = std::thread([this] { run(); });
        return true;
    }
    ~BackToBackPty()
    {
        // The pump is joined before the descriptors are closed, so it never polls or reads a
        // closed one.
        running = false;
        if (pump.joinable())
            pump.join();
        for (int fd : {masterA, slaveA, masterB, slaveB})
            if (fd >= 0)
                ::close(fd);
    }
    void run()
    {
        char buf[4096];
        while (running) {
            pollfd fds[2] = {{masterA, POLLIN, 0}, {masterB, POLLIN, 0}};
            // The 20 ms limit lets an idle pump look at running again.
            if (::poll(fds, 2, 20) <= 0)
                continue;
            for (int k = 0; k < 2; ++k) {
                if (!(fds[k].revents & POLLIN))
                    continue;
                const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
                if (n <= 0)
                    continue;
                {
                    // Bytes are recorded before they are forwarded, so whatever one port has
                    // received is already in the record.
                    std::lock_guard<std::mutex> g(lock);
                    (k == 0 ? aToB : bToA).append(buf, int(n));
                }
                const int to = k == 0 ? masterB : masterA;
                ssize_t done = 0;
                // A write may take only part of the block, so the rest is retried until running is
                // cleared.
                while (done < n && running) {
                    const ssize_t w = ::write(to, buf + done, size_t(n - done));
                    if (w > 0)
                        done += w;
                    else
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        }
    }
    QByteArray sentByA()
    {
        std::lock_guard<std::mutex> g(lock);
        return aToB;
    }
};
