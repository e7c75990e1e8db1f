// One Modbus RTU request and its reply on a serial port that the calling
// worker's thread owns (the serial chamber and the DC supply). The worker's
// thread is blocked for the exchange, so the wait reads the port itself: a
// sleeping thread would see no received byte. Input left over from an earlier
// exchange (a reply that came after its wait) is discarded before the request
// goes out, and the reply is read to its whole length or until the time
// limit, so a late reply is never taken for the next request's. After a reply
// that did not come whole in time, the next request first waits out a settle
// time, discarding what still arrives, since RTU frames carry nothing that
// tells one reply from another. One object per port, used in its thread.
#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <functional>

class QSerialPort;

class ModbusRtuExchange
{
public:
    struct Reply {
        bool sent = false; // the request and its CRC went out whole
        QByteArray bytes;  // what came back, at most the expected length
        // True when the expected length came (or an exception reply did).
        bool complete = false;
    };

    // Discards pending input, writes request followed by its modbusCrc16 (low
    // byte first) when the port is open, and reads the reply for at most
    // timeoutMs. The expected length follows from the request
    // (ModbusRtuFrame::replyLength); when none is known the whole time is
    // waited and what came is returned. `stopped`, when given, is asked
    // between reads: true ends the wait at once.
    Reply transact(QSerialPort *port, const QByteArray &request, int timeoutMs,
                   const std::function<bool()> &stopped = nullptr);

    // How long after a reply's time limit late bytes are still discarded.
    static constexpr int kSettleMs = 500;

private:
    QElapsedTimer m_sinceIncomplete; // valid after a reply that did not come whole
};
