// Test rig of the upgrade tests: a device link in its own thread on a
// simulated line, the upgrade's log lines and progress as the GUI thread sees
// them, images encrypted with the FIPS-197 AES-256 test key, and a scratch
// working folder.
#pragma once
#include "LinkState.h"
#include "LogLabel.h"
#include "SimBootImage.h"
#include "SimBootloader2.h"
#include "SimPtyLine.h"
#include "UpgradeDriver.h"
#include "WorkerThread.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <climits>
#include <functional>

namespace UpgradeRig {

inline QByteArray testKey()
{
    return QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
}

// Plaintext of a given size with the family bytes set.
inline QByteArray plainImage(int size, uint8_t byte5, uint8_t byte6, uint32_t seed = 99)
{
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        b[i] = char(seed >> 24);
    }
    if (size > 6) {
        b[5] = char(byte5);
        b[6] = char(byte6);
    }
    return b;
}

inline QByteArray encryptedImage(const QByteArray &plain)
{
    QByteArray padded = plain;
    while (padded.size() % 16)
        padded.append(char(0xFF));
    return SimBootImage::encrypt(padded, testKey());
}

inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

// Scratch copies left in the working folder (where none may ever be), and
// scratch folders left in the temporary folder.
inline QStringList scratchLeft()
{
    return QDir::current().entryList({QStringLiteral("test*.firmware")}, QDir::Files)
           + QDir(QDir::tempPath()).entryList({QStringLiteral("tarvolin-scratch-*")}, QDir::AllEntries | QDir::Hidden);
}

class Recorder : public QObject
{
public:
    QList<QPair<int, QString>> logs;
    QList<int> progress;
    QStringList with(int label) const
    {
        QStringList out;
        for (const auto &l : logs)
            if (l.first == label)
                out << l.second;
        return out;
    }
    void clear()
    {
        logs.clear();
        progress.clear();
    }
};

template <typename Pred>
bool waitFor(Pred pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

struct Link {
    WorkerThread *worker = nullptr;
    QPointer<QThread> thread;
    Recorder rec;
    std::atomic<bool> opened{false};

    Link(const QString &port, uint32_t baud)
    {
        worker = createWorkerThread(port, baud);
        UpgradeDriver::of(*worker);
        thread = worker->thread();
        // Queued to the test's thread: the lists are only touched there.
        QObject::connect(worker, &WorkerThread::signal_log, &rec,
                         [this](uint8_t label, QString text) { rec.logs.append({int(label), text}); });
        QObject::connect(worker, &WorkerThread::upgradeProgressChanged, &rec,
                         [this](int p) { rec.progress.append(p); });
        QObject::connect(worker, &WorkerThread::signal_connectIsSuccess, &rec, [this](bool ok) { opened = ok; });
        thread->start();
    }
    ~Link()
    {
        emit worker->deleteObjAndNewNext();
        QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 10000);
    }
    bool waitOpen()
    {
        if (!waitFor([this] { return opened.load(); }, 5000))
            return false;
        QTest::qWait(300); // the ten identity requests
        upgradeRunning = 1; // opening the link cleared it; the page sets it before each upgrade
        return true;
    }
    // Runs one step on the link's thread and waits for its result.
    int step(std::function<int(UpgradeDriver &)> f, int timeoutMs = 60000)
    {
        std::atomic<int> result{INT_MIN};
        WorkerThread *w = worker;
        QMetaObject::invokeMethod(
            w, [w, f, &result] { w->runUpgradeStep([&] { result = f(UpgradeDriver::of(*w)); }); },
            Qt::QueuedConnection);
        QElapsedTimer t;
        t.start();
        while (result.load() == INT_MIN && t.elapsed() < timeoutMs)
            QTest::qWait(20);
        QTest::qWait(50); // the queued log lines
        return result.load();
    }
    void upload(const QString &baudText, const QString &path)
    {
        QMetaObject::invokeMethod(worker, "upload", Qt::QueuedConnection, Q_ARG(QString, baudText),
                                  Q_ARG(QString, path));
    }
    bool waitEnded(int timeoutMs = 60000)
    {
        const bool ended =
            waitFor([this] { return rec.with(LogLabel::UpgradeState).contains(QStringLiteral("1")); }, timeoutMs);
        QTest::qWait(50);
        return ended;
    }
};

// A temporary folder of this program's own (a "tmp" folder in dir), so that
// scratchLeft() sees only this program's scratch folders.
inline bool useOwnTempFolder(const QTemporaryDir &dir)
{
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    if (!QDir().mkpath(tmp))
        return false;
    qputenv("TMPDIR", QFile::encodeName(tmp));
    return QDir::tempPath() == tmp;
}

// Set-up of an upgrade test program: the link's types registered, the test key
// in the environment, the given folder as the working folder and its "tmp"
// folder as the temporary one.
inline bool setUpUpgradeTests(const QTemporaryDir &dir)
{
    registerLinkMetaTypes();
    qputenv("TARVOLIN_FIRMWARE_KEY", testKey().toHex());
    return useOwnTempFolder(dir) && QDir::setCurrent(dir.path());
}

// A second-generation bootloader on its own line.
struct V2Line {
    SimBootloader2 bl;
    SimPtyLine line;
    explicit V2Line(const QByteArray &tag = "GD32MCU_TARVOLIN", const QByteArray &banner = "GD32_UPLOADER")
        : bl(tag, banner, testKey()), line(&bl)
    {
    }
};

} // namespace UpgradeRig
