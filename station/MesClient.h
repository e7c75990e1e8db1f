// One MES report: an HTTP POST of a JSON body with the content type
// "text/json; charset=utf-8", waited for in a local event loop that holds user
// input back (timers and queued signals go on) up to a time limit. The answer
// is a JSON object with "code" (0: taken) and "msg".
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

class MesClient
{
public:
    static constexpr int kDefaultTimeoutMs = 30000;

    struct Outcome {
        enum Kind { Accepted, NetworkError, TimedOut, Unreadable, Refused };
        Kind kind = NetworkError;
        int networkError = 0; // QNetworkReply::NetworkError
        int parseError = 0;   // QJsonParseError::ParseError
        int code = 0;         // "code" of the answer, 0 when absent
        QString msg;          // "msg" of the answer
        QByteArray reply;     // the answer's body as read
        bool accepted() const { return kind == Accepted; }
    };

    // http://host:port + path.
    static QUrl url(const QString &host, int port, const QString &path);

    // Posts and waits. `debug` collects the report's debug lines.
    static Outcome post(const QUrl &url, const QByteArray &body, int timeoutMs = kDefaultTimeoutMs,
                        QStringList *debug = nullptr);
    // What the operator is told of an outcome that was not accepted.
    static QString describe(const Outcome &o);
};
