#include "FactoryRecordCheck.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextStream>

FactoryRecordCheck &FactoryRecordCheck::instance()
{
    static FactoryRecordCheck check;
    return check;
}

QTemporaryFile *FactoryRecordCheck::scratch(int which)
{
    if (!m_scratch[which]) {
        m_scratch[which] = new QTemporaryFile;
        // Created now so that a later step finds it even when empty.
        if (m_scratch[which]->open())
            m_scratch[which]->close();
    }
    return m_scratch[which];
}

int FactoryRecordCheck::join(const QStringList &paths)
{
    m_files = paths;
    QTemporaryFile *out = scratch(0);
    if (!out->open()) {
        qDebug() << "Open file failed.";
        return 0;
    }
    out->resize(0);
    for (const QString &path : paths) {
        qDebug() << "path=" << path;
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = in.readAll();
        out->write(bytes);
        // Without this the last record would run into the next file's header.
        if (!bytes.isEmpty() && !bytes.endsWith('\n'))
            out->write("\n");
    }
    out->flush();
    out->seek(0);
    QTextStream lines(out);
    int count = 0;
    while (!lines.atEnd()) {
        lines.readLine();
        ++count;
    }
    out->close();
    const int records = count - paths.size();
    qDebug() << "num:" << records;
    return records;
}

namespace {

// Reads `in` line by line and writes each line that `keep` accepts, with "\n".
template <typename Keep>
int filterLines(QTemporaryFile *in, QTemporaryFile *out, Keep keep)
{
    const bool inOk = in->open();
    const bool outOk = out->open();
    if (!inOk || !outOk)
        qDebug() << "Open file failed.";
    int count = 0;
    if (outOk)
        out->resize(0);
    if (inOk && outOk) {
        QTextStream r(in);
        QTextStream w(out);
        while (!r.atEnd()) {
            const QString line = r.readLine();
            if (keep(line.split(QLatin1Char(',')))) {
                w << line << '\n';
                ++count;
            }
        }
        w.flush();
    }
    in->close();
    out->close();
    qDebug() << "num:" << count;
    return count;
}

} // namespace

int FactoryRecordCheck::keepPassed()
{
    // Lines too short to carry an error code (blank lines among them) are not
    // passed records.
    return filterLines(scratch(0), scratch(1),
                       [](const QStringList &f) { return f.size() > 2 && f.at(2) == QLatin1String("0"); });
}

int FactoryRecordCheck::dropRepeated()
{
    qDebug() << "去重";
    QStringList seen;
    return filterLines(scratch(1), scratch(2), [&seen](const QStringList &f) {
        if (f.size() < 2)
            return false;
        if (seen.contains(f.at(1))) {
            qDebug() << "重复SN:" << f.at(1) << ",error:" << (f.size() > 2 ? f.at(2) : QString());
            return false;
        }
        seen.append(f.at(1));
        return true;
    });
}

bool FactoryRecordCheck::save(const QString &path, QString *error)
{
    QFile target(path);
    if (path.isEmpty() || !target.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        qDebug() << "Open file failed.";
        if (error)
            *error = path.isEmpty() ? QStringLiteral("没有选择文件") : target.errorString();
        return false;
    }
    QTemporaryFile *unique = scratch(2);
    bool ok = true;
    if (unique->open()) {
        const QByteArray bytes = unique->readAll();
        ok = target.write(bytes) == bytes.size();
        unique->close();
    } else {
        qDebug() << "Open file failed.";
        ok = false;
    }
    ok = target.flush() && ok;
    if (!ok && error)
        *error = target.errorString();
    target.close();
    qDebug() << "num:" << 0;
    return ok;
}
