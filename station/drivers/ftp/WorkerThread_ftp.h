// The log upload worker: logs in to the log server, takes a non-empty listing
// of "/control/" as leave to upload, then walks the log folder once (FtpWalk)
// and puts each finished file to "log/<station id>/…", renaming it locally to
// its "_upload" name once it is sent. A file that failed keeps its name and is
// sent at the next upload. Lives in a thread of its own (StationWorkerLifecycle)
// and does one upload per start; the page makes a new worker for the next.
#pragma once
#include "FtpConfig.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class FtpClient;

class WorkerThread_ftp : public QObject
{
    Q_OBJECT
public:
    explicit WorkerThread_ftp(const FtpConfig &config);
    ~WorkerThread_ftp() override;

    // Set before the thread starts. The day that counts as today for the walk.
    void setTodaySource(std::function<QDate()> today) { m_today = std::move(today); }
    // Monotonic milliseconds for the stall limit, and the limit itself.
    void setClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }
    void setStallLimitMs(int64_t ms) { m_stallLimitMs = ms; }

signals:
    void signal_connectIsSuccess(bool loggedIn);
    // The upload's end: files sent and files that failed (0, 0 when the login
    // or the gate stopped it).
    void signal_uploadFinished(int sent, int failed);
    void deleteObjAndNewNext();

public slots:
    void FTP_LogIn();
    void getFileListUnderDir(QString dirPath);

private:
    FtpConfig m_config;
    std::unique_ptr<FtpClient> m_client;
    std::function<QDate()> m_today;
    std::function<int64_t()> m_clock;
    int64_t m_stallLimitMs = 60000;
    QString currentRemoteDir;
    int64_t uploadedBytes = 0;
    int m_sent = 0;
    int m_failed = 0;
};

// Makes the worker in a thread of its own; the thread's start runs FTP_LogIn.
// wire makes the caller's connections (and sets the sources above) first.
WorkerThread_ftp *createFtpWorker(const FtpConfig &config,
                                  const std::function<void(WorkerThread_ftp *)> &wire = nullptr);
