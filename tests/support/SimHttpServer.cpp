/*
 * Collects the bytes of each connection until a whole request is there, records it and answers in
 * the way last set. Unfinished requests wait in m_pending, keyed by socket, until readyRead calls
 * serve() again. A connection gets at most one answer, after which it is closed.
 */
#include "SimHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

SimHttpServer::SimHttpServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // Several connections may be waiting by the time the signal is handled, so all are taken.
        while (QTcpSocket *s = m_server->nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                m_pending.remove(s);
                // Deleted later because this runs inside a signal of the same socket.
                s->deleteLater();
            });
        }
    });
}

SimHttpServer::~SimHttpServer() = default;

bool SimHttpServer::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 SimHttpServer::port() const
{
    return m_server->serverPort();
}

void SimHttpServer::serve(QTcpSocket *s)
{
    // Taken out while it is worked on: answering closes the socket, and its
    // disconnection forgets what is pending.
    QByteArray buf = m_pending.take(s) + s->readAll();
    for (;;) {
        const int headEnd = buf.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            m_pending.insert(s, buf);
            return;
        }
        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes. "POST /a HTTP/1.1" gives the method POST and the path /a.
        const QList<QByteArray> lines = buf.left(headEnd).split('\n');
        Request r;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        r.method = QString::fromLatin1(first.value(0));
        r.path = QString::fromLatin1(first.value(1));
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                r.headers.insert(QString::fromLatin1(line.left(colon)).toLower(),
                                 QString::fromUtf8(line.mid(colon + 1).trimmed()));
        }
        // Without this header the value is 0 and the body is empty.
        const int length = r.headers.value(QStringLiteral("content-length")).toInt();
        // The 4 is the blank line's marker: with the head ending at 100 and a length of 20, 124
        // bytes are needed.
        if (buf.size() < headEnd + 4 + length) {
            m_pending.insert(s, buf);
            return;
        }
        r.body = buf.mid(headEnd + 4, length);
        buf.remove(0, headEnd + 4 + length);
        // Recorded before the answer is chosen, so requests that get none are listed too.
        m_requests.append(r);

        QByteArray status = "200 OK";
        QByteArray body;
        switch (m_answer) {
        case Answer::Ok: body = R"({"code":0,"msg":"ok"})"; break;
        case Answer::Refuse: body = R"({"code":3,"msg":"work order unknown"})"; break;
        case Answer::Junk: body = "<html>not json</html>"; break;
        case Answer::Error:
            status = "500 Internal Server Error";
            body = "error";
            break;
        case Answer::Never: return; // the client waits out its limit
        }
        s->write("HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        s->flush();
        s->disconnectFromHost();
        return;
    }
}
