// Holds the port of a station instrument (turntable, peer link, chamber, DC
// supply) whose own worker has not been built yet: it opens the port, reports
// the result like the real worker will, drains what arrives and closes the port
// again. It follows the station worker lifecycle (StationWorkerLifecycle).
#pragma once
#include <QObject>
#include <QString>
#include <cstdint>

class QSerialPort;

class StandInLink : public QObject
{
    Q_OBJECT
public:
    StandInLink(const QString &portName, uint32_t baud);
    ~StandInLink() override;

    QString portName() const { return m_portName; }
    uint32_t baud() const { return m_baud; }
    bool portIsOpen() const;

signals:
    void signal_connectIsSuccess(bool open);
    void signal_log(uint8_t label, QString text);
    void deleteObjAndNewNext();

public slots:
    // An empty port name or baud 0 leaves the port unopened and reports nothing.
    void openSerialConnected();
    void closePort();

private:
    const QString m_portName;
    const uint32_t m_baud;
    QSerialPort *m_port = nullptr;
};

// A stand-in in a started thread of its own; the thread's start opens the port.
StandInLink *createStandInLink(const QString &portName, uint32_t baud);
