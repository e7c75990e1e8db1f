// N simulated bottom boards, each on a pseudo-terminal of its own, for tests
// and benchmarks of the calibration station. Board numbers run from
// `firstBoard` (1 = the board on the main link; board links serve 2 to 16).
#pragma once
#include "SimBoard.h"

#include <QStringList>

#include <memory>
#include <vector>

struct StationRig {
    std::vector<std::unique_ptr<SimBoard>> boards;
    int firstBoard = 1;

    explicit StationRig(int count, int firstBoardNumber = 1, uint32_t baud = SimBoard::kLineRate)
        : firstBoard(firstBoardNumber)
    {
        for (int i = 0; i < count; ++i)
            boards.emplace_back(new SimBoard(firstBoardNumber + i, baud));
    }
    StationRig(const StationRig &) = delete;
    StationRig &operator=(const StationRig &) = delete;

    // Opens every pty and starts every board; false if one cannot start.
    bool start()
    {
        for (auto &b : boards)
            if (!b->start())
                return false;
        return true;
    }
    void stop()
    {
        for (auto &b : boards)
            b->stop();
    }
    int count() const { return int(boards.size()); }
    // The board with this number (firstBoard .. firstBoard + count - 1).
    SimBoard &board(int number) { return *boards.at(size_t(number - firstBoard)); }
    QString portName(int number) { return board(number).portName(); }
    QStringList portNames() const
    {
        QStringList names;
        for (const auto &b : boards)
            names << b->portName();
        return names;
    }
    void streamAll(const QVector<uint16_t> &ids = {46774}, double framesPerSecond = SimBoard::kLineFramesPerSecond)
    {
        for (auto &b : boards)
            b->stream(ids, framesPerSecond);
    }
    void stopStreamingAll()
    {
        for (auto &b : boards)
            b->stopStreaming();
    }
};
