/*
 * Runs a turntable on one serial port, with drive switches and measured rates in its frames.
 * Completed frames are all counted, but only every second one updates the positions, the signal
 * and the log line. Commands and drive switches alike go through send_turn_table_cmd, which asks
 * codeFrames for the records and writes them in order. Opening resets the receiver and the frame
 * count together, so publishing starts with the second good frame of each link.
 */
#include "Workerthread_turn_table_vesko_hotheat.h"

#include <QSerialPort>

namespace {
constexpr qint32 kBaud = 115200;
} // namespace

Workerthread_turn_table_vesko_hotheat::Workerthread_turn_table_vesko_hotheat(QObject *parent)
    : WorkerThread_turn_table(parent)
{
}

Workerthread_turn_table_vesko_hotheat::~Workerthread_turn_table_vesko_hotheat()
{
    closeMakePort(serialPort);
}

void Workerthread_turn_table_vesko_hotheat::openSerialConnected()
{
    rx.reset();
    goodFrames = 0;
    openFirstPort(kBaud);
}

void Workerthread_turn_table_vesko_hotheat::readDate()
{
    readFirstPort();
}

void Workerthread_turn_table_vesko_hotheat::setPortName(QString str, QString str2)
{
    portName = str;
    portName2 = str2;
}

void Workerthread_turn_table_vesko_hotheat::send(uint8_t *p, uint count)
{
    writePort(serialPort, p, count);
}

void Workerthread_turn_table_vesko_hotheat::send2(uint8_t *, uint) {}

void Workerthread_turn_table_vesko_hotheat::closePort()
{
    closeMakePort(serialPort);
}

void Workerthread_turn_table_vesko_hotheat::enableTurnTableX()
{
    // The switches are ordinary function codes here, so they pass the same codeFrames check as a
    // movement and can be refused the same way. Each axis has its own code for on and for off.
    send_turn_table_cmd(166, 0, 0, 0, 0, 0);
}

void Workerthread_turn_table_vesko_hotheat::enableTurnTableY()
{
    send_turn_table_cmd(167, 0, 0, 0, 0, 0);
}

void Workerthread_turn_table_vesko_hotheat::unEnableTurnTableX()
{
    send_turn_table_cmd(164, 0, 0, 0, 0, 0);
}

void Workerthread_turn_table_vesko_hotheat::unEnableTurnTableY()
{
    send_turn_table_cmd(165, 0, 0, 0, 0, 0);
}

void Workerthread_turn_table_vesko_hotheat::turn_table_msgParse(uint8_t c)
{
    if (rx.push(c))
        data_extraction1();
}

void Workerthread_turn_table_vesko_hotheat::turn_table_msgParse2(uint8_t) {}

void Workerthread_turn_table_vesko_hotheat::RxChecksum(uint8_t c)
{
    rx.addToSum(c);
}

void Workerthread_turn_table_vesko_hotheat::data_extraction1()
{
    // Counted before the skip below, so the good-frame count covers the unpublished frames too.
    countGoodFrame();
    // Frame 1 is skipped, frame 2 published, frame 3 skipped. The position members also stay as
    // they were on a skipped frame.
    if (++goodFrames % 2 != 0)
        return;
    const TurntableProtocolVeskoHotheat::Status &s = rx.status();
    // The signal carries only the low byte of each status word, while the log line keeps the whole
    // word: 0x0137 is sent as 0x37 and logged as 311.
    emit signal_send_zhuantai_status(s.innerPosition, s.innerRate, uint8_t(s.innerStatusWord), s.outerPosition,
                                     s.outerRate, uint8_t(s.outerStatusWord));
    innerPositionDeg = float(s.innerPosition * 0.0001);
    outerPositionDeg = float(s.outerPosition * 0.0001);
    // No label 37 from this make.
    writeTurntableLogLine(innerPositionDeg, QString::number(s.innerRate), QString::number(s.innerStatusWord),
                          outerPositionDeg, QString::number(s.outerRate), QString::number(s.outerStatusWord));
}

uint8_t Workerthread_turn_table_vesko_hotheat::checksum_cmd(const CMMD_STRUCT_VESKO &cmd)
{
    return TurntableProtocolVeskoHotheat::checksum(cmd);
}

void Workerthread_turn_table_vesko_hotheat::send_turn_table_cmd(uint8_t function, float param, uint8_t, int32_t,
                                                                uint8_t, uint32_t)
{
    std::vector<CMMD_STRUCT_VESKO> frames;
    if (!TurntableProtocolVeskoHotheat::codeFrames(function, param, &frames)) {
        refuseCommand("vesko_hotheat", function, param);
        return;
    }
    for (auto &f : frames)
        send(f.bytes, uint(sizeof f.bytes));
}

void Workerthread_turn_table_vesko_hotheat::send_turn_table_cmd_general(uint8_t cmd_id, float param1, float, float)
{
    // Only the command id and the first parameter are passed on, so the 40 given by the return to
    // zero has no effect in this class.
    sendMappedCommand(cmd_id, param1);
}

void Workerthread_turn_table_vesko_hotheat::turn_table_return_to_zero()
{
    // A stopped or failed run moves nothing more.
    if (!runGoesOn())
        return;
    send_turn_table_cmd_general(turnTableCmdIds::InnerToAngle, 0, 0, 40);
    delay(1);
    // The run may have ended during the delay; the outer ring then stays where it is.
    if (!runGoesOn())
        return;
    send_turn_table_cmd_general(turnTableCmdIds::OuterToAngle, 0, 0, 40);
}
