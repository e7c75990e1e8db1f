// A bottom board of the calibration station played on a pseudo-terminal: the
// simulated module with 16 IMUs whose records carry the board's own identity
// (message 255), stream the status messages 46772/46773/46774/46776 with live
// samples and the I2C loss counters, answer 51000/52000 with a 46774 that
// shows the command, and send message 1911 on request.
//
// Every value a test expects comes from the static builders below, never from
// the link under test. All methods may be called from any thread.
#pragma once
#include "SimModule.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>

class SimBoard
{
public:
    // The fastest line the program offers, and the status stream a board sends
    // on it (46774 frames of 4146 bytes: about 48 per second).
    static constexpr uint32_t kLineRate = 2000000;
    static constexpr double kLineFramesPerSecond = 48.0;

    explicit SimBoard(int boardNumber, uint32_t baud = kLineRate);
    SimBoard(const SimBoard &) = delete;
    SimBoard &operator=(const SimBoard &) = delete;

    bool start();
    void stop();
    QString portName() const { return m_module.portName(); }
    int boardNumber() const { return m_board; }
    SimModule &module() { return m_module; }

    // --- What the board is
    static SimIdentity identityFor(int boardNumber);
    // The label-37 text a board link gives for this board's version message:
    // "<board>_<version>_<sn words>".
    static QString identityLine(int boardNumber);
    // IMU imu (0..15) of the board as it starts: samples and a 32-byte id of
    // its own, calibration words 0.
    static SimImuStatus imuStatusFor(int boardNumber, int imu);
    // Its whole 144-byte record as the board starts: what the station compares
    // between the IMUs of a board (codes, ranges, fused counts, filter,
    // versions) agrees; the rest (motion words, durations, zupt, the words at
    // 80..95 and the unused bytes) differs per IMU.
    static QByteArray boardRecord(int boardNumber, int imu);
    // A record in which every byte differs from its neighbours and from those
    // of another seed: shows which positions a message carried.
    static QByteArray patternRecord(int seed);

    // --- Streaming
    // Streams the ids in turn at the given rate; time_ms advances with the
    // frames and the samples move a little per frame.
    void stream(const QVector<uint16_t> &ids = {46774}, double framesPerSecond = kLineFramesPerSecond);
    void stopStreaming();

    // --- The IMUs' state, carried by every later status message
    void setImuRecord(int imu, const QByteArray &record144) { m_module.setImuRecord(imu, record144); }
    QByteArray imuRecord(int imu) const { return m_module.imuRecord(imu); }
    void setField32(int imu, int position, int32_t value); // a 32-bit word of the record
    void setCalibStatus(int imu, int32_t value) { setField32(imu, SimImuStatus::kCalibStatusOffset, value); }
    void setCalibFlag(int imu, int32_t value) { setField32(imu, SimImuStatus::kCalibFlagOffset, value); }
    void setCalibFlagH(int imu, int32_t value) { setField32(imu, SimImuStatus::kCalibFlagHOffset, value); }
    void setCounter(int imu, uint16_t value) { m_module.setImuCounter(imu, value); }
    void setAckStationCommands(bool on) { m_module.setAckStationCommands(on); }
    // Takes up the chamber run's step commands (56000, 56001, 56003, 58000,
    // 58001, 58003) as every IMU's calib_status, as a board does; at the end
    // of a calibration or retest (56003, 58003) each IMU's calib_flag and
    // calib_flag_h become endFlag(imu).
    void followStepCodes(std::function<int32_t(int imu)> endFlag);
    static bool isStepCode(uint16_t id);

    // --- Single messages now
    void sendStatus(uint16_t id);                    // one status message of the stored records
    void send1911(const QByteArray &record144);      // one status image for IMU 1
    void sendIdentity();                             // message 255

private:
    const int m_board;
    SimModule m_module;
};
