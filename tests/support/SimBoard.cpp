/*
 * Plays one bottom board on top of a SimModule, which does the sending and receiving. The
 * constructor loads the module with an identity and one record per IMU, all computed from the
 * board number, so a test can get the expected values from the same static functions. Field
 * changes and step codes rewrite the module's records, and sendStatus() packs the records as they
 * stand at that moment.
 */
#include "SimBoard.h"

#include "SimBytes.h"

#include <cmath>

SimBoard::SimBoard(int boardNumber, uint32_t baud) : m_board(boardNumber), m_module(baud)
{
    m_module.setIdentity(identityFor(boardNumber));
    for (int i = 0; i < SimModule::kBoardImus; ++i)
        m_module.setImuRecord(i, boardRecord(boardNumber, i));
}

bool SimBoard::start()
{
    return m_module.start();
}

void SimBoard::stop()
{
    m_module.stop();
}

// Board 1 gets software version 20240101 and serial words 2024, 1201 and 70011, so boards differ
// in version and serial.
SimIdentity SimBoard::identityFor(int board)
{
    SimIdentity id;
    id.softwareVersion = 20240100u + uint32_t(board);
    id.hardwareVersion = 3;
    id.model = 7391;
    id.sn0 = 2024u;
    id.sn1 = 1200u + uint32_t(board);
    id.sn2 = 70000u + uint32_t(board) * 11u;
    id.boardWord = SimModule::boardWord("B1.0");
    id.masterSlave = 1;
    return id;
}

// The three serial words are joined without separator or padding: board 1 gives
// 1_20240101_2024120170011.
QString SimBoard::identityLine(int board)
{
    const SimIdentity id = identityFor(board);
    return QStringLiteral("%1_%2_%3%4%5").arg(board).arg(id.softwareVersion).arg(id.sn0).arg(id.sn1).arg(id.sn2);
}

// Values tell board and IMU apart: board 2, IMU index 3 has time 2003 and serial B02-IMU04, since
// the serial counts IMUs from one.
SimImuStatus SimBoard::imuStatusFor(int board, int imu)
{
    SimImuStatus s;
    s.timeMs = 1000 * board + imu;
    s.acc[0] = 0.001f * float(imu);
    s.acc[1] = -0.001f * float(board);
    s.acc[2] = 1.0f;
    s.gyro[0] = 0.01f * float(imu);
    s.gyro[1] = 0.02f;
    s.gyro[2] = -0.01f * float(board);
    s.temp = 25.0f + 0.1f * float(imu);
    s.softwareVer = 20240101;
    s.hardwareVer = 3;
    const QLatin1Char zero('0');
    s.sn = QStringLiteral("B%1-IMU%2").arg(board, 2, 10, zero).arg(imu + 1, 2, 10, zero).toLatin1();
    return s;
}

QByteArray SimBoard::boardRecord(int board, int imu)
{
    QByteArray r = SimModule::statusRecord(imuStatusFor(board, imu));
    // Filler that depends on board, IMU and position, cut to one byte: board 2, IMU 3, position 51
    // gives 62 + 21 + 51 = 134.
    const auto per = [&](int p) { return char((board * 31 + imu * 7 + p) & 0xFF); };
    r[51] = per(51);
    r[52] = 2;  // lp_filter
    r[53] = per(53);
    r[54] = 1;  // zupt
    r[55] = per(55);
    r[56] = 4;  // imu_range
    r[57] = 1;  // imu_type
    r[58] = 3;  // gyro_fuse_n
    r[59] = 3;  // accel_fuse_n
    put16(r, 60, uint16_t(10 + imu));        // duration
    put16(r, 62, uint16_t(200 + imu));       // consume
    // The cast through int16_t keeps negative angles in two's complement: -150 is stored as
    // 0xFF6A.
    put16(r, 64, uint16_t(int16_t(-150 + imu))); // roll
    put16(r, 66, uint16_t(int16_t(75 * board)));  // pitch
    put16(r, 68, uint16_t(int16_t(1000 + imu)));  // yaw
    for (int p = 70; p < 74; ++p)
        r[p] = per(p);
    r[74] = 100; // freq
    r[75] = 1;   // user_flag
    put32(r, 76, uint32_t(imu));
    for (int p = 80; p < 96; ++p)
        r[p] = per(p);
    for (int p = 136; p < 144; ++p)
        r[p] = per(p);
    return r;
}

// Neighbouring bytes differ by 3, and as 3 is odd no value repeats within 256 positions, so a
// shifted copy shows up.
QByteArray SimBoard::patternRecord(int seed)
{
    QByteArray r(SimImuStatus::kSize, 0);
    for (int p = 0; p < r.size(); ++p)
        r[p] = char((seed * 151 + p * 3 + 1) & 0xFF);
    return r;
}

// The rate must not be zero, as the period is 1000 divided by it. Hook, ids and rate are set
// before the stream starts, so the first frame already has them.
void SimBoard::stream(const QVector<uint16_t> &ids, double framesPerSecond)
{
    const double period = 1000.0 / framesPerSecond;
    m_module.setBoardRecordHook([period](uint64_t frame, int imu, QByteArray &rec) {
        const uint32_t t0 = get32(rec, SimImuStatus::kTimeOffset);
        // The time added is cut to whole milliseconds: at 30 frames a second, frame 2 adds 66.
        put32(rec, SimImuStatus::kTimeOffset, t0 + uint32_t(double(frame) * period));
        // Adding the IMU index shifts the phase, so the IMUs do not move in step.
        const double t = double(frame) * 0.05 + imu;
        const int acc = SimImuStatus::kSampleOffset;
        putF(rec, acc, getF(rec, acc) + float(0.002 * std::sin(t)));
        putF(rec, acc + 12, getF(rec, acc + 12) + float(0.05 * std::cos(t)));
    });
    m_module.setBoardIds(ids);
    m_module.setStreamRate(framesPerSecond);
    m_module.startStream(SimStream::Board);
}

void SimBoard::stopStreaming()
{
    m_module.stopStream();
}

// The position is a byte offset. A record too short for four bytes there is left unchanged,
// without telling the caller.
void SimBoard::setField32(int imu, int position, int32_t value)
{
    QByteArray r = m_module.imuRecord(imu);
    if (r.size() < position + 4)
        return;
    put32(r, position, uint32_t(value));
    m_module.setImuRecord(imu, r);
}

void SimBoard::sendStatus(uint16_t id)
{
    QVector<QByteArray> records;
    QVector<uint16_t> counters;
    for (int i = 0; i < SimModule::kBoardImus; ++i) {
        records << m_module.imuRecord(i);
        counters << m_module.imuCounter(i);
    }
    m_module.sendFrame(id, SimModule::boardPayload(id, records, counters));
}

// Longer input is cut and shorter input filled with zeros, so the payload always has kSize bytes.
void SimBoard::send1911(const QByteArray &record144)
{
    QByteArray r = record144.left(SimImuStatus::kSize);
    r.append(QByteArray(SimImuStatus::kSize - r.size(), 0));
    m_module.sendFrame(1911, r);
}

void SimBoard::sendIdentity()
{
    m_module.sendFrame(SimModule::kIdentityId, SimModule::identityPayload(identityFor(m_board)));
}

bool SimBoard::isStepCode(uint16_t id)
{
    switch (id) {
    case 56000: case 56001: case 56003: case 58000: case 58001: case 58003: return true;
    default: return false;
    }
}

// A long command with a step code writes that code as calibration status into each IMU's record;
// 56003 and 58003 also write both flags when endFlag is given.
void SimBoard::followStepCodes(std::function<int32_t(int imu)> endFlag)
{
    m_module.setCommandHandler([endFlag](const HostCommand &cmd, SimModule &module) {
        if (!cmd.isLong || !isStepCode(cmd.id))
            return false;
        for (int i = 0; i < SimModule::kBoardImus; ++i) {
            QByteArray r = module.imuRecord(i);
            put32(r, SimImuStatus::kCalibStatusOffset, cmd.id);
            if ((cmd.id == 56003 || cmd.id == 58003) && endFlag) {
                // endFlag runs twice per IMU, once for each flag, so it should return the same
                // value both times.
                put32(r, SimImuStatus::kCalibFlagOffset, uint32_t(endFlag(i)));
                put32(r, SimImuStatus::kCalibFlagHOffset, uint32_t(endFlag(i)));
            }
            module.setImuRecord(i, r);
        }
        return false;
    });
}
