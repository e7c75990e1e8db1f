#include "WorkerThread_ftp.h"

#include "FtpClient.h"
#include "FtpWalk.h"
#include "StationWorkerLifecycle.h"

#include <QDebug>
#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Opens a regular file read-only without following a link put in its place
// since the walk; -1 otherwise.
int openRegularReadOnly(const QString &path, int64_t &size)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    size = int64_t(st.st_size);
    return fd;
}
} // namespace

WorkerThread_ftp::WorkerThread_ftp(const FtpConfig &config)
    : m_config(config), m_today([] { return QDate::currentDate(); })
{
}

WorkerThread_ftp::~WorkerThread_ftp() = default;

void WorkerThread_ftp::FTP_LogIn()
{
    m_client = std::make_unique<FtpClient>(m_config.host, m_config.port, m_config.user, m_config.password);
    m_client->setStallLimitMs(m_stallLimitMs);
    if (m_clock)
        m_client->setClock(m_clock);
    m_client->setAbortCheck([] { return StationWorkerLifecycle::endRequested(); });
    int64_t lastLog = -1;
    int64_t loggedBytes = -1;
    m_client->setProgress([this, lastLog, loggedBytes](int64_t done, int64_t total) mutable {
        uploadedBytes = done;
        // A put reports many times: a line at most once a second, and the last.
        const int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        if (done == loggedBytes || (done != total && lastLog >= 0 && now - lastLog < 1000))
            return;
        lastLog = now;
        loggedBytes = done;
        if (total > 0)
            qDebug().noquote() << "uploading bytes:" << done << QStringLiteral("(%1%)").arg(done * 100 / total);
        else
            qDebug().noquote() << "uploading bytes:" << done;
    });

    // The listing of "/control/" is the first step, so it also logs in.
    QStringList entries;
    const FtpClient::Result r = m_client->list(QStringLiteral("/control/"), entries);
    if (!r.ok) {
        if (r.loginDenied)
            qDebug().noquote() << "FTP login failed:" << m_config.user << "@" << m_config.host << r.error;
        else
            qDebug().noquote() << "FTP login or listing of /control/ failed:" << m_config.host << r.error;
        emit signal_connectIsSuccess(false);
        emit signal_uploadFinished(0, 0);
        return;
    }
    qDebug() << "LoggedIn";
    emit signal_connectIsSuccess(true);
    for (const QString &name : entries)
        qDebug().noquote() << name;
    qDebug() << "List succsess";
    if (entries.isEmpty()) {
        qDebug() << "/control/ is empty: no upload";
        emit signal_uploadFinished(0, 0);
        return;
    }
    getFileListUnderDir(m_config.logRoot);
    emit signal_uploadFinished(m_sent, m_failed);
}

void WorkerThread_ftp::getFileListUnderDir(QString dirPath)
{
    if (!m_client)
        return;
    const QDate today = m_today();
    QStringList skipped;
    const QVector<FtpUploadItem> items = FtpWalk::collect(dirPath, m_config.stationId, today, &skipped);
    for (const QString &line : skipped)
        qDebug().noquote() << line;
    int failedHere = 0;
    for (const FtpUploadItem &item : items) {
        if (StationWorkerLifecycle::endRequested())
            return;
        if (item.remoteDir != currentRemoteDir) {
            currentRemoteDir = item.remoteDir;
            qDebug().noquote() << "mkdir " + item.remoteDir;
            const FtpClient::Result made = m_client->makeDir(item.remoteDir);
            if (made.ok)
                qDebug() << "mkdir succsess";
            else
                qDebug().noquote() << "mkdir failed" << item.remoteDir << made.error;
        }
        uploadedBytes = 0;
        int64_t size = 0;
        const int fd = openRegularReadOnly(item.localPath, size);
        QFile file;
        if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            if (fd >= 0)
                ::close(fd);
            qDebug() << "ftp file open failed." << item.relative;
            ++failedHere;
            continue;
        }
        if (size == 0) {
            qDebug().noquote() << item.relative << "file size:0";
        } else {
            qDebug().noquote() << "upload" << item.relative << "size" << size;
            const FtpClient::Result put = m_client->put(item.remoteFile, file, size);
            if (!put.ok) {
                // Kept under its name, so the next upload sends it again.
                qDebug().noquote() << "upload failed" << item.relative << put.error;
                ++failedHere;
                continue;
            }
        }
        file.close();
        if (QFile::rename(item.localPath, item.renamedPath)) {
            qDebug().noquote() << "rename succsessful to " + item.renamedPath;
            ++m_sent;
        } else {
            qDebug().noquote() << "rename failed " + item.renamedPath;
            ++failedHere;
        }
    }
    m_failed += failedHere;
    qDebug().noquote() << dirPath + " upload finish";
    if (failedHere == 0)
        qDebug() << "All files uploaded succsessfully";
    else
        qDebug().noquote() << QStringLiteral("%1 files not uploaded; they are tried again at the next upload")
                                  .arg(failedHere);
}

WorkerThread_ftp *createFtpWorker(const FtpConfig &config, const std::function<void(WorkerThread_ftp *)> &wire)
{
    return StationWorkerLifecycle::start(new WorkerThread_ftp(config), &WorkerThread_ftp::FTP_LogIn, wire);
}
