/*
 * Posts one report and holds the caller in a nested event loop until the reply finishes or the
 * time limit aborts it, then sorts the result into one Outcome kind. The tests run in a fixed
 * order: timeout, network error, unreadable JSON, then the answer's own code. describe turns the
 * kind into text for the operator.
 */
#include "MesClient.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

QUrl MesClient::url(const QString &host, int port, const QString &path)
{
    QUrl u;
    u.setScheme(QStringLiteral("http"));
    u.setHost(host);
    u.setPort(port);
    u.setPath(path);
    return u;
}

MesClient::Outcome MesClient::post(const QUrl &url, const QByteArray &body, int timeoutMs, QStringList *debug)
{
    const auto note = [debug](const QString &line) {
        if (debug)
            *debug << line;
    };
    Outcome out;
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/json; charset=utf-8"));
    // Redirects are not followed: a 3xx answer finishes without a network error and is then judged
    // by its body like any other.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = manager.post(request, body);

    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        // Set before abort, because abort makes the reply emit finished and leaves a cancel error
        // in it. The flag is what tells a timeout from a network error further down.
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    // If the reply has already finished, its signal is gone and the loop would wait for it in
    // vain.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    limit.stop();

    out.reply = reply->readAll();
    note(QStringLiteral("收到回复数据：") + QString::fromUtf8(out.reply));
    if (timedOut) {
        out.kind = Outcome::TimedOut;
        note(QStringLiteral("reply timeout after %1 ms").arg(timeoutMs));
    } else if (reply->error() != QNetworkReply::NoError) {
        out.kind = Outcome::NetworkError;
        out.networkError = int(reply->error());
        note(QStringLiteral("reply error, the error code is: %1").arg(out.networkError));
    } else {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(out.reply, &err);
        // An array such as [1] parses without error but is no object; it ends here as Unreadable
        // with parseError 0.
        if (err.error != QJsonParseError::NoError || !doc.isObject()) {
            out.kind = Outcome::Unreadable;
            out.parseError = int(err.error);
            note(QStringLiteral("parse replyData error, the error code is:%1").arg(out.parseError));
        } else {
            const QJsonObject o = doc.object();
            out.code = o.value(QStringLiteral("code")).toInt(0);
            out.msg = o.value(QStringLiteral("msg")).toString();
            note(QStringLiteral("code: %1    msg: %2").arg(out.code).arg(out.msg));
            out.kind = out.code == 0 ? Outcome::Accepted : Outcome::Refused;
        }
    }
    // A direct delete is possible because the loop has returned, so no handler of the reply's
    // signals is running. It also comes before the local manager, the reply's parent, is
    // destroyed.
    delete reply;
    return out;
}

QString MesClient::describe(const Outcome &o)
{
    switch (o.kind) {
    case Outcome::Accepted: return QStringLiteral("MES已接收报告");
    case Outcome::TimedOut: return QStringLiteral("MES服务器在时限内没有回复");
    case Outcome::NetworkError: return QStringLiteral("MES报告发送失败，网络错误码：%1").arg(o.networkError);
    case Outcome::Unreadable: return QStringLiteral("MES回复无法解析");
    case Outcome::Refused: return QStringLiteral("MES拒绝了报告，code：%1，msg：%2").arg(o.code).arg(o.msg);
    }
    return QString();
}
