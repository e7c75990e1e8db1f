// The serial port of a device link: QSerialPort, used event-driven, counting
// every write the system refuses in linkErrorCount (the production pages read
// that counter to notice an unplugged adapter).
#pragma once
#include <QSerialPort>

class LinkSerialPort : public QSerialPort
{
    Q_OBJECT
public:
    explicit LinkSerialPort(const QString &name, QObject *parent = nullptr);

    // The line every link opens, on any QSerialPort (a plain one keeps its
    // failed writes out of linkErrorCount): baud, 8N1, no flow control,
    // opened read-write. True when it is open.
    static bool openLine(QSerialPort *port, qint32 baud);
    // Discards what is pending and closes the port; nothing when it is closed.
    static void closeLine(QSerialPort *port);
    // What a lost port's error means, for the operator. The port's own
    // errorString() carries whatever errno the serial layer saw last ("File
    // exists" after a hang-up), so it goes to the debug log only.
    static QString lossReason(int error);

protected:
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    void onError(QSerialPort::SerialPortError error);
};
