// The FTP steps of the log upload on libcurl, one easy handle per login so
// that every step after the first reuses the logged-in control connection.
// Credentials go to libcurl as user name and password, never into a URL, and
// nothing here logs them. Blocking: each call returns when its step is done,
// failed, was aborted by the abort check, or made no progress for the stall
// limit (60 s by default, measured on the clock given).
#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QIODevice;

class FtpClient
{
public:
    struct Result {
        bool ok = false;
        bool loginDenied = false; // the server refused the user or password
        bool stalled = false;     // no byte moved for the stall limit
        long responseCode = 0;    // the server's last reply code
        QString error;            // what went wrong, without credentials
    };

    FtpClient(const QString &host, int port, const QString &user, const QString &password);
    ~FtpClient();
    FtpClient(const FtpClient &) = delete;
    FtpClient &operator=(const FtpClient &) = delete;

    void setStallLimitMs(int64_t ms) { m_stallLimitMs = ms; }
    // Monotonic milliseconds; the default is a steady clock.
    void setClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }
    // Polled during every step; true aborts the step.
    void setAbortCheck(std::function<bool()> check) { m_abort = std::move(check); }
    // Bytes sent of the current put and its total (0 while unknown).
    void setProgress(std::function<void(int64_t done, int64_t total)> progress) { m_progress = std::move(progress); }

    // The names in a folder ("/control/" is absolute, "log/x/" is below the
    // login folder). The first step of a login also logs in.
    Result list(const QString &remoteDir, QStringList &names);
    // Enters remoteDir, creating each of its levels that is missing.
    Result makeDir(const QString &remoteDir);
    // Stores size bytes read from source as remoteFile.
    Result put(const QString &remoteFile, QIODevice &source, int64_t size);

    // The parts of URLs: each path part percent-encoded, a leading "/" as
    // "%2F" (absolute); the host in brackets when it is an IPv6 address.
    static QString urlFor(const QString &host, int port, const QString &remotePath);
    // Host names and addresses only: letters, digits, '.', '-', ':'.
    static bool isValidHost(const QString &host);

private:
    struct Transfer;
    static int onProgress(void *self, int64_t dlTotal, int64_t dlNow, int64_t ulTotal, int64_t ulNow);
    void prepare(const QString &remotePath, Transfer &t);
    Result perform(Transfer &t);

    void *m_curl = nullptr;
    QString m_host;
    int m_port;
    QByteArray m_user;
    QByteArray m_password;
    int64_t m_stallLimitMs = 60000;
    std::function<int64_t()> m_clock;
    std::function<bool()> m_abort;
    std::function<void(int64_t, int64_t)> m_progress;
};
