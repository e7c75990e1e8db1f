/*
 * Runs every FTP step as a blocking transfer on a libcurl handle that lives as long as the object.
 * A step makes a Transfer for its own state, calls prepare, adds the options only it needs, and
 * hands over to perform, which turns libcurl's outcome into a Result. Meanwhile libcurl calls back
 * for listing bytes, upload bytes and progress, and onProgress can end the step. Options must be
 * set after prepare, which wipes the handle. The steps share that handle, so they must run one at
 * a time.
 */
#include "FtpClient.h"

#include <QIODevice>
#include <QUrl>

#include <curl/curl.h>

#include <chrono>
#include <mutex>

// libcurl in place of a Qt FTP client: each step is one curl_easy_perform on
// the login's handle.
//   connect + login        the first request, CURLOPT_USERNAME/PASSWORD
//   list(dir)              NLST via CURLOPT_DIRLISTONLY on "dir/"
//   mkdir(dir)             CWD through "dir/" with CURLOPT_NOBODY and
//                          CURLOPT_FTP_CREATE_MISSING_DIRS (MKD where missing)
//   put(bytes, file)       STOR via CURLOPT_UPLOAD and a read callback
//   transfer progress      CURLOPT_XFERINFOFUNCTION, also the stall watchdog
//   finished command       curl_easy_perform's result and the reply code
struct FtpClient::Transfer {
    FtpClient *client = nullptr;
    QByteArray url;
    QByteArray body;             // what a listing returned
    QIODevice *source = nullptr; // what a put sends
    int64_t sourceSize = 0;
    // Starts at -1, which no byte count equals, so the first onProgress call counts as movement
    // and restarts the stall clock.
    int64_t lastMoved = -1;
    int64_t lastMoveAt = 0;
    bool stalled = false;
    char error[CURL_ERROR_SIZE] = {};
};

namespace {
std::once_flag g_curlInit;

// Returning anything but n makes libcurl fail the transfer with a write error, so a listing over
// the cap comes back not ok and without names.
size_t collectBody(char *data, size_t size, size_t count, void *userData)
{
    auto *t = static_cast<QByteArray *>(userData);
    const size_t n = size * count;
    // A listing is names only; a server that sends without end is cut off.
    if (t->size() + qint64(n) > 16 * 1024 * 1024)
        return 0;
    t->append(data, int(n));
    return n;
}

// A return of 0 tells libcurl that the data has ended. A failed read (-1) must not look like that,
// so it becomes the abort code.
size_t readSource(char *buffer, size_t size, size_t count, void *userData)
{
    auto *source = static_cast<QIODevice *>(userData);
    const qint64 got = source->read(buffer, qint64(size * count));
    return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

FtpClient::FtpClient(const QString &host, int port, const QString &user, const QString &password)
    : m_host(host), m_port(port), m_user(user.toUtf8()), m_password(password.toUtf8()), m_clock(steadyMs)
{
    // The global init must be done before the first handle is made; call_once holds other threads
    // back until it is.
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_curl = curl_easy_init();
}

FtpClient::~FtpClient()
{
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL *>(m_curl));
    m_password.fill('\0');
}

bool FtpClient::isValidHost(const QString &host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    // The host goes into the URL unencoded, so a '/' or '@' in it would change where the URL
    // points. The test below 128 is needed because isLetterOrNumber also accepts letters such as
    // 'ü'.
    for (QChar c : host)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-') &&
            c != QLatin1Char(':'))
            return false;
    return true;
}

QString FtpClient::urlFor(const QString &host, int port, const QString &remotePath)
{
    QString path;
    QString rest = remotePath;
    if (rest.startsWith(QLatin1Char('/'))) {
        path = QStringLiteral("%2F");
        rest = rest.mid(1);
    }
    const QStringList parts = rest.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            path += QLatin1Char('/');
        path += QString::fromLatin1(QUrl::toPercentEncoding(parts[i]));
    }
    const QString h = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    // The path is added after both arg() calls: its "%2F" contains "%2", which arg() would take
    // for a place marker.
    return QStringLiteral("ftp://%1:%2/").arg(h).arg(port) + path;
}

// A nonzero return makes libcurl end the transfer. With the limit at 60000, a count that last
// changed at 10000 ms ends the step at the first call from 70000 ms on. An abort leaves stalled
// false, so the caller can tell the two apart.
int FtpClient::onProgress(void *self, int64_t, int64_t dlNow, int64_t ulTotal, int64_t ulNow)
{
    auto *t = static_cast<Transfer *>(self);
    FtpClient *c = t->client;
    if (c->m_abort && c->m_abort())
        return 1;
    const int64_t now = c->m_clock();
    const int64_t moved = dlNow + ulNow;
    if (moved != t->lastMoved) {
        t->lastMoved = moved;
        t->lastMoveAt = now;
    } else if (now - t->lastMoveAt >= c->m_stallLimitMs) {
        t->stalled = true;
        return 1;
    }
    if (t->source && c->m_progress)
        c->m_progress(ulNow, ulTotal > 0 ? ulTotal : t->sourceSize);
    return 0;
}

// The reset also drops the previous step's options; otherwise the upload mode of a put or the
// NOBODY of a makeDir would carry over into the next listing.
void FtpClient::prepare(const QString &remotePath, Transfer &t)
{
    CURL *curl = static_cast<CURL *>(m_curl);
    // A reset keeps the handle's live connection: the login is made once.
    curl_easy_reset(curl);
    t.client = this;
    t.url = urlFor(m_host, m_port, remotePath).toUtf8();
    t.lastMoveAt = m_clock();
    curl_easy_setopt(curl, CURLOPT_URL, t.url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, m_user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, m_password.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops answering on the control connection.
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, t.error);
    // Progress calls are off by default in libcurl; without this neither the abort check nor the
    // stall limit would work.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &FtpClient::onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
}

FtpClient::Result FtpClient::perform(Transfer &t)
{
    Result r;
    if (!m_curl || !isValidHost(m_host)) {
        r.error = QStringLiteral("no usable FTP host");
        return r;
    }
    CURL *curl = static_cast<CURL *>(m_curl);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.responseCode);
    r.ok = code == CURLE_OK;
    r.loginDenied = code == CURLE_LOGIN_DENIED;
    r.stalled = t.stalled;
    if (!r.ok) {
        r.error = QString::fromUtf8(t.error[0] ? t.error : curl_easy_strerror(code));
        // A stall ends through the callback, so libcurl's own text would only speak of an abort;
        // this replaces it.
        if (t.stalled)
            r.error = QStringLiteral("no progress for %1 s").arg(m_stallLimitMs / 1000);
    }
    return r;
}

FtpClient::Result FtpClient::list(const QString &remoteDir, QStringList &names)
{
    names.clear();
    Transfer t;
    // libcurl takes what follows the last '/' as a file name, so without the slash "log/x" would
    // be fetched as a file x.
    prepare(remoteDir.endsWith(QLatin1Char('/')) ? remoteDir : remoteDir + QLatin1Char('/'), t);
    CURL *curl = static_cast<CURL *>(m_curl);
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t.body);
    const Result r = perform(t);
    if (r.ok)
        for (const QByteArray &line : t.body.split('\n')) {
            // Lines may end in "\r\n"; trimming removes the '\r' left by the split, and the empty
            // part after the last newline is dropped.
            const QByteArray name = line.trimmed();
            if (!name.isEmpty())
                names << QString::fromUtf8(name);
        }
    return r;
}

FtpClient::Result FtpClient::makeDir(const QString &remoteDir)
{
    Transfer t;
    prepare(remoteDir.endsWith(QLatin1Char('/')) ? remoteDir : remoteDir + QLatin1Char('/'), t);
    CURL *curl = static_cast<CURL *>(m_curl);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    // curl_easy_setopt is variadic and reads a long here, hence the cast of the enum value.
    curl_easy_setopt(curl, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR));
    return perform(t);
}

// Reads from the source's current position. No missing folder is created here, so makeDir must
// have made the target folder before.
FtpClient::Result FtpClient::put(const QString &remoteFile, QIODevice &source, int64_t size)
{
    Transfer t;
    t.source = &source;
    t.sourceSize = size;
    prepare(remoteFile, t);
    CURL *curl = static_cast<CURL *>(m_curl);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &readSource);
    curl_easy_setopt(curl, CURLOPT_READDATA, &source);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
    Result r = perform(t);
    if (r.ok) {
        curl_off_t sent = 0;
        curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &sent);
        // Success also requires the byte count to match: 800 sent for a size of 1000 turns an ok
        // result into "800 of 1000 bytes sent".
        if (int64_t(sent) != size) {
            r.ok = false;
            r.error = QStringLiteral("%1 of %2 bytes sent").arg(qint64(sent)).arg(qint64(size));
        }
    }
    return r;
}
