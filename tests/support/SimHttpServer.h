// An HTTP/1.1 server on 127.0.0.1 standing in for the factory MES: it records
// each request (method, path, headers, body) and answers as told: ok
// ({"code":0,"msg":"ok"}), a refusal with a non-zero code, junk that is no
// JSON, an HTTP error, or never. It runs in the thread that made it, so a
// client waiting in a local event loop of that thread is served.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

class QTcpServer;
class QTcpSocket;

class SimHttpServer : public QObject
{
    Q_OBJECT
public:
    enum class Answer { Ok, Refuse, Junk, Error, Never };

    struct Request {
        QString method;
        QString path;
        QHash<QString, QString> headers; // names in lower case
        QByteArray body;
    };

    explicit SimHttpServer(QObject *parent = nullptr);
    ~SimHttpServer() override;

    bool listen(); // on 127.0.0.1, any free port
    quint16 port() const;
    void setAnswer(Answer a) { m_answer = a; }
    const QVector<Request> &requests() const { return m_requests; }

private:
    void serve(QTcpSocket *s);
    QTcpServer *m_server;
    Answer m_answer = Answer::Ok;
    QVector<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_pending;
};
