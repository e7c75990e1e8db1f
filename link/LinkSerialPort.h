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

protected:
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    void onError(QSerialPort::SerialPortError error);
};
