// Link pieces every turntable make shares: its port(s) and its turntable log.
#include "WorkerThread_turn_table.h"

#include "LinkSerialPort.h"
#include "TurntableCommandMapping.h"
#include "TurntablePortPull.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSerialPort>
#include <QTextStream>
#include <QTimer>

// Replaces whatever port the caller's pointer holds, so that pointer must be null or own its port:
// deleting null does nothing, deleting a foreign port would pull it from under its user. The new
// port is a child of this worker, and its handlers are connected before the line opens so that
// early bytes already reach readDate.
bool WorkerThread_turn_table::openMakePort(QSerialPort *&port, const QString &name, qint32 baud)
{
    delete port;
    port = new QSerialPort(name, this);
    connect(port, &QSerialPort::readyRead, this, &WorkerThread_turn_table::readDate);
    watchPortErrors(port);
    return LinkSerialPort::openLine(port, baud);
}

// Starts a fresh turntable log even when the open failed.
void WorkerThread_turn_table::reportOpenResult(bool open)
{
    emit signal_connectIsSuccess(open);
    if (!open)
        log(59, "转台串口打开失败，请重新打开串口或重启软件!");
    openTurntableLog();
}

// The parser is called once per byte in arrival order, so it cannot tell how the bytes were split
// between reads.
void WorkerThread_turn_table::readPortBytes(QSerialPort *port, void (WorkerThread_turn_table::*parse)(uint8_t))
{
    if (!port || !port->isOpen())
        return;
    // Everything pending, however much: a 16-bit count would leave the rest behind.
    const QByteArray bytes = port->readAll();
    for (const char byte : bytes)
        (this->*parse)(uint8_t(byte));
}

void WorkerThread_turn_table::writePort(QSerialPort *port, const uint8_t *p, uint count)
{
    if (count == 0 || !port || !port->isOpen())
        return;
    qint64 done = 0;
    // A write may accept fewer bytes than offered: with 10 to send and 6 taken, the next pass
    // offers 4 starting at p + 6. A result of 0 or less has to leave the loop, since done would
    // otherwise stop growing.
    while (done < qint64(count)) {
        const qint64 n = port->write(reinterpret_cast<const char *>(p) + done, qint64(count) - done);
        if (n <= 0) {
            qDebug() << "转台串口写入失败:" << port->portName() << port->errorString();
            return;
        }
        done += n;
    }
    port->flush();
}

// Takes the pointer by reference so that it is null afterwards; readPortBytes and writePort rely
// on that check to ignore a closed port.
void WorkerThread_turn_table::closeMakePort(QSerialPort *&port)
{
    if (!port)
        return;
    LinkSerialPort::closeLine(port);
    delete port;
    port = nullptr;
}

// The old port is closed before the name is checked, so an empty name leaves the port closed, with
// no result reported and no new log.
void WorkerThread_turn_table::openFirstPort(qint32 baud)
{
    closeMakePort(serialPort);
    if (portName.isEmpty())
        return;
    reportOpenResult(openMakePort(serialPort, portName, baud));
}

void WorkerThread_turn_table::readFirstPort()
{
    pullPendingBytes(serialPort);
    readPortBytes(serialPort, &WorkerThread_turn_table::turn_table_msgParse);
}

// One command id may map to several codes, sent in list order with the same param1; an empty list
// sends nothing.
void WorkerThread_turn_table::sendMappedCommand(uint8_t cmdId, float param1)
{
    for (const uint8_t code : TurntableCommandMapping::codes(cmdId))
        send_turn_table_cmd(code, param1, 0, 0, 0, 0);
}

void WorkerThread_turn_table::refuseCommand(const char *make, uint8_t function, float param)
{
    qDebug().noquote() << QString("%1 turntable: command refused").arg(make) << function << param;
    log(74, QString("转台命令参数超出范围，未发送：命令%1，参数%2").arg(function).arg(double(param)));
}

void WorkerThread_turn_table::stopSwing()
{
    if (swingTimer)
        swingTimer->stop();
}

// The old file goes first, so if the new one cannot be opened the pointer stays null and
// writeTurntableLogLine drops its lines.
bool WorkerThread_turn_table::openTurntableLog()
{
    if (turntableLogFile) {
        turntableLogFile->flush();
        delete turntableLogFile;
        turntableLogFile = nullptr;
    }
    // Read once so that folder and file name agree across midnight; at 14:07:09 the name ends in
    // _1407_09.txt.
    const QDateTime now = QDateTime::currentDateTime();
    const QString folder = "./log/log_TurnTable/" + now.toString("yyyy_MMdd");
    QDir().mkpath(folder);
    const QString path = folder + "/T" + now.toString("yyyy_MMdd_HHmm_ss") + ".txt";
    qDebug() << "创建转台日志:" << path;
    auto *file = new QFile(path);
    // Appended: a second open in the same second continues the file.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        qDebug() << "Open file failed.";
        delete file;
        return false;
    }
    turntableLogFile = file;
    return true;
}

void WorkerThread_turn_table::writeTurntableLogLine(float innerDeg, const QString &innerRate, const QString &innerStatus,
                                                    float outerDeg, const QString &outerRate,
                                                    const QString &outerStatus)
{
    if (!turntableLogFile)
        return;
    QTextStream out(turntableLogFile);
    out << QDateTime::currentDateTime().toString("yyyy_MMdd_HHmm_ss") << ',' << innerDeg << ',' << innerRate << ','
        << innerStatus << ',' << outerDeg << ',' << outerRate << ',' << outerStatus << ",\n";
    out.flush(); // flushes the file too
}
