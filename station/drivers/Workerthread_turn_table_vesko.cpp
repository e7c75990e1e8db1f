/*
 * Runs a turntable on one serial port whose frames give positions but no rates. Each completed
 * frame updates the positions in degrees, then the rate filter, and then goes out as a signal and
 * a log line. Commands pass through codeFrames, which may give several frames or refuse. The
 * return to zero depends on that receive path: it sends commands, waits, and judges the result by
 * the positions that incoming frames have stored meanwhile.
 */
#include "Workerthread_turn_table_vesko.h"

#include <QDebug>
#include <QSerialPort>

#include <cmath>

namespace {
constexpr qint32 kBaud = 115200;
constexpr uint8_t kLabelLink = 37;
constexpr uint8_t kLabelStep = 74;
constexpr int kZeroRepeats = 5;
} // namespace

Workerthread_turn_table_vesko::Workerthread_turn_table_vesko(QObject *parent) : WorkerThread_turn_table(parent) {}

Workerthread_turn_table_vesko::~Workerthread_turn_table_vesko()
{
    closeMakePort(serialPort);
}

void Workerthread_turn_table_vesko::openSerialConnected()
{
    rx.reset();
    openFirstPort(kBaud);
}

void Workerthread_turn_table_vesko::readDate()
{
    readFirstPort();
}

void Workerthread_turn_table_vesko::setPortName(QString str, QString str2)
{
    portName = str;
    portName2 = str2;
}

void Workerthread_turn_table_vesko::send(uint8_t *p, uint count)
{
    writePort(serialPort, p, count);
}

void Workerthread_turn_table_vesko::send2(uint8_t *, uint) {}

void Workerthread_turn_table_vesko::closePort()
{
    closeMakePort(serialPort);
}

// This controller has no drive switches.
void Workerthread_turn_table_vesko::enableTurnTableX() {}
void Workerthread_turn_table_vesko::enableTurnTableY() {}
void Workerthread_turn_table_vesko::unEnableTurnTableX() {}
void Workerthread_turn_table_vesko::unEnableTurnTableY() {}

void Workerthread_turn_table_vesko::turn_table_msgParse(uint8_t c)
{
    if (rx.push(c)) {
        countGoodFrame();
        data_extraction1();
    }
}

void Workerthread_turn_table_vesko::turn_table_msgParse2(uint8_t) {}

void Workerthread_turn_table_vesko::RxChecksum(uint8_t c)
{
    rx.addToSum(c);
}

void Workerthread_turn_table_vesko::data_extraction1()
{
    const TurntableProtocolVesko::Status &s = rx.status();
    // The degrees are set first because the rate filter and the later zero check both work from
    // these members. A raw 3590000 becomes 359.0.
    innerPositionDeg = float(s.innerPosition / 10000.0);
    outerPositionDeg = float(s.outerPosition / 10000.0);
    // A repeated counter leaves the rates as they were; the positions go out.
    rates.update(s.counter, innerPositionDeg, outerPositionDeg);
    const float innerRate = rates.innerRate();
    const float outerRate = rates.outerRate();
    // Positions and rates are scaled back from float degrees to ten-thousandths, and the cast cuts
    // toward zero: a rate of 1.5 goes out as 15000.
    emit signal_send_zhuantai_status(int32_t(innerPositionDeg * 10000.0f), int32_t(innerRate * 10000.0f),
                                     s.innerStatus, int32_t(outerPositionDeg * 10000.0f),
                                     int32_t(outerRate * 10000.0f), s.outerStatus);
    log(kLabelLink, "turntable1_0_0");
    writeTurntableLogLine(innerPositionDeg, QString::number(double(innerRate), 'g', 6), QString::number(s.innerStatus),
                          outerPositionDeg, QString::number(double(outerRate), 'g', 6),
                          QString::number(s.outerStatus));
}

uint16_t Workerthread_turn_table_vesko::checksum_cmd(const uint8_t *Buf)
{
    return TurntableProtocolVesko::checksum(Buf);
}

void Workerthread_turn_table_vesko::send_turn_table_cmd(uint8_t function, float param, uint8_t, int32_t, uint8_t,
                                                        uint32_t)
{
    std::vector<TurntableProtocolVesko::CommandFrame> frames;
    // On a refusal no frame is sent, not even part of the command.
    if (!TurntableProtocolVesko::codeFrames(function, param, &frames)) {
        refuseCommand("vesko", function, param);
        return;
    }
    for (auto &f : frames)
        send(f.data(), uint(f.size()));
}

void Workerthread_turn_table_vesko::send_turn_table_cmd_general(uint8_t cmd_id, float param1, float, float)
{
    sendMappedCommand(cmd_id, param1);
}

bool Workerthread_turn_table_vesko::awayFromZero() const
{
    // An angle near a full turn also counts as zero, whatever its sign: 2.5, 359 and -359 are
    // near, while 5, 180 and -90 are away. The limits themselves, 3 and 358, count as near. One
    // ring away is enough for true.
    const auto off = [](float deg) {
        const float m = std::fabs(deg);
        return m > 3.0f && m < 358.0f;
    };
    return off(innerPositionDeg) || off(outerPositionDeg);
}

void Workerthread_turn_table_vesko::turn_table_return_to_zero()
{
    // One round: stop, stop, zero, zero; the last wait lets the rings arrive
    // and their statuses come in before the check. A run that is being
    // stopped or has lost its turntable gives up before the next command.
    const auto round = [this] {
        // The run is checked before each command, since it can end during any of the waits. False
        // tells the caller to give up, not that the rings missed zero.
        if (!runGoesOn())
            return false;
        send_turn_table_cmd(turnTableCmdIds::InnerStop, 0, 0, 0, 0, 0);
        delay(1);
        if (!runGoesOn())
            return false;
        send_turn_table_cmd(turnTableCmdIds::OuterStop, 0, 0, 0, 0, 0);
        delay(1);
        if (!runGoesOn())
            return false;
        send_turn_table_cmd_general(turnTableCmdIds::InnerToAngle, 0, 0, 0);
        delay(1);
        if (!runGoesOn())
            return false;
        send_turn_table_cmd_general(turnTableCmdIds::OuterToAngle, 0, 0, 0);
        delay(5);
        // Checked once more after the longest wait, so positions are not judged for a run that
        // ended meanwhile.
        return runGoesOn();
    };
    // The first round is sent without looking at the positions, so the rings are stopped and
    // zeroed even when they already stand near 0.
    if (!round())
        return;
    // Up to five repeats follow the first round, six rounds in all, and the loop ends early once
    // both rings are near zero.
    for (int i = 0; i < kZeroRepeats && awayFromZero(); ++i)
        if (!round())
            return;
    // The loop ends either by arrival or with its repeats used up; this test tells the two apart.
    if (!awayFromZero())
        return;
    // Set only when the rings are still away after all rounds. A run given up midway returns
    // earlier and leaves the flag as it was.
    trackingError = true;
    const QString text = QString("转台回零失败：重复%1次后内框%2°，外框%3°")
                             .arg(kZeroRepeats)
                             .arg(double(innerPositionDeg))
                             .arg(double(outerPositionDeg));
    qWarning().noquote() << text;
    log(kLabelStep, text);
}
