/*
 * Runs a turntable whose two drives sit on separate serial ports. Each port has its own receiver,
 * and both feed frameDone, which stores the drive's newest status in latest and lets
 * data_extraction1 decide whether a joint status is due. Commands are turned into frames that each
 * name their port, then shared out between send and send2. Opening resets both receivers and the
 * shared frame count, so nothing of an earlier link is mixed in.
 */
#include "Workerthread_turn_table_selmora.h"

#include "TurntablePortPull.h"

#include <QSerialPort>

namespace {
constexpr qint32 kBaud = 230400;
constexpr uint8_t kLabelLink = 37;
constexpr uint32_t kFramesPerStatus = 50;
} // namespace

Workerthread_turn_table_selmora::Workerthread_turn_table_selmora(QObject *parent) : WorkerThread_turn_table(parent) {}

Workerthread_turn_table_selmora::~Workerthread_turn_table_selmora()
{
    closeMakePort(serialPort);
    closeMakePort(serialPort2);
}

void Workerthread_turn_table_selmora::openSerialConnected()
{
    // Both ports are closed before the name check, so opening with an empty first name leaves the
    // link closed and ends without a reported result.
    closeMakePort(serialPort);
    closeMakePort(serialPort2);
    rx1.reset();
    rx2.reset();
    goodFrames = 0;
    if (portName.isEmpty())
        return;
    const bool first = openMakePort(serialPort, portName, kBaud);
    // Opened in a statement of its own, so the second port is tried even when the first fails;
    // joining both calls with && would skip it.
    const bool second = openMakePort(serialPort2, portName2, kBaud);
    // Both drives or a failed link, though one ring may still be driven.
    reportOpenResult(first && second);
}

void Workerthread_turn_table_selmora::readDate()
{
    // The wait below announces its bytes through readyRead, which leads here again.
    if (reading)
        return;
    // A nested call returns at once and loses nothing, because the outer call goes on to read both
    // ports after its waits.
    reading = true;
    // During a script only the first port is waited on by the clock.
    pullPendingBytes(serialPort);
    pullPendingBytes(serialPort2);
    readPortBytes(serialPort, &WorkerThread_turn_table::turn_table_msgParse);
    readPortBytes(serialPort2, &WorkerThread_turn_table::turn_table_msgParse2);
    // Must be reached on every path after the flag is set, or later calls would return without
    // reading.
    reading = false;
}

void Workerthread_turn_table_selmora::setPortName(QString str, QString str2)
{
    portName = str;
    portName2 = str2;
}

void Workerthread_turn_table_selmora::send(uint8_t *p, uint count)
{
    writePort(serialPort, p, count);
}

void Workerthread_turn_table_selmora::send2(uint8_t *p, uint count)
{
    writePort(serialPort2, p, count);
}

void Workerthread_turn_table_selmora::closePort()
{
    closeMakePort(serialPort);
    closeMakePort(serialPort2);
}

// The drives have no switches on this line.
void Workerthread_turn_table_selmora::enableTurnTableX() {}
void Workerthread_turn_table_selmora::enableTurnTableY() {}
void Workerthread_turn_table_selmora::unEnableTurnTableX() {}
void Workerthread_turn_table_selmora::unEnableTurnTableY() {}

// port is the index into latest: 0 for the first port, 1 for the second. The status is stored
// before data_extraction1 runs, so a joint status includes the frame that triggered it. The label
// is logged for each good frame, not just for the published ones.
void Workerthread_turn_table_selmora::frameDone(int port, const char *label)
{
    countGoodFrame();
    latest[port] = port == 0 ? rx1.status() : rx2.status();
    data_extraction1();
    log(kLabelLink, label);
}

void Workerthread_turn_table_selmora::turn_table_msgParse(uint8_t c)
{
    if (rx1.push(c))
        frameDone(0, "turntable1_0_0");
}

void Workerthread_turn_table_selmora::turn_table_msgParse2(uint8_t c)
{
    if (rx2.push(c))
        frameDone(1, "turntable2_0_0");
}

// The receivers keep their own sums.
void Workerthread_turn_table_selmora::RxChecksum(uint8_t) {}

void Workerthread_turn_table_selmora::data_extraction1()
{
    // Frames of both ports share this count. With the drives sending equally often, a status goes
    // out after about 25 frames from each; frames 1 to 49 only refresh latest.
    if (++goodFrames % kFramesPerStatus != 0)
        return;
    using P = TurntableProtocolSelmora;
    const P::DriveStatus &in = latest[0];
    const P::DriveStatus &out = latest[1];
    emit signal_send_zhuantai_status(P::toTenThousandthDeg(in.position), P::toTenThousandthDeg(in.rate), in.status,
                                     P::toTenThousandthDeg(out.position), P::toTenThousandthDeg(out.rate),
                                     out.status);
    innerPositionDeg = P::toDegrees(in.position);
    outerPositionDeg = P::toDegrees(out.position);
    // The log shows rates as raw × 360 / 512 with six significant digits, so a raw rate of 256 is
    // written as 180.
    writeTurntableLogLine(innerPositionDeg, QString::number(double(float(in.rate * 360.0 / 512)), 'g', 6),
                          QString::number(in.status), outerPositionDeg,
                          QString::number(double(float(out.rate * 360.0 / 512)), 'g', 6),
                          QString::number(out.status));
}

uint8_t Workerthread_turn_table_selmora::checksum_cmd(const uint8_t *Buf)
{
    return TurntableProtocolSelmora::checksum(Buf);
}

void Workerthread_turn_table_selmora::send_turn_table_cmd(uint8_t function, float param, uint8_t, int32_t, uint8_t,
                                                          uint32_t)
{
    std::vector<TurntableProtocolSelmora::Output> frames;
    if (!TurntableProtocolSelmora::codeFrames(function, param, &frames)) {
        refuseCommand("selmora", function, param);
        return;
    }
    // One command can give several frames; they are written in the order codeFrames lists them,
    // and port 0 means the first port.
    for (auto &o : frames) {
        if (o.port == 0)
            send(o.frame.data(), uint(o.frame.size()));
        else
            send2(o.frame.data(), uint(o.frame.size()));
    }
}

void Workerthread_turn_table_selmora::send_turn_table_cmd_general(uint8_t cmd_id, float param1, float, float)
{
    sendMappedCommand(cmd_id, param1);
}

void Workerthread_turn_table_selmora::turn_table_return_to_zero()
{
    // A single function code covers the whole return, so codeFrames decides which drives get a
    // frame.
    send_turn_table_cmd(163, 0, 0, 0, 0, 0);
}
