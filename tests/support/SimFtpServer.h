// A real FTP server on 127.0.0.1 for the upload tests: pyftpdlib run by the
// system's python3 on a free port, serving a temporary folder as its root to
// one user. Kinds: Normal; ReadOnly (logins and listings, every write refused);
// Stall (a store takes its first bytes, then reads nothing more). The folders
// it made and the files it stored are noted as the server reports them.
#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class SimFtpServer
{
public:
    enum Kind { Normal, ReadOnly, Stall };

    SimFtpServer(Kind kind, const QString &user, const QString &password);
    ~SimFtpServer();
    SimFtpServer(const SimFtpServer &) = delete;
    SimFtpServer &operator=(const SimFtpServer &) = delete;

    // Starts it and waits (at most 20 s) until it listens.
    bool start();
    void stop();
    int port() const { return m_port; }
    // The served root folder.
    QString root() const { return m_root.path(); }
    // Paths below the root, as the server reported them so far.
    QStringList madeFolders();
    QStringList storedFiles();
    int logins();

private:
    void readLines();

    Kind m_kind;
    QString m_user;
    QString m_password;
    QTemporaryDir m_root;
    QTemporaryDir m_scriptDir;
    QProcess m_process;
    QByteArray m_pending;
    int m_port = 0;
    QStringList m_made;
    QStringList m_stored;
    int m_logins = 0;
};
