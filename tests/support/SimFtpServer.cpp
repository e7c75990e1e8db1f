/*
 * Writes the embedded Python script to a temporary folder, runs it as a child process and turns
 * the lines it prints into a port number, a login count and two lists of paths. start() blocks
 * until the port line has come or it gives up. Later lines are taken in by readLines(), which runs
 * on the process's ready-read signal and again in each getter before it answers.
 */
#include "SimFtpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace {
// Reports on stdout: "PORT n" once listening, then "LOGIN", "MKD path",
// "STORED path" (paths relative to the root).
const char kScript[] = R"PY(
import os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, DTPHandler
from pyftpdlib.servers import FTPServer

kind, root, user, password = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]

def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()

def rel(path):
    return os.path.relpath(path, root)

class StallDTP(DTPHandler):
    timeout = 0
    def handle_read_event(self):
        DTPHandler.handle_read(self)
        if self.tot_bytes_received >= 65536:
            self.modify_ioloop_events(0)

class Handler(FTPHandler):
    timeout = 0
    def on_login(self, username):
        say("LOGIN")
    def on_file_received(self, file):
        say("STORED " + rel(file))
    def ftp_MKD(self, path):
        made = FTPHandler.ftp_MKD(self, path)
        if os.path.isdir(path):
            say("MKD " + rel(path))
        return made

if kind == "stall":
    Handler.dtp_handler = StallDTP

auth = DummyAuthorizer()
auth.add_user(user, password, root, perm="elr" if kind == "readonly" else "elradfmw")
Handler.authorizer = auth
Handler.passive_ports = None
server = FTPServer(("127.0.0.1", 0), Handler)
say("PORT %d" % server.socket.getsockname()[1])
server.serve_forever(handle_exit=True)
)PY";
} // namespace

SimFtpServer::SimFtpServer(Kind kind, const QString &user, const QString &password)
    : m_kind(kind), m_user(user), m_password(password)
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readLines(); });
}

SimFtpServer::~SimFtpServer()
{
    // The process has to end before the members go: m_pending and the lists are destroyed ahead of
    // m_process, whose signal still leads to readLines().
    stop();
}

bool SimFtpServer::start()
{
    if (!m_root.isValid() || !m_scriptDir.isValid())
        return false;
    const QString script = m_scriptDir.filePath(QStringLiteral("ftpserver.py"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly) || f.write(kScript) < 0)
        return false;
    f.close();
    // Indexed by m_kind, so the order must match enum Kind; Stall is 2 and gives "stall", the word
    // the script compares with.
    const char *kinds[] = {"normal", "readonly", "stall"};
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Python's own messages are dropped and never mix with the stdout lines that readLines()
    // parses.
    m_process.setStandardErrorFile(QProcess::nullDevice());
    // The system's interpreter, where the Debian package installs pyftpdlib.
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-u"), script, QString::fromLatin1(kinds[m_kind]), m_root.path(), m_user,
                     m_password});
    if (!m_process.waitForStarted(10000))
        return false;
    QDeadlineTimer deadline(20000);
    // Waits in short slices so that the deadline and an early exit of the script are both noticed;
    // no event loop is needed.
    while (m_port == 0 && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        readLines();
    }
    // The port is still 0 here if the script ended or the time ran out before its PORT line.
    return m_port > 0;
}

void SimFtpServer::stop()
{
    // Makes stop() harmless before start() and when the destructor calls it a second time.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void SimFtpServer::readLines()
{
    // A read can end in the middle of a line, so the rest stays in m_pending: "PORT 50" followed
    // by "21\n" is parsed once, as 5021.
    m_pending += m_process.readAllStandardOutput();
    int end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
        if (line.startsWith(QLatin1String("PORT ")))
            m_port = line.mid(5).toInt();
        else if (line == QLatin1String("LOGIN"))
            ++m_logins;
        else if (line.startsWith(QLatin1String("MKD ")))
            m_made << line.mid(4);
        else if (line.startsWith(QLatin1String("STORED ")))
            m_stored << line.mid(7);
    }
}

QStringList SimFtpServer::madeFolders()
{
    readLines();
    return m_made;
}

QStringList SimFtpServer::storedFiles()
{
    readLines();
    return m_stored;
}

int SimFtpServer::logins()
{
    readLines();
    return m_logins;
}
