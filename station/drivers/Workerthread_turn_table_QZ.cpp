/*
 * Runs a turntable on one serial port. Received bytes reach turn_table_msgParse one at a time;
 * when rx completes a frame, it is counted, sent out as a signal, kept in degrees and written to
 * the logs. Commands go the other way: a general command has its parameters converted and
 * range-checked, then becomes a frame that send writes to the port. rx is reset before the port is
 * opened, so half a frame from an earlier link is not carried on.
 */
#include "Workerthread_turn_table_QZ.h"

#include <QDebug>
#include <QSerialPort>

namespace {
constexpr qint32 kBaud = 115200;
constexpr uint8_t kLabelLink = 37;
constexpr uint8_t kLabelStep = 74;
} // namespace

Workerthread_turn_table_QZ::Workerthread_turn_table_QZ(QObject *parent) : WorkerThread_turn_table(parent) {}

Workerthread_turn_table_QZ::~Workerthread_turn_table_QZ()
{
    closeMakePort(serialPort);
}

void Workerthread_turn_table_QZ::openSerialConnected()
{
    rx.reset();
    openFirstPort(kBaud);
}

void Workerthread_turn_table_QZ::readDate()
{
    readFirstPort();
}

void Workerthread_turn_table_QZ::setPortName(QString str, QString str2)
{
    portName = str;
    portName2 = str2;
}

void Workerthread_turn_table_QZ::send(uint8_t *p, uint count)
{
    writePort(serialPort, p, count);
}

void Workerthread_turn_table_QZ::send2(uint8_t *, uint) {}

void Workerthread_turn_table_QZ::closePort()
{
    qDebug() << "Workerthread_turn_table_QZ::closePort" << portName;
    closeMakePort(serialPort);
}

void Workerthread_turn_table_QZ::enableTurnTableX()
{
    // The first two arguments are ignored by this class; the third is the command byte, which
    // picks the drive, and the fifth switches it on or off.
    send_turn_table_cmd(0, 0, TurntableProtocolQZ::kDriveX, 0, TurntableProtocolQZ::kDriveOn, 0);
}

void Workerthread_turn_table_QZ::enableTurnTableY()
{
    send_turn_table_cmd(0, 0, TurntableProtocolQZ::kDriveY, 0, TurntableProtocolQZ::kDriveOn, 0);
}

void Workerthread_turn_table_QZ::unEnableTurnTableX()
{
    send_turn_table_cmd(0, 0, TurntableProtocolQZ::kDriveX, 0, TurntableProtocolQZ::kDriveOff, 0);
}

void Workerthread_turn_table_QZ::unEnableTurnTableY()
{
    send_turn_table_cmd(0, 0, TurntableProtocolQZ::kDriveY, 0, TurntableProtocolQZ::kDriveOff, 0);
}

void Workerthread_turn_table_QZ::turn_table_msgParse(uint8_t c)
{
    if (rx.push(c)) {
        countGoodFrame();
        data_extraction1();
    }
}

void Workerthread_turn_table_QZ::turn_table_msgParse2(uint8_t) {}

void Workerthread_turn_table_QZ::RxChecksum(uint8_t c)
{
    rx.addToSum(c);
}

void Workerthread_turn_table_QZ::data_extraction1()
{
    const TurntableProtocolQZ::Status &s = rx.status();
    // The signal carries the frame's integers unchanged, while the members and the log line hold
    // degrees: a position of 1234567 is sent as it is and kept as 123.4567.
    emit signal_send_zhuantai_status(s.innerPosition, s.innerRate, s.innerStatus, s.outerPosition, s.outerRate,
                                     s.outerStatus);
    innerPositionDeg = float(s.innerPosition / 10000.0);
    outerPositionDeg = float(s.outerPosition / 10000.0);
    log(kLabelLink, "turntable1_0_0");
    writeTurntableLogLine(innerPositionDeg, QString::number(s.innerRate), QString::number(s.innerStatus),
                          outerPositionDeg, QString::number(s.outerRate), QString::number(s.outerStatus));
}

void Workerthread_turn_table_QZ::send_turn_table_cmd(uint8_t, float, uint8_t cmd_id, int32_t param1, uint8_t param2,
                                                     uint32_t param3)
{
    qDebug().noquote() << "转台：cmd" << QString("%1,%2,%3,%4").arg(cmd_id).arg(param1).arg(param2).arg(param3);
    auto frame = TurntableProtocolQZ::commandFrame(cmd_id, param1, param2, param3);
    send(frame.data(), uint(frame.size()));
}

void Workerthread_turn_table_QZ::turn_table_return_to_zero()
{
    // A stopped or failed run moves nothing more.
    if (!runGoesOn())
        return;
    send_turn_table_cmd_general(turnTableCmdIds::InnerToAngle, 0, 0, 40);
    delay(1);
    // The run can end during the delay, so it is checked again before the outer ring is set
    // moving.
    if (!runGoesOn())
        return;
    send_turn_table_cmd_general(turnTableCmdIds::OuterToAngle, 0, 0, 40);
}

// The third argument is ignored, and kGeneralParam2 is sent in its place.
void Workerthread_turn_table_QZ::send_turn_table_cmd_general(uint8_t cmd_id, float param1, float, float param3)
{
    int32_t p1 = 0;
    uint32_t p3 = 0;
    // p1 and p3 count only once generalParams accepts both values. A refusal is logged with the
    // original numbers and nothing reaches the port.
    if (!TurntableProtocolQZ::generalParams(param1, param3, &p1, &p3)) {
        qDebug() << "QZ turntable: command refused" << cmd_id << param1 << param3;
        log(kLabelStep, QString("转台命令参数超出范围，未发送：命令%1，参数%2，%3")
                            .arg(cmd_id)
                            .arg(double(param1))
                            .arg(double(param3)));
        return;
    }
    send_turn_table_cmd(0, 0, cmd_id, p1, TurntableProtocolQZ::kGeneralParam2, p3);
}
